/*
 * Tables of input and expected output for the UTF-8 text helpers: validation and repair, decoding,
 * grapheme clusters, case mapping and folding, normal forms, code point classes and trimming.
 * Input may be ill-formed throughout. Helpers that rewrite text put U+FFFD in its place, while
 * those that only cut or trim keep the bytes untouched. Beyond the tables, some tests check
 * properties, such as folding twice changing nothing, and two loops walk large code point ranges
 * to catch what no table lists.
 */
#include "kit/foundation/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace orbly::text {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// u8 literals are char8_t in C++20 and later; the helpers take plain UTF-8 chars.
std::string u8s(std::u8string_view s) {
    // Copies byte for byte, so the UTF-8 sequence and its length stay as written.
    return std::string(s.begin(), s.end());
}

const std::string kFamily = u8s(u8"\U0001F469\u200D\U0001F469\u200D\U0001F467");  // 👩‍👩‍👧
const std::string kFlagDE = u8s(u8"\U0001F1E9\U0001F1EA");                           // 🇩🇪
const std::string kFlagFR = u8s(u8"\U0001F1EB\U0001F1F7");                           // 🇫🇷
// Half of a flag, used to test how unpaired regional indicators are counted.
const std::string kRegionalF = u8s(u8"\U0001F1EB");
const std::string kThumbsUpMedium = u8s(u8"\U0001F44D\U0001F3FD");                    // 👍🏽
const std::string kCoderMedium = u8s(u8"\U0001F469\U0001F3FD\u200D\U0001F4BB");      // 👩🏽‍💻
const std::string kEAcute = u8s(u8"e\u0301");
const std::string kHangulJamo = u8s(u8"\u1100\u1161\u11A8");  // ᄀ ᅡ ᆨ: one syllable
const std::string kFFFD = u8s(u8"\uFFFD");

// --- UTF-8 validity and repair ------------------------------------------------------------

struct Utf8Case {
    std::string bytes;
    bool valid;
    // Equal to bytes where valid is true; otherwise with one U+FFFD for each ill-formed part.
    std::string repaired;
};

// The number of U+FFFD follows from how far a sequence could still have become valid. E2 82 is a
// proper start cut short, so it gives one. In E0 80 AF the 80 may not follow E0, so the start ends
// after one byte and each of the three is replaced by itself. The same holds for ED A0 and F4 90.
const std::vector<Utf8Case> kUtf8Cases = {
    {"", true, ""},
    {"plain ascii", true, "plain ascii"},
    {"a\0b"s, true, "a\0b"s},
    {"\xC3\xA9", true, "\xC3\xA9"},                    // é
    {"\xED\x9F\xBF", true, "\xED\x9F\xBF"},            // U+D7FF, just below the surrogates
    {"\xEE\x80\x80", true, "\xEE\x80\x80"},            // U+E000, just above them
    {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},    // 😀
    {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},    // U+10FFFF
    // Overlongs: C0/C1 and E0/F0 with a too-small second byte.
    {"\xC0\xAF", false, kFFFD + kFFFD},
    {"\xC1\xBF", false, kFFFD + kFFFD},
    {"\xE0\x80\xAF", false, kFFFD + kFFFD + kFFFD},
    {"\xF0\x80\x80\xAF", false, kFFFD + kFFFD + kFFFD + kFFFD},
    // Surrogates.
    {"\xED\xA0\x80", false, kFFFD + kFFFD + kFFFD},
    {"\xED\xBF\xBF", false, kFFFD + kFFFD + kFFFD},
    // Past U+10FFFF.
    {"\xF4\x90\x80\x80", false, kFFFD + kFFFD + kFFFD + kFFFD},
    {"\xF5\x80\x80\x80", false, kFFFD + kFFFD + kFFFD + kFFFD},
    // Truncated: the started sequence is one U+FFFD and the next character survives.
    {"\xE2\x82", false, kFFFD},
    {"a\xE2\x82" "b", false, "a" + kFFFD + "b"},
    {"\xF0\x9F\x98", false, kFFFD},
    {"\xC3", false, kFFFD},
    {"\xC3(", false, kFFFD + "("},
    // Stray bytes.
    {"\x80", false, kFFFD},
    {"\xFF\xFE", false, kFFFD + kFFFD},
    // Unicode's own example for replacing maximal ill-formed parts.
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", false,
     "a" + kFFFD + kFFFD + kFFFD + "b" + kFFFD + "c" + kFFFD + kFFFD + "d"},
};

