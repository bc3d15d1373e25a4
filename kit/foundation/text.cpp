/*
 * Handles UTF-8 text by code points and by user-visible characters: checking, repair, case, normal
 * forms, classification and trimming. Decoding rests on one strict step, decodeAt, which callers
 * repeat from a byte offset; ill-formed bytes read as U+FFFD. Character functions feed the decoded
 * code points in order to a GraphemeBreaker, whose state carries from one to the next. Folding and
 * normal forms go to utf8proc, after a repair if needed, with a shortcut for plain ASCII.
 */
#include "kit/foundation/text.h"

#include <utf8proc.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>

namespace orbly::text {
namespace {

// The length is at least 1 even for an ill-formed sequence, which is what lets the decoding loops
// end. The flag tells an error from a U+FFFD that is really in the text, as both carry that code
// point.
struct Decoded {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};

// One step of a strict decoder (the well-formed byte sequences of Unicode's table 3-7). An
// ill-formed sequence reports its maximal ill-formed part, so that repair replaces exactly
// what Unicode's recommended practice replaces and never swallows a following valid byte.
inline Decoded decodeAt(const unsigned char* p, std::size_t left) noexcept {
    // Read without a check, so left must be at least 1.
    const unsigned lead = p[0];
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t trailing = 0;
    char32_t codePoint = 0;
    // Allowed range for the next trailing byte. Some leads narrow it for the first trailing byte,
    // which rules out overlong forms, surrogates and values past the end of Unicode without a
    // check afterwards.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    // C0 and C1 are missing here because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;  // overlong below U+0800
        } else if (lead == 0xED) {
            high = 0x9F;  // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;  // overlong below U+10000
        } else if (lead == 0xF4) {
            high = 0x8F;  // past U+10FFFF
        }
    } else {
        // A stray continuation byte (80 to BF), C0, C1 or F5 to FF can start nothing, so it is one
        // error by itself.
        return {kReplacementCharacter, 1, false};
    }
    for (std::size_t i = 1; i <= trailing; ++i) {
        // The bound is tested before p[i] is read, so a truncated sequence stops at the end. The
        // length i covers the bytes accepted so far: E2 82 41 fails at i = 2, reports two bytes,
        // and 41 is decoded next as A.
        if (i >= left || p[i] < low || p[i] > high) {
            return {kReplacementCharacter, i, false};
        }
        // Each trailing byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC, the
        // euro sign.
        codePoint = (codePoint << 6) | (p[i] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {codePoint, trailing + 1, true};
}

inline Decoded decodeAt(std::string_view text, std::size_t offset) noexcept {
    return decodeAt(reinterpret_cast<const unsigned char*>(text.data()) + offset,
                    text.size() - offset);
}

bool isAscii(std::string_view text) noexcept {
    for (const char c : text) {
        // Plain char may be signed; without the cast bytes from 0x80 up would be negative and pass
        // as ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Calls `onStart(offset)` at the byte offset where each character starts; stops early when it
// returns false.
template <typename OnStart>
void forEachClusterStart(std::string_view text, OnStart onStart) {
    // The breaker needs all code points from the start of the text, so the walk cannot begin in
    // the middle. In the condition below startsCluster stands first for the same reason: it must
    // see each code point.
    GraphemeBreaker breaker;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        const char32_t codePoint = decodeNext(text, offset);
        if (breaker.startsCluster(codePoint) && !onStart(start)) {
            return;
        }
    }
}

// Byte offset where character number `index` (0-based) starts, or the size when the text has
// no more characters.
std::size_t clusterOffset(std::string_view text, std::size_t index) {
    // Covers an index past the last character. For e, U+0301, x, index 1 gives offset 3, since the
    // accent's two bytes belong to the first character.
    std::size_t found = text.size();
    std::size_t seen = 0;
    forEachClusterStart(text, [&](std::size_t start) {
        if (seen++ == index) {
            found = start;
            return false;
        }
        return true;
    });
    return found;
}

// utf8proc_map allocates its result with malloc, so it must go back through free and not delete.
struct FreeDeleter {
    void operator()(utf8proc_uint8_t* p) const noexcept { std::free(p); }
};

// Runs utf8proc's mapping over the text, ill-formed sequences repaired first (utf8proc refuses
// them outright).
std::string utf8procMapped(std::string_view text, int options) {
    std::string repaired;
    if (!isValidUtf8(text)) {
        repaired = repairedUtf8(text);
        // The view now points into repaired, which therefore has to live until the function
        // returns.
        text = repaired;
    }
    utf8proc_uint8_t* raw = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &raw,
                     static_cast<utf8proc_option_t>(options));
    // Takes ownership before the error checks, so the buffer is released on each way out,
    // including when the string's construction throws.
    const std::unique_ptr<utf8proc_uint8_t, FreeDeleter> out(raw);
    if (n == UTF8PROC_ERROR_NOMEM) {
        throw std::bad_alloc();
    }
    if (n < 0) {
        // Cannot happen on valid input with these options; keep the text rather than lose it.
        return std::string(text);
    }
    return std::string(reinterpret_cast<const char*>(out.get()), static_cast<std::size_t>(n));
}

// Maps one code point to one code point, though its encoded length may change; the reserved size
// is therefore an estimate, not a limit.
template <typename Map>
std::string mappedPerCodePoint(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        appendUtf8(out, map(decodeNext(text, offset)));
    }
    return out;
}

// utf8proc reports values outside Unicode's range as unassigned, a category that none of the lists
// passed here contains, so such values answer false.
bool hasCategory(char32_t codePoint, std::initializer_list<utf8proc_category_t> categories) {
    const utf8proc_category_t category =
        utf8proc_category(static_cast<utf8proc_int32_t>(codePoint));
    for (const utf8proc_category_t c : categories) {
        if (category == c) {
            return true;
        }
    }
    return false;
}

}  // namespace

