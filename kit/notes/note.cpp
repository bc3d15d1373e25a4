/*
 * Turns note text into a one-line title and cuts the text a note is built with. makeTitle walks
 * the text line by line, titleOfLine strips each line's markers, and the first line with something
 * left becomes the title.
 */
#include "kit/notes/note.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/notes/checklist.h"

#include <QChar>

#include <algorithm>

namespace orbly {

namespace {

bool isTitleLineBreak(char16_t unit) {
    switch (unit) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

// Spaces, tabs and the other Unicode space separators.
bool isTitleSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedSpaces(QStringView text) {
    while (!text.isEmpty() && isTitleSpace(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isTitleSpace(text.back())) {
        text.chop(1);
    }
    return text;
}

// The title a line gives, possibly empty.
QStringView titleOfLine(QStringView line) {
    while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t')) {
        line = line.sliced(1);
    }
    // sliced() must not start past the end of the line, so the marker length is capped at the
    // line's size.
    if (const auto found = Checklist::marker(line)) {
        line = line.sliced(std::min(found->markerLength, line.size()));
    } else {
        while (!line.isEmpty() && line.front() == u'#') {
            line = line.sliced(1);
        }
        // Each prefix is tried once, in this order: "- > a" gives "a", while "- - a" gives "- a".
        for (const QStringView prefix : {u"- ", u"* ", u"+ ", u"> "}) {
            if (line.startsWith(prefix)) {
                line = line.sliced(prefix.size());
            }
        }
    }
    return trimmedSpaces(line);
}

}  // namespace

Note::Note(Uuid id, QStringView text) : id(id), text(text::graphemePrefix(text, maxLength)) {}

QString Note::title() const {
    return makeTitle(text, 40);
}

QString Note::makeTitle(QStringView text, qsizetype limit) {
    // Keeps `limit - 1` below from going negative; a limit of 1 leaves only "…" of a longer title.
    limit = std::max<qsizetype>(limit, 1);
    qsizetype start = 0;
    // `<=` admits the empty line at the end of the text, so empty text takes one pass and then
    // gets the default.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isTitleLineBreak(text[end].unicode())) {
            ++end;
        }
        const QStringView title = titleOfLine(text.sliced(start, end - start));
        if (!title.isEmpty()) {
            // The "…" counts towards the limit: at 40, a title of 41 characters becomes its first
            // 39 plus "…".
            if (text::graphemeCount(title) > limit) {
                return text::graphemePrefix(title, limit - 1) + QChar(0x2026);
            }
            return title.toString();
        }
        // Steps over one break unit. CR LF therefore gives an extra empty line, which is skipped
        // like other empty ones.
        start = end + 1;
    }
    return defaultTitle();
}

QString Note::defaultTitle() {
    return L10n::string(QStringLiteral("New Note"));
}

}  // namespace orbly