TEST(TextUtf8, ValidityAndRepair) {
    for (const Utf8Case& c : kUtf8Cases) {
        // PrintToString escapes bytes that cannot be printed, which keeps the trace readable for
        // ill-formed input.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
        const std::string repaired = repairedUtf8(c.bytes);
        EXPECT_EQ(repaired, c.repaired);
        // Holds for every case, so repaired text can be passed on without another check.
        EXPECT_TRUE(isValidUtf8(repaired));
    }
}

TEST(TextUtf8, DecodeAndEncodeRoundTrip) {
    // One character each of one, two, three and four bytes, covering every sequence length.
    const std::string text = u8s(u8"a\u00E9\u4E2D\U0001F600");
    const std::u32string codePoints = decodeUtf8(text);
    EXPECT_EQ(codePoints, U"a\u00E9\u4E2D\U0001F600");
    EXPECT_EQ(encodeUtf8(codePoints), text);
    // The literal is split because b is a hex digit and would otherwise become part of the \xFF
    // escape.
    EXPECT_EQ(decodeUtf8("a\xFF" "b"), U"a\uFFFDb");
}

TEST(TextUtf8, EncodeReplacesValuesThatAreNotScalars) {
    // Given as numbers, since a character literal may not name a surrogate or a value past
    // U+10FFFF. Each bad value becomes one U+FFFD of its own.
    const std::u32string bad = {U'a', char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}};
    EXPECT_EQ(encodeUtf8(bad), "a" + kFFFD + kFFFD + kFFFD);
}

TEST(TextUtf8, DecodeNextAlwaysAdvances) {
    // Six bytes in all: three for the euro sign, two for the truncated sequence and one for x.
    const std::string_view bytes = "\xE2\x82\xAC\xE2\x82x";  // € then a truncated sequence
    std::size_t offset = 0;
    EXPECT_EQ(decodeNext(bytes, offset), U'\u20AC');
    EXPECT_EQ(offset, 3u);
    EXPECT_EQ(decodeNext(bytes, offset), kReplacementCharacter);
    // Moves past E2 82 only. The x that revealed the truncation is left for the next call, and a
    // loop over the offset still makes progress on bad input.
    EXPECT_EQ(offset, 5u);
    EXPECT_EQ(decodeNext(bytes, offset), U'x');
    EXPECT_EQ(offset, bytes.size());
}

// --- Characters ---------------------------------------------------------------------------

struct CountCase {
    std::string text;
    std::size_t count;
};

TEST(TextGraphemes, Count) {
    // Regional indicators pair up from the left, so DE followed by a lone F gives 2, and an a
    // between two of them keeps them apart, giving 3. Ill-formed parts count like characters: FF
    // FE is 2, and a with the cut-off E2 82 is also 2.
    const std::vector<CountCase> cases = {
        {"", 0},
        {"abc", 3},
        {"a" + kFamily + "b", 3},
        {kFlagDE, 1},
        {kFlagDE + kFlagFR, 2},
        {kFlagDE + kRegionalF, 2},  // an odd regional indicator stands alone
        {kRegionalF + "a" + kRegionalF, 3},
        {kThumbsUpMedium, 1},
        {kCoderMedium, 1},
        {kEAcute, 1},
        {u8s(u8"e\u0301\u0308x"), 2},
        {kHangulJamo, 1},
        {u8s(u8"\u1100\u1100\u1161"), 1},  // L L V
        {u8s(u8"\uD55C\uAD6D"), 2},        // 한국, precomposed
        {u8s(u8"\uD55C\u11AB"), 1},        // LV + T
        {"\r\n", 1},
        {"\n\r", 2},
        {"a\r\nb", 3},
        {u8s(u8"\n\u0301"), 2},   // nothing attaches to a control
        {u8s(u8"\na\u0301"), 2},  // but after one, marks attach to the next base again
        {u8s(u8"1\uFE0F\u20E3"), 1},  // keycap
        {u8s(u8"\u0928\u093F"), 1},   // Devanagari consonant + spacing vowel sign
        {u8s(u8"a\u200D"), 1},
        {"\xFF\xFE", 2},
        {"a\xE2\x82", 2},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(graphemeCount(c.text), c.count);
        // Counting and splitting must find the same boundaries.
        EXPECT_EQ(graphemes(c.text).size(), c.count);
    }
}

