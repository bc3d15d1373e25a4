#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Unicode text helpers over UTF-8. Every area counts, cuts, folds and classifies text
// through these, so "characters" mean the same thing everywhere.
//
// A "character" is an extended grapheme cluster (UAX #29): a ZWJ emoji sequence, a flag,
// a base with its combining marks, CR LF and a Hangul syllable are one character each.
//
// Invalid input never throws and never loses bytes silently: functions that select part of
// the input (cuts, clusters, trimming) keep the bytes as they are, and treat each ill-formed
// sequence as one U+FFFD; functions that build new text (decoding, case mapping,
// normalisation) replace each ill-formed sequence with U+FFFD, so their output is valid.
namespace orbly::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// --- UTF-8 validity and code points -------------------------------------------------------

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past
// U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed
// part, as Unicode recommends); well-formed input comes back unchanged.
std::string repairedUtf8(std::string_view bytes);

// Decodes the code point starting at `offset` and moves `offset` past it. An ill-formed
// sequence gives U+FFFD and skips its maximal ill-formed part (at least one byte), so a loop
// `while (offset < bytes.size())` always ends. `offset` must be below `bytes.size()`.
char32_t decodeNext(std::string_view bytes, std::size_t& offset) noexcept;

// All code points of the text, ill-formed sequences as U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);

// UTF-8 for the code points; surrogates and values past U+10FFFF become U+FFFD.
std::string encodeUtf8(std::u32string_view codePoints);
void appendUtf8(std::string& out, char32_t codePoint);

// --- Characters (grapheme clusters) -------------------------------------------------------

// Finds cluster boundaries in a stream of code points, for callers that walk text in another
// encoding (the QString overloads do). One instance per text.
class GraphemeBreaker {
public:
    // True when `codePoint` starts a new character; always true for the first one.
    bool startsCluster(char32_t codePoint) noexcept;

private:
    char32_t previous_ = 0;
    std::int32_t state_ = 0;
    bool started_ = false;
};

// Number of characters; 0 for empty text.
std::size_t graphemeCount(std::string_view text) noexcept;

// The characters of the text, in order; the views point into `text`, so it must outlive them.
std::vector<std::string_view> graphemes(std::string_view text);

// The first (last) `maxCharacters` characters, or the whole text when it is shorter. A
// character is never split.
std::string graphemePrefix(std::string_view text, std::size_t maxCharacters);
std::string graphemeSuffix(std::string_view text, std::size_t maxCharacters);

// --- Case and folding ---------------------------------------------------------------------

// Unicode simple case mapping, code point by code point (no locale, no context: ß upper-cases
// to ẞ, not SS; a final Σ lower-cases to σ).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// The same mapping for one code point.
char32_t lowercasedCodePoint(char32_t codePoint) noexcept;
char32_t uppercasedCodePoint(char32_t codePoint) noexcept;

// Unicode full case folding (ß → ss, Σ and ς → σ, İ → i + U+0307), for caseless comparison.
std::string caseFolded(std::string_view text);

// Case-, diacritic- and width-insensitive form for matching and search: case folding,
// compatibility decomposition (NFKD) and all combining marks removed. "Crème" and "CREME"
// and fullwidth "ＣＲＥＭＥ" all give "creme". Compare only folded text with folded text.
std::string foldedForSearch(std::string_view text);

// --- Normalisation ------------------------------------------------------------------------

// True for a code point that every normal form leaves alone and that never combines with
// its neighbours: no decomposition, combining class 0, no part in any composition (Hangul
// composes by rule and never counts). Text made only of such code points is normalised.
bool isNormalizationInert(char32_t codePoint) noexcept;

std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
std::string nfkc(std::string_view text);
std::string nfkd(std::string_view text);

// --- Classification of code points --------------------------------------------------------

bool isLetter(char32_t codePoint) noexcept;       // general category L*
bool isNumber(char32_t codePoint) noexcept;       // general category N* (Nd, Nl, No)
bool isPunctuation(char32_t codePoint) noexcept;  // general category P*
bool isMark(char32_t codePoint) noexcept;         // general category M* (Mn, Mc, Me)
bool isControl(char32_t codePoint) noexcept;      // general category Cc
bool isWhitespace(char32_t codePoint) noexcept;   // White_Space property, newlines included
// LF, VT, FF, CR, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
bool isNewline(char32_t codePoint) noexcept;

// The text without white space and newlines at either end; the rest is kept byte for byte.
std::string trimmed(std::string_view text);

}  // namespace orbly::text
