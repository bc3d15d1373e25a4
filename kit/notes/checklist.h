#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orbly {

// Markdown task lines ("- [ ] open", "- [x] done") read as a checklist. Positions and
// lengths are UTF-16 code units, the units of the text views that edit notes.
namespace Checklist {

struct Range {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

struct Marker {
    qsizetype indent = 0;        // leading spaces and tabs
    bool checked = false;        // "x" or "X" in the box
    qsizetype markerLength = 0;  // from the line start to the task's content, indent included

    bool operator==(const Marker&) const = default;
};

// One task line of a text; ranges are in the whole text.
struct Line {
    Range lineRange;     // the whole line with its line break
    Range boxRange;      // "[", the box character, "]"
    Range contentRange;  // the task's text, line break excluded
    bool checked = false;

    bool operator==(const Line&) const = default;
};

// What Return at the end of a line continues with.
struct Continuation {
    enum class Kind {
        marker,   // start the next line with `text`
        none,     // no task line: nothing special
        endList,  // an empty task: Return ends the list
    };
    Kind kind = Kind::none;
    QString text;  // for `marker` only

    static Continuation makeMarker(QString text) { return {Kind::marker, std::move(text)}; }
    static Continuation makeNone() { return {Kind::none, {}}; }
    static Continuation makeEndList() { return {Kind::endList, {}}; }

    bool operator==(const Continuation&) const = default;
};

struct Progress {
    qsizetype done = 0;
    qsizetype total = 0;
    bool operator==(const Progress&) const = default;
};

struct LineToggle {
    QString text;
    qsizetype shift = 0;  // how far the caller moves the cursor
    bool operator==(const LineToggle&) const = default;
};

// The task marker at the start of one line, if it has one.
std::optional<Marker> marker(QStringView line);
// Every task line of the text, in order.
QList<Line> lines(QStringView text);
// The task line whose box (bullet to "]", both ends included) holds the position.
std::optional<Line> lineAtBox(qsizetype position, QStringView text);
// Ticks or clears the box whose "[" is exactly at the position.
std::optional<QString> toggleBox(qsizetype position, QStringView text);
// Turns the cursor's line into a task line, or a task line back into plain text.
LineToggle toggleLine(qsizetype cursor, QStringView text);
// What Return at the end of this line continues with.
Continuation continuation(QStringView line);
// Ticked and total task lines; nothing for a text without task lines.
std::optional<Progress> progress(QStringView text);

}  // namespace Checklist

}  // namespace orbly
