/*
 * Steps from one text change of a countdown to the next, or from minute to minute for a plain
 * clock.
 */
#include "kit/activities/countdown_schedule.h"

#include "kit/activities/activity_text.h"

#include <cmath>

namespace orbly {

std::optional<double> CountdownSchedule::Iterator::next() {
    if (!held_) {
        return std::nullopt;
    }
    const double d = *held_;
    const double r = endsAt_ - d;
    // Once the time is up, or the remaining time is not finite, the date just held is the last
    // one.
    if (r > 0 && std::isfinite(r)) {
        held_ = d + ActivityText::refreshDelay(r);
    } else {
        held_.reset();
    }
    return d;
}

std::optional<double> CountdownSchedule::nextDate(double date) const {
    Iterator it = entries(date);
    // Drops the first entry, which is the date itself.
    it.next();
    return it.next();
}

std::optional<double> ClockCadence::nextDate(double date) const {
    if (kind == Kind::countdown) {
        return CountdownSchedule{endsAt}.nextDate(date);
    }
    if (!std::isfinite(date)) {
        // Adding 1 after the floor keeps the result later than the date even on a boundary: 120
        // gives 180, and 125 gives 180 too.
        return std::nullopt;
    }
    // Minute boundaries of the reference date fall on those of 1970 (the offset is whole minutes).
    return (std::floor(date / 60) + 1) * 60;
}

}  // namespace orbly