TEST(TextGraphemes, ClustersAreViewsThatCoverTheInput) {
    // Mixes joined emoji, a line break, a combining mark and a stray byte. The clusters laid end
    // to end give back the whole input, with the FF kept rather than repaired.
    const std::string text = "a" + kFamily + "b\r\n" + kEAcute + "\xFF" + kFlagDE;
    const std::vector<std::string_view> clusters = graphemes(text);
    const std::vector<std::string_view> expected = {"a", kFamily, "b", "\r\n", kEAcute,
                                                    "\xFF", kFlagDE};
    EXPECT_EQ(clusters, expected);
    // front() on an empty vector is undefined, so the test ends here if nothing was found.
    ASSERT_FALSE(clusters.empty());
    // The first cluster points into text itself, which is why the string must outlive its
    // clusters.
    EXPECT_EQ(clusters.front().data(), text.data());
}

// Both cuts take the same number of characters, one from each end, so they may overlap: three of
// "abc" is the whole text twice.
struct CutCase {
    std::string text;
    std::size_t characters;
    std::string prefix;
    std::string suffix;
};

TEST(TextGraphemes, PrefixAndSuffixNeverSplitACharacter) {
    // Counts are in characters, not bytes: two of a, family, b is a with the entire family. Two
    // flags side by side are four regional indicators with nothing between them, and the cut has
    // to fall after the second. A count past the end returns everything.
    const std::vector<CutCase> cases = {
        {"a" + kFamily + "b", 2, "a" + kFamily, kFamily + "b"},
        {"a" + kFamily + "b", 1, "a", "b"},
        {"abc", 0, "", ""},
        {"abc", 3, "abc", "abc"},
        {"abc", 10, "abc", "abc"},
        {"", 0, "", ""},
        {"", 4, "", ""},
        {kEAcute + "x", 1, kEAcute, "x"},
        {"x" + kEAcute, 1, "x", kEAcute},
        {"\r\nx", 1, "\r\n", "x"},
        {kFlagDE + kFlagFR, 1, kFlagDE, kFlagFR},
        {kCoderMedium + kThumbsUpMedium, 1, kCoderMedium, kThumbsUpMedium},
        {kHangulJamo + kHangulJamo, 1, kHangulJamo, kHangulJamo},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " n=" + std::to_string(c.characters));
        EXPECT_EQ(graphemePrefix(c.text, c.characters), c.prefix);
        EXPECT_EQ(graphemeSuffix(c.text, c.characters), c.suffix);
    }
}

// --- Case and folding ---------------------------------------------------------------------

struct CaseCase {
    std::string text;
    std::string lower;
    std::string upper;
    std::string folded;
    // The loosest form: case folded, compatibility forms replaced and marks removed.
    std::string search;
};

TEST(TextCase, MappingFoldingAndSearchForm) {
    const std::vector<CaseCase> cases = {
        {"Hello, World", "hello, world", "HELLO, WORLD", "hello, world", "hello, world"},
        // Per code point, ß can only become utf8proc's capital ẞ, not SS; folding gives ss.
        {u8s(u8"Stra\u00DFe"), u8s(u8"stra\u00DFe"), u8s(u8"STRA\u1E9EE"), "strasse", "strasse"},
        // No final-sigma context in simple mapping; folding unifies σ and ς.
        {u8s(u8"\u03A3\u0391\u03A3"), u8s(u8"\u03C3\u03B1\u03C3"), u8s(u8"\u03A3\u0391\u03A3"),
         u8s(u8"\u03C3\u03B1\u03C3"), u8s(u8"\u03C3\u03B1\u03C3")},
        {u8s(u8"\u03C3\u03B1\u03C2"), u8s(u8"\u03C3\u03B1\u03C2"), u8s(u8"\u03A3\u0391\u03A3"),
         u8s(u8"\u03C3\u03B1\u03C3"), u8s(u8"\u03C3\u03B1\u03C3")},
        // Turkish dotted capital I without a locale: full folding keeps the dot as a mark.
        {u8s(u8"\u0130stanbul"), "istanbul", u8s(u8"\u0130STANBUL"), u8s(u8"i\u0307stanbul"),
         "istanbul"},
        // Dotless ı is its own letter in every form.
        {u8s(u8"\u0131"), u8s(u8"\u0131"), "I", u8s(u8"\u0131"), u8s(u8"\u0131")},
        {u8s(u8"Cr\u00E8me Br\u00FBl\u00E9e"), u8s(u8"cr\u00E8me br\u00FBl\u00E9e"),
         u8s(u8"CR\u00C8ME BR\u00DBL\u00C9E"), u8s(u8"cr\u00E8me br\u00FBl\u00E9e"),
         "creme brulee"},
    };
    for (const CaseCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercased(c.text), c.lower);
        EXPECT_EQ(uppercased(c.text), c.upper);
        EXPECT_EQ(caseFolded(c.text), c.folded);
        EXPECT_EQ(foldedForSearch(c.text), c.search);
    }
}

