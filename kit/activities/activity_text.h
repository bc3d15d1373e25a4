#pragma once

#include "kit/activities/live_activity.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace orbly {

// The short texts of the ears and peeks. The time is always passed in; payload times
// held as doubles (`endsAt`, `startedAt`) are compared with `now` in seconds since
// 2001-01-01 00:00:00 UTC. An empty text means nothing is shown.
//
// Numbers outside the domain of the texts never reach an integer unchecked: a NaN or
// infinite number of seconds counts as 0, a finite one beyond the 64-bit range stands
// at its limit, and a non-finite level or fraction shows as 0 %.
namespace ActivityText {

// Remaining time rounded up: "0:07" below a minute, else "12m", "1h 30m", "2h".
QString countdown(double seconds);
// Seconds until the countdown of a falling remaining time changes; at least 0.05.
double refreshDelay(double seconds);
// Elapsed time rounded down: "1:01", "1:02:05".
QString elapsedClock(double seconds);
// The value held to 0...100, then "%".
QString percent(std::int64_t value);
// "in 5 min" more than 30 s before the start, "Now" until the end, "ended" after it.
QString meetingDetail(const QDateTime& start, const QDateTime& end, const QDateTime& now);
// The value an ear shows for the activity.
QString earValue(const LiveActivity& activity, const QDateTime& now);
// The line under a peek's title.
QString peekDetail(const LiveActivity& activity);

// `now` in seconds since 2001-01-01 00:00:00 UTC, the clock of the payloads' `…At`.
double referenceSeconds(const QDateTime& now);

}  // namespace ActivityText

}  // namespace orbly
