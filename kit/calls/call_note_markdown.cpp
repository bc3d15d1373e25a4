/*
 * Splits a note's Markdown into styling spans and turns it into plain script text, working line by
 * line with one shared heading test. For spans, each line loses its line break and goes to a
 * helper together with its start offset, so that the ranges count from the start of the whole
 * text. The script text is built from a copy with CR LF folded to line feeds, and its cleaning
 * steps depend on their order. Nothing is kept between calls.
 */
#include "kit/calls/call_note_markdown.h"

#include "kit/foundation/text.h"
#include "kit/notes/checklist.h"

#include <QChar>
#include <QStringList>

#include <algorithm>

namespace orbly::CallNoteMarkdown {

namespace {

using MarkdownLines::Range;

// ASCII digits only; QChar::isDigit would also take digits of other scripts as list numbers.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool startsWithNumeric(QStringView text) {
    if (text.isEmpty()) {
        return false;
    }
    char32_t c = text[0].unicode();
    // A character beyond U+FFFF takes two UTF-16 units, which must be joined before the number
    // test sees the real code point.
    if (text.size() > 1 && QChar::isHighSurrogate(text[0].unicode()) && QChar::isLowSurrogate(text[1].unicode())) {
        c = QChar::surrogateToUcs4(text[0], text[1]);
    }
    return text::isNumber(c);
}

// The spans of one line's content, at offset 0.
void appendLineSpans(QStringView line, qsizetype offset, QList<Span>& out) {
    const qsizetype n = line.size();
    auto add = [&](Kind kind, qsizetype location, qsizetype length) {
        out.append(Span{kind, Range{offset + location, length}});
    };
    if (const auto level = headingLevel(line)) {
        add(Kind::heading(*level), 0, n);
        // The minimum matters for a bare "##": level + 1 is 3, but the line has only 2 characters.
        add(Kind::of(Kind::Case::headingMarker), 0, std::min<qsizetype>(*level + 1, n));
    } else {
        qsizetype i = 0;
        while (i < n && (line[i] == u' ' || line[i] == u'\t')) {
            ++i;
        }
        // The index of the marker's last character: 0 for "- x", 2 for "12. x", whose bullet span
        // is then 2 - 0 + 2 = 4 long.
        std::optional<qsizetype> j;
        if (i + 1 < n && (line[i] == u'-' || line[i] == u'*' || line[i] == u'+') && line[i + 1] == u' ') {
            j = i;
        } else {
            qsizetype k = i;
            while (k < n && isDigit(line[k])) {
                ++k;
            }
            if (k > i && k + 1 < n && (line[k] == u'.' || line[k] == u')') && line[k + 1] == u' ') {
                j = k;
            }
        }
        if (j) {
            add(Kind::of(Kind::Case::bullet), i, *j - i + 2);
            const qsizetype open = *j + 2;
            if (open < n && line[open] == u'[') {
                const qsizetype close = line.indexOf(u']', open + 1);
                const qsizetype inner = close - open - 1;
                // A missing "]" gives close = -1 and fails the first test. "[14:05]" has 5 inner
                // characters and "[2:05 PM]" has 7.
                if (close > open && inner >= 3 && inner <= 9) {
                    const QStringView stamp = line.sliced(open + 1, inner);
                    if (stamp.contains(u':') && startsWithNumeric(stamp)) {
                        add(Kind::of(Kind::Case::timestamp), open, inner + 2);
                    }
                }
            }
        }
    }
    qsizetype position = 0;
    while (true) {
        const qsizetype open = line.indexOf(u"**", position);
        if (open < 0) {
            break;
        }
        const qsizetype close = line.indexOf(u"**", open + 2);
        // An unclosed or empty pair ends the search for this line.
        if (close < 0 || close == open + 2) {
            break;
        }
        add(Kind::of(Kind::Case::bold), open, close + 2 - open);
        add(Kind::of(Kind::Case::boldMarker), open, 2);
        add(Kind::of(Kind::Case::boldMarker), close, 2);
        // Goes on behind the closing "**", which would otherwise open the next run.
        position = close + 2;
    }
}

}  // namespace

std::optional<int> headingLevel(QStringView line) {
    qsizetype count = 0;
    while (count < line.size() && line[count] == u'#') {
        ++count;
    }
    if (count == 0 || count > 6) {
        return std::nullopt;
    }
    if (count == line.size() || line[count] == u' ') {
        return static_cast<int>(count);
    }
    return std::nullopt;
}

std::optional<QString> headingTitle(QStringView line) {
    const auto level = headingLevel(line);
    if (!level) {
        return std::nullopt;
    }
    return MarkdownLines::trimmedHorizontally(line.sliced(*level)).toString();
}

QList<Span> spans(QStringView text) {
    QList<Span> result;
    for (const MarkdownLines::Line& line : MarkdownLines::lines(text)) {
        // A line's end includes its line break, so CR and LF are cut off here; an empty line ends
        // with contentEnd == start.
        qsizetype contentEnd = line.end;
        while (contentEnd > line.start && (text[contentEnd - 1] == u'\n' || text[contentEnd - 1] == u'\r')) {
            --contentEnd;
        }
        appendLineSpans(text.sliced(line.start, contentEnd - line.start), line.start, result);
    }
    return result;
}

QString scriptText(QStringView body) {
    QString normalised = body.toString();
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList output;
    for (const QStringView raw : QStringView(normalised).split(u'\n')) {
        // Trimming comes first, so an indented "  ## Plan" counts as a heading here, while spans()
        // wants the "#" at the very start.
        QString line = MarkdownLines::trimmedHorizontally(raw).toString();
        if (const auto title = headingTitle(line)) {
            line = *title;
        }
        // Tested before the plain bullets: a task line starts with a bullet too, and losing only
        // that would leave its box in the text.
        if (const auto task = Checklist::marker(line)) {
            line = line.mid(task->markerLength);
        } else {
            for (const QLatin1StringView bullet : {QLatin1StringView("- "), QLatin1StringView("* "),
                                                    QLatin1StringView("+ ")}) {
                if (line.startsWith(bullet)) {
                    line.remove(0, bullet.size());
                }
            }
        }
        line.remove(QStringLiteral("**"));
        line = MarkdownLines::trimmedHorizontally(line).toString();
        // Trimming has already turned an empty "- " into "-", which the bullet loop does not
        // match. Such a line is dropped whole and leaves no blank line.
        if (line == u"-" || line == u"*" || line == u"+") {
            continue;
        }
        // A blank line is kept only after a line with text, so leading blanks vanish and a run of
        // them becomes one.
        if (!line.isEmpty() || (!output.isEmpty() && !output.last().isEmpty())) {
            output.append(line);
        }
    }
    while (!output.isEmpty() && output.last().isEmpty()) {
        output.removeLast();
    }
    return output.join(u'\n');
}

}  // namespace orbly::CallNoteMarkdown
