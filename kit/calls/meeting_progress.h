#pragma once

#include "kit/calls/agenda_event.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orbly {

// Status, duration and progress of a running or coming meeting.
namespace MeetingProgress {

// How close to its end a running meeting counts as ending soon.
inline constexpr double endingSoonWindow = 300;

// "Now · 30 min left" while it runs, "Starting now" less than a minute ahead, "in 12 h"
// up to twelve hours ahead; nothing for all-day and ended events and further ahead.
std::optional<QString> statusText(const AgendaEvent& event, const QDateTime& now);
// Whole minutes rounded up, at least one: "1 min", "45 min", "2 h", "1 h 5 min".
QString durationText(double seconds);
// (now − start) / (end − start) held to 0…1; 0 when the meeting has no length.
double fraction(const QDateTime& start, const QDateTime& end, const QDateTime& now);
// start ≤ now < end.
bool isLive(const QDateTime& start, const QDateTime& end, const QDateTime& now);
// Live and at most `endingSoonWindow` seconds from the end.
bool isEndingSoon(const QDateTime& start, const QDateTime& end, const QDateTime& now);
// "12m left", with the ears' short countdown.
QString leftText(const QDateTime& end, const QDateTime& now);

}  // namespace MeetingProgress

}  // namespace orbly