TEST(TextCase, SearchFormIgnoresWidthCompatibilityFormsAndMarks) {
    // The square MHz sign shows why the order matters: it has no lower case itself and yields
    // capitals only when decomposed, so folding just once beforehand would leave "MHz".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {u8s(u8"\uFF23\uFF32\uFF25\uFF2D\uFF25\uFF13"), "creme3"},  // fullwidth
        {u8s(u8"\uFB01le"), "file"},                               // ﬁ ligature
        {u8s(u8"\u2163"), "iv"},                                    // Roman numeral Ⅳ
        {u8s(u8"\u3392"), "mhz"},                                   // ㎒ decomposes to capitals
        {u8s(u8"CRE\u0300ME"), "creme"},                            // decomposed input
        {u8s(u8"\u00C5ngstr\u00F6m"), "angstrom"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const std::string folded = foldedForSearch(text);
        EXPECT_EQ(folded, expected);
        // Folding is stable: text that is already in search form can be folded again without
        // drifting from its first result.
        EXPECT_EQ(foldedForSearch(folded), folded);
    }
}

TEST(TextCase, InvalidInputIsRepairedNotDropped) {
    // The bad byte is replaced in place, and the letters on both sides are still mapped.
    EXPECT_EQ(lowercased("A\xFF" "B"), "a" + kFFFD + "b");
    EXPECT_EQ(caseFolded(u8s(u8"\u00C9") + "\xFF"), u8s(u8"\u00E9") + kFFFD);
    // The replacement character is not a mark, so it stays when the accent is stripped.
    EXPECT_EQ(foldedForSearch(u8s(u8"\u00C9") + "\xC3"), "e" + kFFFD);
}

// --- Normalisation ------------------------------------------------------------------------

struct NormalCase {
    std::string text;
    std::string nfc;
    std::string nfd;
    std::string nfkc;
    std::string nfkd;
};

TEST(TextNormalisation, FourForms) {
    const std::string composed = u8s(u8"\u00E9");
    const std::string decomposed = kEAcute;
    // In the reordering case, a with dot above and dot below is first sorted to put the dot below
    // in front. That one composes with a to U+1EA1, and the dot above stays separate. The ligature
    // and the circled digit change only in the two compatibility forms.
    const std::vector<NormalCase> cases = {
        {"plain", "plain", "plain", "plain", "plain"},
        {composed, composed, decomposed, composed, decomposed},
        {decomposed, composed, decomposed, composed, decomposed},
        {u8s(u8"\uFB01"), u8s(u8"\uFB01"), u8s(u8"\uFB01"), "fi", "fi"},  // ﬁ: compatibility only
        {u8s(u8"\u2460"), u8s(u8"\u2460"), u8s(u8"\u2460"), "1", "1"},    // ①
        {u8s(u8"\uD55C"), u8s(u8"\uD55C"), u8s(u8"\u1112\u1161\u11AB"), u8s(u8"\uD55C"),
         u8s(u8"\u1112\u1161\u11AB")},  // 한
        // Marks are put in canonical order (dot below before dot above).
        {u8s(u8"a\u0307\u0323"), u8s(u8"\u1EA1\u0307"), u8s(u8"a\u0323\u0307"),
         u8s(u8"\u1EA1\u0307"), u8s(u8"a\u0323\u0307")},
        {"a\xFF", "a" + kFFFD, "a" + kFFFD, "a" + kFFFD, "a" + kFFFD},
    };
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nfc(c.text), c.nfc);
        EXPECT_EQ(nfd(c.text), c.nfd);
        EXPECT_EQ(nfkc(c.text), c.nfkc);
        EXPECT_EQ(nfkd(c.text), c.nfkd);
        // Composing and decomposing lead to the same end whichever form the text comes from, also
        // for the ill-formed case, where U+FFFD has no decomposition.
        EXPECT_EQ(nfc(nfd(c.text)), c.nfc);
        EXPECT_EQ(nfd(nfc(c.text)), c.nfd);
    }
}

