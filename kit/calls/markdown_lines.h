#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The line and whitespace rules of call-note text. Positions are UTF-16 code units, the
// units of the editors that show the notes.
namespace orbly::MarkdownLines {

struct Range {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

// One line of a text: from `start` up to and including its terminator, which ends at `end`.
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype terminatorLength = 0;  // 0 for a last line without one

    qsizetype length() const { return end - start; }
    bool operator==(const Line&) const = default;
};

// The lines of a text; each ends after LF, CR, CR LF, U+2028 or U+2029. An empty text has
// no lines; a text ending in a terminator has no empty line after it.
QList<Line> lines(QStringView text);

// Tab and the space separators (White_Space without the line breaks).
bool isHorizontalWhitespace(char32_t codePoint);
QStringView trimmedHorizontally(QStringView text);
// Without LF, VT, FF, CR, NEL, U+2028 and U+2029 at either end.
QStringView trimmedOfLineBreaks(QStringView text);

}  // namespace orbly::MarkdownLines
