/*
 * Checks both directions of the token layer: splitting text into words, marks, quotes, line breaks
 * and list markers, and rendering such tokens back to text. A language pack supplies what varies
 * by language, such as abbreviations and quote marks. Splitting a straight quote needs to know
 * whether one is already open, so that state is carried between chunks. A cheap pre-check is also
 * compared with the full tokenizer, because text it accepts must split the same way.
 */
#include "kit/dictation/dictation_language_pack.h"
#include "kit/dictation/dictation_token.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using T = DictationToken;

// Turns tokens into one readable line, so a failed comparison shows kinds and contents instead of
// raw objects.
std::string describe(const DictationTokens& tokens) {
    // Indexed by the numeric value of Kind, so the order must match the enum's declaration; a new
    // kind needs a name in the same position.
    static const char* kinds[] = {"word", "punct", "open", "close", "lineBreak", "listMarker"};
    std::string out;
    for (const auto& t : tokens) {
        out += kinds[int(t.kind)];
        // A line break carries a count and no text, so the count is printed: two breaks read as
        // lineBreak(2).
        out += t.kind == T::Kind::lineBreak ? "(" + std::to_string(t.count) + ")" : "(" + t.text.toStdString() + ")";
        out += ' ';
    }
    return out;
}

// Dots depend on context: three become an ellipsis, two shrink to one, and "Dr." keeps its dot as
// a known abbreviation. A mark inside a word, as in "a,b", does not split it.
TEST(DictationToken, Tokenizes) {
    const auto en = DictationLanguagePack::english();
    // Markers need a line start, one or two digits or a dash, and something after them: "12) eggs"
    // has a marker, while "123. eggs" and a lone "1." give a word and a full stop. Runs of line
    // breaks are capped at 2 and dropped at both ends of the text.
    const struct {
        const char* text;
        DictationTokens tokens;
    } cases[] = {
        {"hello world", {T::word("hello"), T::word("world")}},
        {"wait...", {T::word("wait"), T::punct("\u2026")}},
        {"wait..", {T::word("wait"), T::punct(".")}},
        {"really?!", {T::word("really"), T::punct("?!")}},
        {"Dr. Who", {T::word("Dr."), T::word("Who")}},
        {"etc.,", {T::word("etc."), T::punct(",")}},
        {",hello", {T::punct(","), T::word("hello")}},
        {",", {T::punct(",")}},
        {"a - b", {T::word("a"), T::punct("-"), T::word("b")}},
        {"a,b", {T::word("a,b")}},
        {"say \"hi\" now", {T::word("say"), T::open("\""), T::word("hi"), T::close("\""), T::word("now")}},
        {"say \" hi \" now", {T::word("say"), T::open("\""), T::word("hi"), T::close("\""), T::word("now")}},
        {"\u201Chello\u201D", {T::open("\u201C"), T::word("hello"), T::close("\u201D")}},
        {"(see this) ok", {T::open("("), T::word("see"), T::word("this"), T::close(")"), T::word("ok")}},
        {"a\nb", {T::word("a"), T::lineBreak(1), T::word("b")}},
        {"a\n\n\nb", {T::word("a"), T::lineBreak(2), T::word("b")}},
        {"a\r\nb", {T::word("a"), T::lineBreak(1), T::word("b")}},
        {"a\rb", {T::word("a"), T::lineBreak(1), T::word("b")}},
        {"\n\nx\n", {T::word("x")}},
        {"a\n  \nb", {T::word("a"), T::lineBreak(2), T::word("b")}},
        {"1. eggs", {T::listMarker("1."), T::word("eggs")}},
        {"12) eggs", {T::listMarker("12)"), T::word("eggs")}},
        {"123. eggs", {T::word("123"), T::punct("."), T::word("eggs")}},
        {"a) eggs", {T::word("a"), T::close(")"), T::word("eggs")}},
        {"1.", {T::word("1"), T::punct(".")}},
        {"- milk", {T::listMarker("-"), T::word("milk")}},
        {"a\u00A0b\tc", {T::word("a\u00A0b"), T::word("c")}},
        // Canonically equivalent spellings give equal words.
        {"Cafe\u0301", {T::word("Caf\u00E9")}},
        {"   \n\t ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(T::tokenize(QString::fromUtf8(c.text), en)), describe(c.tokens)) << c.text;
    }
    // The same character can play opposite parts: U+201C closes a quotation here but opens one in
    // the English cases above. The German abbreviations likewise keep their dots.
    const auto de = DictationLanguagePack::german();
    EXPECT_EQ(describe(T::tokenize(u"\u201EHallo\u201C z.B. usw.", de)),
              describe({T::open("\u201E"), T::word("Hallo"), T::close("\u201C"), T::word("z.B."), T::word("usw.")}));
}

TEST(DictationToken, StraightQuoteStateCarriesAcrossChunksAndLines) {
    const auto en = DictationLanguagePack::english();
    // Read and updated by each call: a straight quote looks the same on both sides, so this flag
    // decides between open and close. Pass the same variable for chunks of one text.
    bool inside = false;
    EXPECT_EQ(T::tokenizeChunk(u"\"a", en, inside), (DictationTokens{T::open("\""), T::word("a")}));
    EXPECT_TRUE(inside);
    EXPECT_EQ(T::tokenizeChunk(u"b\"", en, inside), (DictationTokens{T::word("b"), T::close("\"")}));
    EXPECT_FALSE(inside);
    // With whole text the state survives the line break too, so the quote after "still" closes the
    // one opened on the line before.
    EXPECT_EQ(T::tokenize(u"\"open\nstill\" x", en),
              (DictationTokens{T::open("\""), T::word("open"), T::lineBreak(1), T::word("still"), T::close("\""),
                               T::word("x")}));
}

// Spacing comes from the token kinds alone. A dash gets a space on both sides, a comma none before
// it, a list marker starts its own line if no break precedes it, and trailing breaks vanish.
TEST(DictationToken, Renders) {
    const struct {
        DictationTokens tokens;
        const char* text;
    } cases[] = {
        {{T::word("a"), T::punct("\u2014"), T::word("b")}, "a \u2014 b"},
        {{T::word("a"), T::listMarker("-"), T::word("b")}, "a\n- b"},
        {{T::word("a"), T::lineBreak(2), T::listMarker("-"), T::word("b")}, "a\n\n- b"},
        {{T::word("a"), T::lineBreak(2)}, "a"},
        {{T::word("a"), T::punct(","), T::open("("), T::word("b"), T::close(")"), T::punct(".")}, "a, (b)."},
        {{T::punct("-"), T::word("a")}, "- a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(T::render(c.tokens), QString::fromUtf8(c.text)) << describe(c.tokens);
    }
}

// Holds for text already in the tokenizer's normal form. "wait..." would not survive, as its three
// dots come back as one ellipsis character.
TEST(DictationToken, RenderOfTokensGivesTheTextBack) {
    const auto en = DictationLanguagePack::english();
    for (const char* text : {"hello world", "say \"hi\" now", "(see this) ok", "a\nb", "a\n\nb", "1. eggs\n2. milk",
                             "really?! yes\u2026 no.", "\u201Chello,\u201D she said \u2014 twice"}) {
        EXPECT_EQ(T::render(T::tokenize(QString::fromUtf8(text), en)), QString::fromUtf8(text)) << text;
    }
}

TEST(DictationToken, SentenceEnds) {
    EXPECT_TRUE(T::isSentenceEnd(T::punct(".")));
    EXPECT_TRUE(T::isSentenceEnd(T::punct("?!")));
    EXPECT_TRUE(T::isSentenceEnd(T::punct("\u2026")));
    EXPECT_FALSE(T::isSentenceEnd(T::punct(",")));
    // The kind decides, not the last character: this dot belongs to the word.
    EXPECT_FALSE(T::isSentenceEnd(T::word("Dr.")));
}

// The quick check stands in for tokenize on every heard phrase of a dictionary, so it must
// refuse every character a token rule looks at, the pack's own quotes and text that is not
// composed; what it accepts tokenises to exactly its pieces between spaces.
TEST(DictationToken, SplitsPlainlyOnlyWhatTokenizeSplitsAtSpaces) {
    auto pack = DictationLanguagePack::english();
    // The pack's quotes are replaced with other characters, so the check has to consult the pack
    // it is given.
    pack.openQuote = QStringLiteral("\u2039");
    pack.closeQuote = QStringLiteral("~");
    // The last two entries are unusual for their form, not their characters: each is a sequence
    // that Unicode composition would merge into one character.
    QStringList refused{"\t", "\n", "\r", "\"", "\u2022", "*", "\u2039", "~", "e\u0301", "\u1100\u1161"};
    for (const QSet<QString>& marks : {T::punctuationCharacters(), T::openingCharacters(), T::closingCharacters(),
                                       T::dashes()}) {
        refused.append(marks.values());
    }
    for (const QString& mark : refused) {
        EXPECT_FALSE(T::splitsPlainly(QStringLiteral("ab ") + mark + QStringLiteral("cd"), pack))
            << mark.toStdString();
    }

    // Characters outside ASCII are no reason to refuse. The samples include a ligature, a no-break
    // space and joined emoji, which all stay inside their word.
    const QStringList plain{"hello world",
                            "  Zo\u00EB  \u03A8\u03C5\u03C7 \u6771\u4EAC \U0001F600 ",
                            "\u0130stanbul stra\u00DFe \u0414\u043E\u043C",
                            "\uD55C\uAD6D \uFB01le",
                            "non\u00A0breaking",
                            "\U0001F469\u200D\U0001F469\u200D\U0001F467 x"};
    for (const QString& text : plain) {
        EXPECT_TRUE(T::splitsPlainly(text, pack)) << text.toStdString();
        DictationTokens pieces;
        // Splits at the plain space alone and skips empty parts, which covers the leading, double
        // and trailing spaces in the samples.
        for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
            pieces.append(T::word(piece));
        }
        EXPECT_EQ(T::tokenize(text, pack), pieces) << text.toStdString();
    }
}

}  // namespace
}  // namespace orbly
