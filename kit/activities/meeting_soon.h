#pragma once

#include "kit/activities/live_activity.h"
#include "kit/calls/agenda_event.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace orbly {

// Which calendar event is the meeting to show now. An event's window opens `lead`
// seconds before its start and stays open until its end, but at most `grace` seconds
// after its start; all-day events and events without length never take part.
struct MeetingSoon {
    double lead = 0;
    double grace = 0;

    // A negative or NaN lead or grace becomes 0.
    MeetingSoon(double lead, double grace);

    // The meeting ear's window: 600 s ahead, until 300 s after the start or, when the
    // ear is to stay, until the meeting ends.
    static MeetingSoon standard(bool untilEnd);

    // Of the events whose window holds `now`, the earliest start; at equal starts one
    // with a join link, then the order given.
    std::optional<AgendaEvent> current(const QList<AgendaEvent>& events, const QDateTime& now) const;
    // The first window start or end after `now`.
    std::optional<QDateTime> nextBoundary(const QList<AgendaEvent>& events, const QDateTime& now) const;
    // The meeting activity of the current event, with the event's own end.
    std::optional<LiveActivity> activity(const QList<AgendaEvent>& events, const QDateTime& now) const;

    bool operator==(const MeetingSoon&) const = default;
};

}  // namespace orbly