// --- UTF-8 validity and code points -------------------------------------------------------

bool isValidUtf8(std::string_view bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const Decoded d = decodeAt(bytes, offset);
        if (!d.valid) {
            return false;
        }
        offset += d.length;
    }
    return true;
}

// Replaces each ill-formed part with one U+FFFD and copies the rest byte for byte. The result can
// be longer than the input: a, FF, b is three bytes and becomes five.
std::string repairedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const Decoded d = decodeAt(bytes, offset);
        if (d.valid) {
            out.append(bytes.substr(offset, d.length));
        } else {
            appendUtf8(out, kReplacementCharacter);
        }
        offset += d.length;
    }
    return out;
}

// The offset must be less than the size; it moves on by at least one byte. An error cannot be told
// here from a real U+FFFD, so callers that care use decodeAt.
char32_t decodeNext(std::string_view bytes, std::size_t& offset) noexcept {
    const Decoded d = decodeAt(bytes, offset);
    offset += d.length;
    return d.codePoint;
}

std::u32string decodeUtf8(std::string_view bytes) {
    std::u32string out;
    // Enough for the whole result, as each code point uses up at least one byte.
    out.reserve(bytes.size());
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        out.push_back(decodeNext(bytes, offset));
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    // Surrogates and values past U+10FFFF have no UTF-8 form. Replacing them before the length is
    // chosen sends them down the three-byte branch below.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = kReplacementCharacter;
    }
    if (c < 0x800) {
        const char bytes[] = {static_cast<char>(0xC0 | (c >> 6)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
        const char bytes[] = {static_cast<char>(0xE0 | (c >> 12)),
                              static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {static_cast<char>(0xF0 | (c >> 18)),
                              static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                              static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

std::string encodeUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (const char32_t c : codePoints) {
        appendUtf8(out, c);
    }
    return out;
}

// --- Characters (grapheme clusters) -------------------------------------------------------

bool GraphemeBreaker::startsCluster(char32_t codePoint) noexcept {
    if (codePoint > 0x10FFFF) {
        codePoint = kReplacementCharacter;
    }
    // The previous code point is swapped before the early returns, so the next call compares with
    // the right one whichever path this call takes.
    const char32_t previous = previous_;
    previous_ = codePoint;
    if (!started_) {
        started_ = true;
        return true;
    }
    if (previous < 0x80 && codePoint < 0x80) {
        // Between two ASCII code points only CR LF holds together. No sequence rule (flags,
        // emoji with joiners) runs through ASCII, so a fresh state is exactly what utf8proc
        // would carry on with.
        state_ = UTF8PROC_BOUNDCLASS_START;
        return !(previous == U'\r' && codePoint == U'\n');
    }
    // The state is what pairs regional indicators: in a run of four, the third starts a new flag
    // although each neighbouring pair looks alike.
    return utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                            static_cast<utf8proc_int32_t>(codePoint), &state_);
}

std::size_t graphemeCount(std::string_view text) noexcept {
    std::size_t count = 0;
    forEachClusterStart(text, [&count](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

// The views point into the caller's bytes, which must outlive them. A cluster is pushed when the
// next one starts, so offset 0 pushes nothing and the last cluster is added after the walk: ab
// pushes a at offset 1, then b at the end.
std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> clusters;
    std::size_t begin = 0;
    forEachClusterStart(text, [&](std::size_t start) {
        if (start > 0) {
            clusters.push_back(text.substr(begin, start - begin));
            begin = start;
        }
        return true;
    });
    if (!text.empty()) {
        clusters.push_back(text.substr(begin));
    }
    return clusters;
}

// Cuts between characters and copies bytes unchanged. A limit of 0 gives an empty string, a limit
// beyond the text gives all of it.
std::string graphemePrefix(std::string_view text, std::size_t maxCharacters) {
    return std::string(text.substr(0, clusterOffset(text, maxCharacters)));
}

std::string graphemeSuffix(std::string_view text, std::size_t maxCharacters) {
    // Clusters can only be found going forwards: count, then skip to the first one kept.
    const std::size_t total = graphemeCount(text);
    // Also keeps the subtraction below from wrapping around. With five characters and a limit of
    // 2, the copy starts at character number 3.
    if (total <= maxCharacters) {
        return std::string(text);
    }
    return std::string(text.substr(clusterOffset(text, total - maxCharacters)));
}

// --- Case and folding ---------------------------------------------------------------------

char32_t lowercasedCodePoint(char32_t c) noexcept {
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

char32_t uppercasedCodePoint(char32_t c) noexcept {
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

// Uses one-to-one mappings without regard to context, so a capital sigma becomes σ even at the end
// of a word.
std::string lowercased(std::string_view text) {
    return mappedPerCodePoint(text, lowercasedCodePoint);
}

std::string uppercased(std::string_view text) {
    return mappedPerCodePoint(text, uppercasedCodePoint);
}

// Folding can lengthen text (Straße gives strasse) but does not normalise: é as one code point and
// as e with U+0301 stay different.
std::string caseFolded(std::string_view text) {
    if (isAscii(text)) {
        return asciiLowercased(text);
    }
    return utf8procMapped(text, UTF8PROC_STABLE | UTF8PROC_CASEFOLD);
}

// Decomposing first splits accents off so that they can be stripped: É becomes e. The result stays
// decomposed, Hangul included, so a search must fold both the text and the query this way.
std::string foldedForSearch(std::string_view text) {
    if (isAscii(text)) {
        return asciiLowercased(text);
    }
    // utf8proc folds the results of decomposition too, so compatibility forms that decompose
    // to capitals (㎒ → MHz) come out folded.
    return utf8procMapped(text, UTF8PROC_STABLE | UTF8PROC_CASEFOLD | UTF8PROC_COMPAT |
                                    UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK);
}

// --- Normalisation ------------------------------------------------------------------------
// ASCII is its own normal form in all four.

bool isNormalizationInert(char32_t c) noexcept {
    // Hangul is composed and decomposed by arithmetic, which the property fields below do not
    // show, so these ranges are ruled out by hand.
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF)) {
        return false;
    }
    const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
    // Inert means no reordering, no decomposition and no part in a composing pair. The letter e
    // fails the last test, as it joins with U+0301.
    return property->combining_class == 0 && property->decomp_seqindex == UINT16_MAX &&
           property->comb_index == UINT16_MAX;
}

// The two accent spellings of é both come out as the single code point U+00E9; nfd turns both into
// e and U+0301.
std::string nfc(std::string_view text) {
    return isAscii(text) ? std::string(text)
                         : utf8procMapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE);
}

std::string nfd(std::string_view text) {
    return isAscii(text) ? std::string(text)
                         : utf8procMapped(text, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);
}

// Also replaces compatibility forms, so the ligature ﬁ becomes the letters f and i, a difference
// that cannot be undone.
std::string nfkc(std::string_view text) {
    return isAscii(text) ? std::string(text)
                         : utf8procMapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                                    UTF8PROC_COMPAT);
}

std::string nfkd(std::string_view text) {
    return isAscii(text) ? std::string(text)
                         : utf8procMapped(text, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE |
                                                    UTF8PROC_COMPAT);
}

// --- Classification of code points --------------------------------------------------------

bool isLetter(char32_t c) noexcept {
    return hasCategory(c, {UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LL, UTF8PROC_CATEGORY_LT,
                           UTF8PROC_CATEGORY_LM, UTF8PROC_CATEGORY_LO});
}

// Wider than decimal digits: Roman numeral signs and fractions such as ½ count too.
bool isNumber(char32_t c) noexcept {
    return hasCategory(c, {UTF8PROC_CATEGORY_ND, UTF8PROC_CATEGORY_NL, UTF8PROC_CATEGORY_NO});
}

// Symbols such as + and $ have categories of their own and do not count.
bool isPunctuation(char32_t c) noexcept {
    return hasCategory(c, {UTF8PROC_CATEGORY_PC, UTF8PROC_CATEGORY_PD, UTF8PROC_CATEGORY_PS,
                           UTF8PROC_CATEGORY_PE, UTF8PROC_CATEGORY_PI, UTF8PROC_CATEGORY_PF,
                           UTF8PROC_CATEGORY_PO});
}

bool isMark(char32_t c) noexcept {
    return hasCategory(c, {UTF8PROC_CATEGORY_MN, UTF8PROC_CATEGORY_MC, UTF8PROC_CATEGORY_ME});
}

bool isControl(char32_t c) noexcept {
    return hasCategory(c, {UTF8PROC_CATEGORY_CC});
}

bool isWhitespace(char32_t c) noexcept {
    // utf8proc has no White_Space property; these are its 25 code points (PropList.txt).
    switch (c) {
        case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
        case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
        case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
        case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return false;
    }
}

// Judges single code points, so CR LF counts as two newlines unless the caller joins them.
bool isNewline(char32_t c) noexcept {
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decodeAt(text, begin);
        if (!d.valid || !isWhitespace(d.codePoint)) {
            break;
        }
        begin += d.length;
    }
    // From the end: white space is at most three bytes long, and at most one length gives a
    // well-formed sequence ending exactly at `end` (a lead byte is never a continuation byte).
    std::size_t end = text.size();
    for (bool more = true; more && end > begin;) {
        more = false;
        for (std::size_t length = 1; length <= 3 && length <= end - begin; ++length) {
            // Cutting the view at end keeps bytes already trimmed from completing a sequence. For
            // a followed by E3 80 80, lengths 1 and 2 fail on a stray continuation byte, length 3
            // decodes U+3000, and end drops from 4 to 1.
            const Decoded d = decodeAt(text.substr(0, end), end - length);
            if (d.valid && d.length == length) {
                if (isWhitespace(d.codePoint)) {
                    end -= length;
                    more = true;
                }
                // The last code point has been found, so longer lengths need no try. If it was not
                // white space, more stays false and the outer loop ends, as it does when no length
                // fits.
                break;
            }
        }
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace orbly::text
