#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Text rules shared by notch commands, messages, URLs, the palette and the Shortcuts
// catalogue. Characters are grapheme clusters; letters, numbers, white space and newlines
// are the foundation's Unicode classes.
namespace orbly::notchtext {

// Newline set: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t codePoint);
// Whitespace set: space separators and tab, no newlines.
bool isSpaceOrTab(char32_t codePoint);
// Whitespace-and-newline set: every White_Space code point.
bool isWhitespaceOrNewline(char32_t codePoint);

// Without members of the whitespace set (whitespace-and-newline set) at either end.
QStringView trimmedSpaces(QStringView text);
QStringView trimmedWhitespace(QStringView text);

// The text split at White_Space code points, empty pieces dropped.
QList<QStringView> words(QStringView text);

// The text split at newline-set code points, empty pieces dropped (CR LF is one break).
QList<QStringView> lines(QStringView text);

// The code point that starts the text; 0 for empty text.
char32_t firstCodePoint(QStringView text);

}  // namespace orbly::notchtext

namespace orbly {

// The single-line rule for texts shown in the notch and the palette: newlines and other
// control characters become spaces, white space is trimmed at both ends, and a text longer than `limit` characters
// is cut to `limit` - 1 characters plus "…". A limit below 1 gives the empty text.
QString oneLine(QStringView text, qsizetype limit);

}  // namespace orbly
