/*
 * Derives a title, an HTML body, a Notes script and a reminder from one dictated text, which is
 * trimmed once at construction. The script wraps the body, which opens with the title, so escaping
 * happens in two layers: the text for HTML first, then the finished HTML as a script string.
 * Length limits count graphemes, so a cut does not split a visible character.
 */
#include "kit/dictation/voice_note.h"

#include "kit/dictation/dictation_strings.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/reminders/quick_reminder_parser.h"

#include <QList>

namespace orbly {

namespace {

constexpr qsizetype kTitleLength = 60;
constexpr qsizetype kReminderTitleLength = 200;
const QString kEllipsis = QStringLiteral("\u2026");

// The lines between line breaks (CR LF is one break).
QList<QStringView> lines(QStringView text, bool keepEmpty) {
    // The views point into the caller's buffer, which must outlive the list.
    QList<QStringView> found = text::lineViews(text);
    if (!keepEmpty) {
        found.removeIf([](QStringView line) { return line.isEmpty(); });
    }
    return found;
}


}  // namespace

// Member, parameter and namespace share a name here: before "::" lookup finds the namespace, while
// the argument is the parameter.
VoiceNote::VoiceNote(QStringView text, double date) : text(text::trimmed(text)), date(date) {}

QString VoiceNote::title() const {
    const QList<QStringView> all = lines(text, false);
    QStringView line = all.isEmpty() ? QStringView() : all.first();
    for (qsizetype i = 0; i < line.size(); ++i) {
        // The mark itself is dropped too: "Buy milk. Then rest" gives "Buy milk".
        if (QStringView(u".!?\u3002\uFF01\uFF1F").contains(line[i])) {
            line = line.first(i);
            break;
        }
    }
    line = trimmedOfSpacesAndTabs(line);
    // UTF-16 units are at least as many as graphemes, so a small size settles the test without
    // counting.
    if (line.size() <= kTitleLength || text::graphemeCount(line) <= kTitleLength) {
        return line.toString();
    }
    QString head = text::graphemePrefix(line, kTitleLength);
    // Going back to the last space avoids ending inside a word; a head without spaces keeps all 60
    // graphemes.
    if (const qsizetype space = head.lastIndexOf(u' '); space >= 0) {
        head.truncate(space);
    }
    return trimmedOfSpacesAndTabs(head).toString() + kEllipsis;
}

QString VoiceNote::notesBody() const {
    QString body = QStringLiteral("<div><b>") + escapeHTML(title()) + QStringLiteral("</b></div>");
    for (QStringView line : lines(text, true)) {
        const QStringView content = trimmedOfSpacesAndTabs(line);
        if (content.isEmpty()) {
            // An empty div would collapse, so the break keeps the blank line visible.
            body += QStringLiteral("<div><br></div>");
        } else {
            body += QStringLiteral("<div>") + escapeHTML(content) + QStringLiteral("</div>");
        }
    }
    return body;
}

QString VoiceNote::notesScript() const {
    return QStringLiteral("tell application id \"com.apple.Notes\"\n"
                          "    make new note with properties {body:") +
           appleScriptString(notesBody()) + QStringLiteral("}\nend tell");
}

VoiceNote::Reminder VoiceNote::reminder(const QuickReminderParser& parser) const {
    QString joined;
    for (QStringView line : lines(text, false)) {
        if (!joined.isEmpty()) {
            joined += u' ';
        }
        joined += line;
    }
    const QString line =
        text::trimmedWhere(joined, [](char32_t c) {
            return c == U'.' || c == U'!' || c == U'?' || c == U'\u3002' || c == U' ';
        }).toString();
    Reminder result;
    // The parser works in seconds since 2001 and the note in seconds since 1970, hence a
    // conversion each way; leaving one out would shift the due time by 31 years.
    if (const std::optional<ParsedReminder> parsed = parser.parse(line, secondsSinceReferenceDate(date))) {
        result.title = parsed->title;
        if (parsed->due) {
            result.due = secondsSince1970(*parsed->due);
        }
    } else {
        result.title = line;
    }
    if (result.title.size() > kReminderTitleLength && text::graphemeCount(result.title) > kReminderTitleLength) {
        result.title = text::graphemePrefix(result.title, kReminderTitleLength) + kEllipsis;
    }
    // Compared after shortening, so the full text survives a cut title.
    if (result.title != text) {
        result.notes = text;
    }
    return result;
}

QString VoiceNote::escapeHTML(QStringView text) {
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the source, so the "&" of an added entity is not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': escaped += QStringLiteral("&amp;"); break;
        case u'<': escaped += QStringLiteral("&lt;"); break;
        case u'>': escaped += QStringLiteral("&gt;"); break;
        case u'"': escaped += QStringLiteral("&quot;"); break;
        case u'\'': escaped += QStringLiteral("&#39;"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString VoiceNote::appleScriptString(QStringView text) {
    QString literal(u'"');
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        const char32_t c = text::nextCodePoint(text, index);
        // Must precede the isControl test, which would drop these characters and run words
        // together.
        if (c == U'\t' || c == U'\n' || c == U'\r') {
            literal += u' ';
        } else if (c == U'"') {
            literal += QStringLiteral("\\\"");
        } else if (c == U'\\') {
            literal += QStringLiteral("\\\\");
        } else if (!text::isControl(c)) {
            // nextCodePoint has moved index past the character, so the slice copies both halves of
            // a surrogate pair.
            literal += text.sliced(start, index - start);
        }
    }
    literal += u'"';
    return literal;
}

}  // namespace orbly
