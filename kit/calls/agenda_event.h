#pragma once

#include "kit/calls/event_color.h"
#include "kit/calls/meeting_link.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace orbly {

// One calendar event as the app reads it from the calendar store.
struct AgendaEvent {
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;  // never before start
    bool isAllDay = false;
    std::optional<EventColor> color;
    QString calendarTitle;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<QUrl> url;

    // Raises an end that lies before the start to the start.
    AgendaEvent(QString id, QString title, QDateTime start, QDateTime end, bool isAllDay,
                std::optional<EventColor> color, QString calendarTitle, std::optional<QString> location,
                std::optional<QString> notes, std::optional<QUrl> url);

    // The join link in the URL field, else the location, else the notes; found anew on
    // every call.
    std::optional<MeetingLink> meetingLink() const;
    // start ≤ date < end.
    bool isOngoing(const QDateTime& date) const;

    bool operator==(const AgendaEvent&) const = default;
};

}  // namespace orbly
