/*
 * Finds Markdown task lines in a text and edits them, keeping no state. lineFrom cuts the text
 * into lines, marker tests one line, and lines turns the matches into ranges over the whole text,
 * from which lineAtBox, toggleBox and progress work. toggleLine and continuation apply marker to a
 * single line instead. Edits return a new string, so ranges taken before toggleLine no longer fit
 * its result.
 */
#include "kit/notes/checklist.h"

#include <QChar>

#include <algorithm>

namespace orbly::Checklist {

namespace {

bool isLineBreak(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\u0085' || unit == u'\u2028' || unit == u'\u2029';
}

bool isBlankOrTab(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

struct LineSpan {
    qsizetype start = 0;
    qsizetype contentEnd = 0;  // before the line break
    qsizetype end = 0;         // after the line break
};

// The line that starts at `start`: a line ends after LF, CR, CR LF, NEL, LS or PS.
LineSpan lineFrom(QStringView text, qsizetype start) {
    qsizetype i = start;
    const qsizetype length = text.size();
    while (i < length && !isLineBreak(text[i].unicode())) {
        ++i;
    }
    LineSpan span{start, i, i};
    if (i < length) {
        span.end = i + 1;
        // CR LF counts as one break: for "a\r\nb" from 0 the content ends at 1 and the line at 3.
        if (text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n') {
            span.end = i + 2;
        }
    }
    return span;
}

qsizetype leadingBlanks(QStringView line) {
    qsizetype n = 0;
    while (n < line.size() && isBlankOrTab(line[n].unicode())) {
        ++n;
    }
    return n;
}

// The line holding `position` (already within 0 … length); a position at the very end
// after a final line break is on the empty line that follows it.
LineSpan lineContaining(QStringView text, qsizetype position) {
    // In "ab\n", position 2 is on the first line, and position 3 falls through to the empty line
    // {3, 3, 3}. In "ab", position 2 equals the line's end and is caught by the second test. Empty
    // text gives {0, 0, 0}.
    qsizetype start = 0;
    while (start < text.size()) {
        const LineSpan span = lineFrom(text, start);
        if (position < span.end) {
            return span;
        }
        if (span.end == text.size() && span.contentEnd == span.end) {
            return span;  // last line without a break: the end belongs to it
        }
        start = span.end;
    }
    return {text.size(), text.size(), text.size()};
}

// Space separators and the tab, not line breaks.
bool isSpaceNotBreak(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

}  // namespace

// For "  - [x] Milk" the indent is 2, the box character is at 5 and markerLength is 8, where
// "Milk" starts.
std::optional<Marker> marker(QStringView line) {
    const qsizetype indent = leadingBlanks(line);
    // The shortest marker, "- [ ]", has five units, so this check keeps the fixed offsets below
    // within the line.
    if (line.size() < indent + 5) {
        return std::nullopt;
    }
    const char16_t bullet = line[indent].unicode();
    if (bullet != u'-' && bullet != u'*' && bullet != u'+') {
        return std::nullopt;
    }
    if (line[indent + 1] != u' ' || line[indent + 2] != u'[' || line[indent + 4] != u']') {
        return std::nullopt;
    }
    const char16_t box = line[indent + 3].unicode();
    if (box != u' ' && box != u'x' && box != u'X') {
        return std::nullopt;
    }
    qsizetype markerLength = indent + 5;
    // A bare "- [ ]" at the end of the line is a task too, with a markerLength that has no
    // trailing space to count.
    if (line.size() > indent + 5) {
        const char16_t next = line[indent + 5].unicode();
        if (next == u' ') {
            markerLength = indent + 6;
        } else if (next != u'\n' && next != u'\r') {
            return std::nullopt;  // "[ ]word" is no task
        }
    }
    return Marker{indent, box != u' ', markerLength};
}

QList<Line> lines(QStringView text) {
    QList<Line> result;
    qsizetype start = 0;
    while (start < text.size()) {
        const LineSpan span = lineFrom(text, start);
        qsizetype bodyEnd = span.end;
        while (bodyEnd > span.start && (text[bodyEnd - 1] == u'\n' || text[bodyEnd - 1] == u'\r')) {
            --bodyEnd;
        }
        const QStringView body = text.sliced(span.start, bodyEnd - span.start);
        if (const auto found = marker(body)) {
            Line line;
            // marker counts from the line start, so span.start is added to place each range in the
            // whole text. A line "- [ ] Milk" starting at 10 gets its box at 12 and its content at
            // 16, length 4.
            line.lineRange = {span.start, span.end - span.start};
            line.boxRange = {span.start + found->indent + 2, 3};
            line.contentRange = {span.start + found->markerLength,
                                 std::max<qsizetype>(0, body.size() - found->markerLength)};
            line.checked = found->checked;
            result.append(line);
        }
        start = span.end;
    }
    return result;
}

std::optional<Line> lineAtBox(qsizetype position, QStringView text) {
    for (const Line& line : lines(text)) {
        // The box location is that of "[", two units after the bullet. With the bullet at 0,
        // positions 0 to 5 match, 5 being just after "]".
        if (position >= line.boxRange.location - 2 && position <= line.boxRange.location + 3) {
            return line;
        }
    }
    return std::nullopt;
}

std::optional<QString> toggleBox(qsizetype position, QStringView text) {
    for (const Line& line : lines(text)) {
        if (line.boxRange.location == position) {
            QString result = text.toString();
            // The box character follows "[". One unit replaces another, so the text keeps its
            // length and other positions stay valid.
            result[position + 1] = line.checked ? u' ' : u'x';
            return result;
        }
    }
    return std::nullopt;
}

LineToggle toggleLine(qsizetype cursor, QStringView text) {
    // Clamping lets a cursor outside the text act on the first or last line.
    const qsizetype position = std::clamp<qsizetype>(cursor, 0, text.size());
    const LineSpan span = lineContaining(text, position);
    const QStringView line = text.sliced(span.start, span.contentEnd - span.start);
    QString result = text.toString();
    if (const auto found = marker(line)) {
        // Removes the bullet along with the box but keeps the indent: "  - [x] Milk" becomes "
        // Milk" with shift -6.
        result.remove(span.start + found->indent, found->markerLength - found->indent);
        return {result, -(found->markerLength - found->indent)};
    }
    const qsizetype indent = leadingBlanks(line);
    const QStringView rest = line.sliced(indent);
    // A plain list item keeps its bullet and gains only the box, so "* Milk" becomes "* [ ] Milk"
    // with shift 4. Toggling again gives "Milk", not the list item.
    if (rest.startsWith(u"- ") || rest.startsWith(u"* ") || rest.startsWith(u"+ ")) {
        result.insert(span.start + indent + 2, QStringLiteral("[ ] "));
        return {result, 4};
    }
    result.insert(span.start + indent, QStringLiteral("- [ ] "));
    return {result, 6};
}

Continuation continuation(QStringView line) {
    const auto found = marker(line);
    if (!found) {
        return Continuation::makeNone();
    }
    QStringView content = line.sliced(std::min(found->markerLength, line.size()));
    // Trims tabs and the Unicode space separators, so a task that holds only a no-break space also
    // counts as empty and ends the list.
    while (!content.isEmpty() && isSpaceNotBreak(content.front())) {
        content = content.sliced(1);
    }
    while (!content.isEmpty() && isSpaceNotBreak(content.back())) {
        content.chop(1);
    }
    if (content.isEmpty()) {
        return Continuation::makeEndList();
    }
    // The next line repeats the indent exactly, but starts with "-" and an open box whatever the
    // current bullet and tick are.
    return Continuation::makeMarker(line.first(found->indent).toString() + QStringLiteral("- [ ] "));
}

std::optional<Progress> progress(QStringView text) {
    const QList<Line> found = lines(text);
    if (found.isEmpty()) {
        return std::nullopt;
    }
    Progress result;
    result.total = found.size();
    result.done = std::count_if(found.begin(), found.end(), [](const Line& line) { return line.checked; });
    return result;
}

}  // namespace orbly::Checklist