// --- Classification -----------------------------------------------------------------------

struct ClassCase {
    char32_t codePoint;
    bool letter;
    bool number;
    bool whitespace;
    bool punctuation;
    // Set only together with whitespace, as each line break is white space too.
    bool newline;
};

TEST(TextClassification, Table) {
    // Letter, number, space and punctuation exclude one another, and a code point may belong to
    // none: symbols such as $ and +, combining marks, the zero width space, surrogates and values
    // past U+10FFFF. Numbers reach beyond decimal digits to fractions and Roman numerals.
    const std::vector<ClassCase> cases = {
        // code point     letter number space  punct  newline
        {U'a',            true,  false, false, false, false},
        {U'Z',            true,  false, false, false, false},
        {U'\u00E9',       true,  false, false, false, false},
        {U'\u05D0',       true,  false, false, false, false},  // Hebrew alef
        {U'\u4E2D',       true,  false, false, false, false},
        {U'\u02B0',       true,  false, false, false, false},  // modifier letter (Lm)
        {U'7',            false, true,  false, false, false},
        {U'\u0663',       false, true,  false, false, false},  // Arabic-Indic three
        {U'\u00BD',       false, true,  false, false, false},  // ½ (No)
        {U'\u2163',       false, true,  false, false, false},  // Ⅳ (Nl)
        {U' ',            false, false, true,  false, false},
        {U'\t',           false, false, true,  false, false},
        {U'\n',           false, false, true,  false, true},
        {U'\r',           false, false, true,  false, true},
        {U'\v',           false, false, true,  false, true},
        {U'\f',           false, false, true,  false, true},
        {U'\u0085',       false, false, true,  false, true},
        {U'\u2028',       false, false, true,  false, true},
        {U'\u2029',       false, false, true,  false, true},
        {U'\u00A0',       false, false, true,  false, false},
        {U'\u3000',       false, false, true,  false, false},
        {U'\u1680',       false, false, true,  false, false},
        {U'\u2007',       false, false, true,  false, false},
        {U'\u202F',       false, false, true,  false, false},
        {U'\u200B',       false, false, false, false, false},  // zero width space
        {U'\uFEFF',       false, false, false, false, false},
        {U'\u180E',       false, false, false, false, false},  // no longer white space
        {U'!',            false, false, false, true,  false},
        {U'-',            false, false, false, true,  false},
        {U'_',            false, false, false, true,  false},
        {U'\u00BF',       false, false, false, true,  false},  // ¿
        {U'\u3001',       false, false, false, true,  false},  // ideographic comma
        {U'\u00AB',       false, false, false, true,  false},  // «
        {U'$',            false, false, false, false, false},
        {U'+',            false, false, false, false, false},
        {U'\u0301',       false, false, false, false, false},
        {char32_t{0xD800},   false, false, false, false, false},
        {char32_t{0x110000}, false, false, false, false, false},
    };
    for (const ClassCase& c : cases) {
        // Traced in hex, because many of these code points are invisible or cannot be encoded.
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(isLetter(c.codePoint), c.letter);
        EXPECT_EQ(isNumber(c.codePoint), c.number);
        EXPECT_EQ(isWhitespace(c.codePoint), c.whitespace);
        EXPECT_EQ(isPunctuation(c.codePoint), c.punctuation);
        EXPECT_EQ(isNewline(c.codePoint), c.newline);
    }
}

