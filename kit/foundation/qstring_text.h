#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string_view>

// The Unicode text helpers of text.h for Qt strings, so Qt code counts, cuts, folds and
// normalises exactly as the core does. They take QStringView (a QString converts) so that a
// plain string literal still picks the UTF-8 overload. A lone surrogate counts as U+FFFD.
namespace orbly::text {

// The code point at `index`, moving `index` past it; a lone surrogate gives U+FFFD.
// `index` must be below `text.size()`.
char32_t nextCodePoint(QStringView text, qsizetype& index);

// UTF-8 bytes as text, exactly: invalid sequences become U+FFFD, and a leading U+FEFF
// stays a character of the text (QString::fromUtf8 drops it as a byte-order mark, so a
// value read and written again would lose one on every round).
QString fromUtf8(std::string_view bytes);

// Number of characters (grapheme clusters); 0 for empty text.
qsizetype graphemeCount(QStringView text);
QStringList graphemes(QStringView text);
// The first (last) `maxCharacters` characters; a character is never split.
QString graphemePrefix(QStringView text, qsizetype maxCharacters);
QString graphemeSuffix(QStringView text, qsizetype maxCharacters);

QString lowercased(QStringView text);
QString uppercased(QStringView text);
QString caseFolded(QStringView text);
QString foldedForSearch(QStringView text);

QString nfc(QStringView text);
QString nfd(QStringView text);
QString nfkc(QStringView text);
QString nfkd(QStringView text);

// Without white space and newlines (Unicode White_Space) at either end.
QString trimmed(QStringView text);

// The text without the code points that `drop` accepts at either end; a view into `text`.
QStringView trimmedWhere(QStringView text, bool (*drop)(char32_t codePoint));

// The lines of the text, empty ones included, split at every newline of isNewline (CR LF
// is one break); a text without any is one line. The views point into `text`.
QList<QStringView> lineViews(QStringView text);

}  // namespace orbly::text
