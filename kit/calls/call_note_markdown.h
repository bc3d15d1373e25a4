#pragma once

#include "kit/calls/markdown_lines.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orbly {

// The styling spans of a call note's Markdown, and the note as plain teleprompter text.
namespace CallNoteMarkdown {

// What a span marks.
struct Kind {
    enum class Case {
        heading,        // a whole heading line (with its level)
        headingMarker,  // the "#" characters and the space after them
        bold,           // a bold run with both "**"
        boldMarker,     // one "**"
        bullet,         // a list marker and its space
        timestamp,      // "[14:05]" after a list marker
    };
    Case kind = Case::bullet;
    int level = 0;  // 1…6 for a heading, else 0

    static Kind heading(int level) { return {Case::heading, level}; }
    static Kind of(Case kind) { return {kind, 0}; }
    bool operator==(const Kind&) const = default;
};

struct Span {
    Kind kind;
    MarkdownLines::Range range;  // in the whole text
    bool operator==(const Span&) const = default;
};

// One to six "#" at the very start, then a space or the end of the line.
std::optional<int> headingLevel(QStringView line);
// The text after the "#" characters, trimmed of spaces and tabs.
std::optional<QString> headingTitle(QStringView line);
// The spans of every line in text order; line breaks are in no span.
QList<Span> spans(QStringView text);
// Markers, empty bullets and task boxes removed, blank runs collapsed to one empty line.
QString scriptText(QStringView body);

}  // namespace CallNoteMarkdown

}  // namespace orbly