TEST(TextClassification, MarksAndControls) {
    // The marks cover the three kinds: nonspacing, spacing and enclosing. U+200B is a format
    // character and U+2028 a separator, so neither is a control although both are invisible.
    const struct {
        char32_t codePoint;
        bool mark;
        bool control;
    } cases[] = {
        {U'\u0301', true, false}, {U'\u0903', true, false}, {U'\u20DD', true, false}, {U'a', false, false},
        {U'\t', false, true},     {U'\u0085', false, true}, {U'\u200B', false, false}, {U'\u2028', false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isMark(c.codePoint), c.mark) << static_cast<unsigned>(c.codePoint);
        EXPECT_EQ(isControl(c.codePoint), c.control) << static_cast<unsigned>(c.codePoint);
    }
}

// An inert code point stays as it is in every normal form, next to a letter before it and
// a combining mark after it.
TEST(TextNormalization, InertCodePointsAreLeftAlone) {
    // Counted so that the test cannot pass merely because no code point was reported inert.
    std::size_t inert = 0;
    for (char32_t c = 1; c <= 0x2FFFF; ++c) {
        // Surrogates are skipped because they cannot be written as UTF-8 and would come back as
        // U+FFFD.
        if ((c >= 0xD800 && c <= 0xDFFF) || !isNormalizationInert(c)) {
            continue;
        }
        ++inert;
        // Left adjacent, e and U+0301 would compose to U+00E9. An inert code point between them
        // has to block that, besides not changing, moving or joining with either neighbour.
        std::string text = "e";
        appendUtf8(text, c);
        text += "\u0301";
        // An assertion rather than an expectation, so a fault ends the loop at its first code
        // point instead of reporting thousands.
        ASSERT_EQ(nfc(text), text) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(nfkd(text), text) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_GT(inert, 100000u);
    // Each has a reason not to be inert: U+1100 can join a following vowel, U+AC00 and U+00E9
    // decompose, U+F900 maps to another ideograph, e takes marks, and U+0301 is itself a mark that
    // composes or moves.
    for (const char32_t c : {U'\u1100', U'\uAC00', U'\uF900', U'e', U'\u0301', U'\u00E9'}) {
        EXPECT_FALSE(isNormalizationInert(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(TextClassification, WhiteSpaceIsExactlyTheUnicodeSet) {
    std::size_t count = 0;
    // Runs over every value up to U+10FFFF, surrogates included, which the class functions must
    // accept.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (isWhitespace(c)) {
            ++count;
            // White_Space code points are all separators or controls.
            EXPECT_FALSE(isLetter(c) || isNumber(c) || isPunctuation(c));
        }
        if (isNewline(c)) {
            EXPECT_TRUE(isWhitespace(c));
        }
    }
    // The sum is five from tab to carriage return, eleven from U+2000 to U+200A, and nine single
    // ones: U+0020, U+0085, U+00A0, U+1680, U+2028, U+2029, U+202F, U+205F and U+3000. An exact
    // count also catches extras that the table above does not list.
    EXPECT_EQ(count, 25u);
}

TEST(TextClassification, Trimmed) {
    // Only the ends are trimmed; blanks inside stay. White space is recognised by whole
    // characters, not bytes: E2 80 begins U+2028 but lacks its last byte, and A0 is merely the
    // second byte of U+00A0, so both stay. The stray A0 also ends the trimming, which keeps the
    // blank behind it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"abc", "abc"},
        {"  a b \n", "a b"},
        {" \t\r\n ", ""},
        {u8s(u8"\u3000\u00A0x\u2029"), "x"},
        {u8s(u8"\u0085x y\u2028\u205F"), "x y"},
        {u8s(u8"\u200Bx\u200B"), u8s(u8"\u200Bx\u200B")},  // not white space
        {u8s(u8" \u00E9 "), u8s(u8"\u00E9")},
        {u8s(u8"\u00A0\u00E9\u00A0"), u8s(u8"\u00E9")},
        {" a\xFF ", "a\xFF"},               // ill-formed bytes are kept as they are
        {" \xE2\x80", "\xE2\x80"},          // a truncated sequence is not white space
        {"\xA0 x", "\xA0 x"},               // nor is a stray continuation byte
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(trimmed(text), expected);
    }
}

}  // namespace
}  // namespace orbly::text
