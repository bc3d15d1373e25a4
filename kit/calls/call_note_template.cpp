/*
 * Produces the starting text of a call note and later adds captured lines to it. A template's body
 * holds localised section headings and placeholders in braces, which a context fills with the
 * title, start and app name of a call. A capture is a bullet with a wall time, placed in the
 * section whose heading has the given text, or at the end of the body when there is none. Both
 * take their times from one formatter that converts to the wanted zone first. Templates are stored
 * as JSON under ids that do not depend on the language.
 */
#include "kit/calls/call_note_template.h"

#include "kit/calls/call_note_markdown.h"
#include "kit/calls/markdown_lines.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <utility>

namespace orbly {

namespace CallNoteText {

// The English words serve as lookup keys, so rewording one in a function below also changes which
// entry is looked up.
QString localized(const QString& key) {
    return L10n::string(QStringLiteral("CallNotes"), key);
}
QString call() {
    return localized(QStringLiteral("Call"));
}
QString agenda() {
    return localized(QStringLiteral("Agenda"));
}
QString notes() {
    return localized(QStringLiteral("Notes"));
}
QString actionItems() {
    return localized(QStringLiteral("Action items"));
}
QString questions() {
    return localized(QStringLiteral("Questions"));
}
QString followUps() {
    return localized(QStringLiteral("Follow-ups"));
}
QString goals() {
    return localized(QStringLiteral("Goals"));
}
QString wins() {
    return localized(QStringLiteral("Wins"));
}
QString blockers() {
    return localized(QStringLiteral("Blockers"));
}

}  // namespace CallNoteText

namespace {

QString builtIn(std::initializer_list<QString> sections) {
    // "{app}" follows "{time}" without a separator because render() supplies one together with the
    // app name.
    QString body = QStringLiteral("# {title}\n{date} \u00b7 {time}{app}\n");
    const QString actionItems = CallNoteText::actionItems();
    for (const QString& heading : sections) {
        body += QStringLiteral("\n## ") + heading + u'\n';
        // The choice compares localised texts, so both sides must come from the same lookup.
        // Action items start with an empty task box, other sections with an empty bullet that
        // insert() can later fill.
        body += heading == actionItems ? QStringLiteral("- [ ] \n") : QStringLiteral("- \n");
    }
    return body;
}

QString meetingBody() {
    return builtIn({CallNoteText::agenda(), CallNoteText::notes(), CallNoteText::actionItems(),
                    CallNoteText::questions(), CallNoteText::followUps()});
}

// The wall time of `date` in the zone, formatted from a date skeleton.
QString formatted(const QDateTime& date, const QLocale& locale, const QTimeZone& timeZone, QStringView skeleton) {
    // With an invalid zone, the date is shown in the zone it already carries.
    const QDateTime local = timeZone.isValid() ? date.toTimeZone(timeZone) : date;
    return IcuFormat::formatWallTime(local.date(), local.time(), locale, skeleton);
}

}  // namespace

// The returned id can differ from the kind asked for: a custom template with blank text comes back
// as a meeting template.
CallNoteTemplate CallNoteTemplate::make(Kind kind, const QString& customText) {
    switch (kind) {
    case Kind::meeting:
        return {Kind::meeting, meetingBody()};
    case Kind::oneOnOne:
        return {Kind::oneOnOne, builtIn({CallNoteText::wins(), CallNoteText::blockers(), CallNoteText::notes(),
                                         CallNoteText::actionItems()})};
    case Kind::standup:
        return {Kind::standup, builtIn({CallNoteText::goals(), CallNoteText::blockers(), CallNoteText::notes()})};
    case Kind::blank:
        return {Kind::blank, builtIn({CallNoteText::notes()})};
    case Kind::custom:
        if (text::trimmed(customText).isEmpty()) {
            return {Kind::meeting, meetingBody()};
        }
        // The text is trimmed only for the test above and is stored as given.
        return {Kind::custom, customText};
    }
    // Reached only by a value outside the enumeration.
    return {Kind::meeting, meetingBody()};
}

nlohmann::json CallNoteTemplate::encode() const {
    return nlohmann::json{{"id", toString(id).toStdString()}, {"body", body.toStdString()}};
}

std::expected<CallNoteTemplate, CallCodingError> CallNoteTemplate::decode(const nlohmann::json& object) {
    auto idText = CallCoding::decodeString(object, "id");
    if (!idText) {
        return std::unexpected(idText.error());
    }
    // An unknown id is an error on "id" and does not fall back to a meeting, unlike a blank custom
    // text in make(). The body is not examined beyond being read as a string.
    const auto kind = callNoteTemplateKindFromString(*idText);
    if (!kind) {
        return std::unexpected(CallCodingError{CallCodingError::Kind::invalidValue, "id"});
    }
    auto body = CallCoding::decodeString(object, "body");
    if (!body) {
        return std::unexpected(body.error());
    }
    return CallNoteTemplate{*kind, std::move(*body)};
}

// These strings are what encode() stores, so renaming one would make stored templates fail to
// decode. The localised names for display come from title().
QString toString(CallNoteTemplate::Kind kind) {
    switch (kind) {
    case CallNoteTemplate::Kind::meeting:
        return QStringLiteral("meeting");
    case CallNoteTemplate::Kind::oneOnOne:
        return QStringLiteral("oneOnOne");
    case CallNoteTemplate::Kind::standup:
        return QStringLiteral("standup");
    case CallNoteTemplate::Kind::blank:
        return QStringLiteral("blank");
    case CallNoteTemplate::Kind::custom:
        return QStringLiteral("custom");
    }
    return {};
}

std::optional<CallNoteTemplate::Kind> callNoteTemplateKindFromString(QStringView text) {
    // Reuses toString(), so the two directions cannot drift apart. A kind absent from this list
    // could be encoded but not decoded. The match is case-sensitive.
    for (const auto kind : allCallNoteTemplateKinds) {
        if (text == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString title(CallNoteTemplate::Kind kind) {
    switch (kind) {
    case CallNoteTemplate::Kind::meeting:
        return CallNoteText::localized(QStringLiteral("Meeting"));
    case CallNoteTemplate::Kind::oneOnOne:
        return CallNoteText::localized(QStringLiteral("1:1"));
    case CallNoteTemplate::Kind::standup:
        return CallNoteText::localized(QStringLiteral("Stand-up"));
    case CallNoteTemplate::Kind::blank:
        return CallNoteText::localized(QStringLiteral("Blank"));
    case CallNoteTemplate::Kind::custom:
        return CallNoteText::localized(QStringLiteral("Custom"));
    }
    return {};
}

// Parameters and members share their names; inside the parentheses of an initialiser the name
// means the parameter, so each is moved into its member.
CallTemplateContext::CallTemplateContext(QString title, QDateTime start, std::optional<QString> appName,
                                         QLocale locale, QTimeZone timeZone)
    : title(std::move(title)),
      start(std::move(start)),
      appName(std::move(appName)),
      locale(std::move(locale)),
      timeZone(std::move(timeZone)) {}

// With a calendar event, its scheduled start is used and the app name is passed on. Without one,
// the call's own start is used and the app name is left out, so "{app}" renders as nothing.
CallTemplateContext::CallTemplateContext(const CallContext& call, QLocale locale, QTimeZone timeZone)
    : title(call.displayTitle()),
      start(call.calendarEvent ? call.calendarEvent->start : call.startedAt),
      appName(call.calendarEvent ? call.appName : std::nullopt),
      locale(std::move(locale)),
      timeZone(std::move(timeZone)) {}

QString CallTemplateContext::render(const CallNoteTemplate& noteTemplate) const {
    QString text = noteTemplate.body;
    text.replace(QStringLiteral("{title}"), title);
    // The ICU skeleton names only the fields wanted; the locale decides their order and
    // separators. The "j" in the next one stands for the locale's preferred hour, in 12- or
    // 24-hour form.
    text.replace(QStringLiteral("{date}"), formatted(start, locale, timeZone, u"EEEdMMM"));
    text.replace(QStringLiteral("{time}"), formatted(start, locale, timeZone, u"jmm"));
    text.replace(QStringLiteral("{app}"), appName ? QStringLiteral(" \u00b7 ") + *appName : QString());
    return text;
}

namespace CallNoteCapture {

QString line(const QDateTime& date, const QString& text, const QLocale& locale, const QTimeZone& timeZone) {
    QString time = formatted(date, locale, timeZone, u"jmm");
    // Some locales put a narrow no-break space before AM or PM; it becomes a plain space, as in
    // "2:05 PM".
    time.replace(QChar(0x202F), QLatin1Char(' '));
    // The form matches what CallNoteMarkdown::spans() marks as a timestamp: a list marker, then 3
    // to 9 characters with a colon in brackets, the first of them numeric.
    return QStringLiteral("- [") + time + QStringLiteral("] ") + text;
}

// The second value returned is the offset just behind the inserted capture in the new body.
Insertion insert(const QString& captureLine, const QString& body, const QString& heading) {
    using MarkdownLines::trimmedHorizontally;
    using MarkdownLines::trimmedOfLineBreaks;
    const QList<MarkdownLines::Line> lines = MarkdownLines::lines(body);
    auto text = [&](const MarkdownLines::Line& line) { return QStringView(body).sliced(line.start, line.length()); };
    auto isHeading = [&](const MarkdownLines::Line& line) {
        return CallNoteMarkdown::headingLevel(trimmedOfLineBreaks(text(line))).has_value();
    };

    qsizetype found = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto title = CallNoteMarkdown::headingTitle(trimmedOfLineBreaks(text(lines[i])));
        // The first match wins, whatever its level, so "# Notes" and "## Notes" are alike. The
        // text must be equal, including case.
        if (title && *title == heading) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        QString result = body;
        // Trailing line feeds go first, so "A\n\n" becomes "A\n" followed by the capture, and an
        // empty body becomes the capture alone.
        while (result.endsWith(u'\n')) {
            result.chop(1);
        }
        result = result.isEmpty() ? captureLine : result + u'\n' + captureLine;
        return {result, result.size()};
    }

    // The anchor is the section's last line with content, or the heading itself if there is none.
    // Blank lines do not move it, so the gap before the next section stays below the capture. A
    // heading of any level ends the section.
    qsizetype anchor = found;
    for (qsizetype i = found + 1; i < lines.size() && !isHeading(lines[i]); ++i) {
        if (!trimmedHorizontally(trimmedOfLineBreaks(text(lines[i]))).isEmpty()) {
            anchor = i;
        }
    }
    const MarkdownLines::Line& line = lines[anchor];
    QString result = body;
    // A template's "- " is "-" once trimmed. An empty task box is not, so it stays and the capture
    // goes below it.
    if (anchor != found && trimmedHorizontally(trimmedOfLineBreaks(text(line))) == u"-") {
        // The section's empty bullet becomes the capture; its line break stays.
        const qsizetype length = trimmedOfLineBreaks(text(line)).size();
        result.replace(line.start, length, captureLine);
        return {result, line.start + captureLine.size()};
    }
    // Only the last line of the text can lack a line break, so the capture brings one in front of
    // it. That character is the 1 in the offset: an end of 20 and a capture of 10 give 31.
    if (line.terminatorLength == 0) {
        result.insert(line.end, u'\n' + captureLine);
        return {result, line.end + 1 + captureLine.size()};
    }
    // After the anchor's line break, ended by the same break, so a text with CR LF (or
    // another break) never has the capture joined to the line that follows.
    const QStringView terminator = QStringView(body).sliced(line.end - line.terminatorLength, line.terminatorLength);
    result.insert(line.end, captureLine + terminator.toString());
    // The line break added behind the capture is not counted, so the offset stays on the capture's
    // own line.
    return {result, line.end + captureLine.size()};
}

}  // namespace CallNoteCapture

}  // namespace orbly
