#pragma once

#include "kit/activities/live_activity.h"

#include <QString>

#include <cstdint>

namespace orbly {

// The short texts of live activities in the ears. Times are seconds; `now` is seconds
// since 2001-01-01 00:00:00 UTC, and calendar dates in payloads are read on that scale.
namespace ActivityText {

// Remaining time rounded up: "0:07" under a minute, else "12m", "1h 30m" or "2h".
QString countdown(double seconds);
// Elapsed time rounded down: "1:01", or "1:02:05" from an hour on.
QString elapsedClock(double seconds);
// The value held to 0…100, then "%".
QString percent(std::int64_t value);
// The value an ear shows for the activity now; empty when it shows none.
QString earValue(const LiveActivity& activity, double now);

}  // namespace ActivityText

}  // namespace orbly
