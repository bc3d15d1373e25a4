#pragma once

#include "kit/calls/call_context.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <expected>
#include <optional>

namespace orbly {

// The localised words of the call notes (table "CallNotes").
namespace CallNoteText {

QString localized(const QString& key);
QString call();
QString agenda();
QString notes();
QString actionItems();
QString questions();
QString followUps();
QString goals();
QString wins();
QString blockers();

}  // namespace CallNoteText

// A new call note's text, with the placeholders "{title}", "{date}", "{time}" and "{app}".
struct CallNoteTemplate {
    enum class Kind { meeting, oneOnOne, standup, blank, custom };

    Kind id = Kind::meeting;
    QString body;

    // The built-in text of the kind; for `custom` the custom text as typed, or the meeting
    // template when it is blank.
    static CallNoteTemplate make(Kind kind, const QString& customText);

    // Keys "id" (the kind's raw string) and "body", both required.
    nlohmann::json encode() const;
    static std::expected<CallNoteTemplate, CallCodingError> decode(const nlohmann::json& object);

    bool operator==(const CallNoteTemplate&) const = default;
};

inline constexpr std::array<CallNoteTemplate::Kind, 5> allCallNoteTemplateKinds{
    CallNoteTemplate::Kind::meeting, CallNoteTemplate::Kind::oneOnOne, CallNoteTemplate::Kind::standup,
    CallNoteTemplate::Kind::blank, CallNoteTemplate::Kind::custom};

QString toString(CallNoteTemplate::Kind kind);
std::optional<CallNoteTemplate::Kind> callNoteTemplateKindFromString(QStringView text);
// "Meeting", "1:1", "Stand-up", "Blank", "Custom", localised.
QString title(CallNoteTemplate::Kind kind);

// What a template is filled with.
struct CallTemplateContext {
    QString title;
    QDateTime start;
    std::optional<QString> appName;  // shown only for calendar calls
    QLocale locale;
    QTimeZone timeZone;

    CallTemplateContext(QString title, QDateTime start, std::optional<QString> appName, QLocale locale,
                        QTimeZone timeZone);
    // The call's title; the start of its calendar event, else of the call; the app name
    // only when the call has an event.
    CallTemplateContext(const CallContext& call, QLocale locale, QTimeZone timeZone);

    // The body with "{title}", "{date}" (weekday, day, month), "{time}" (hour and minutes)
    // and "{app}" (" · " and the app name, or nothing) filled in, in that order.
    QString render(const CallNoteTemplate& noteTemplate) const;

    bool operator==(const CallTemplateContext&) const = default;
};

// Time-stamped capture lines and where they go in a note.
namespace CallNoteCapture {

// "- [2:05 PM] text": the local time with an ordinary space before the day period.
QString line(const QDateTime& date, const QString& text, const QLocale& locale, const QTimeZone& timeZone);

struct Insertion {
    QString body;
    qsizetype caret = 0;  // UTF-16 offset just after the inserted line
    bool operator==(const Insertion&) const = default;
};

// The line under the first heading of that text (any level): in place of the section's
// empty bullet, else after its last non-blank line (the heading when there is none); at
// the end after one line feed when there is no such heading.
Insertion insert(const QString& captureLine, const QString& body, const QString& heading);

}  // namespace CallNoteCapture

}  // namespace orbly
