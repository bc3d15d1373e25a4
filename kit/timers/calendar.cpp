/*
 * Converts between instants and wall-clock time in one zone, and does day arithmetic on the
 * wall-clock side. An instant is split into local date and time with the offset in force then; the
 * way back tries the offsets around the wanted wall time and keeps one that fits. The other
 * operations chain these two conversions and pass an empty result on. Callers see seconds since
 * 2001, while the inner steps count from 1970.
 */
#include "kit/timers/calendar.h"

#include "kit/foundation/clock.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orbly {

namespace {

// About 31,700 years either side of 2001: far beyond any real date, and small enough
// that no conversion below can overflow.
constexpr double kMaxAbsoluteTime = 1e12;
// About 27,000 years, checked before the shift so that addDays gets a bounded count.
constexpr std::int64_t kMaxDayShift = 10'000'000;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kJulianDayOf1970 = 2440588;

// Rounds down where plain division rounds toward zero. One second before 1970 gives day -1 and
// second 86399, not day 0 and a negative second.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

int offsetAt(const QTimeZone& zone, std::int64_t secondsSince1970) {
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(secondsSince1970, Qt::UTC));
}

}  // namespace

Calendar::Calendar() : timeZone_(QTimeZone::utc()) {}

// An invalid zone falls back to UTC, so the conversions have a usable zone to ask for offsets.
Calendar::Calendar(QTimeZone timeZone) : timeZone_(timeZone.isValid() ? std::move(timeZone) : QTimeZone::utc()) {}

Calendar Calendar::current() {
    return Calendar(QTimeZone::systemTimeZone());
}

std::optional<Calendar::LocalTime> Calendar::localTime(double time) const {
    if (!std::isfinite(time) || std::fabs(time) > kMaxAbsoluteTime) {
        return std::nullopt;
    }
    // Floor, not truncation, keeps the fraction from going negative: -0.25 gives whole -1 and
    // fraction 0.75.
    const double whole = std::floor(time);
    const auto unix = static_cast<std::int64_t>(whole) + static_cast<std::int64_t>(kReferenceDateOffset);
    const std::int64_t local = unix + offsetAt(timeZone_, unix);
    const std::int64_t day = floorDiv(local, kSecondsPerDay);
    const std::int64_t secondOfDay = local - day * kSecondsPerDay;
    LocalTime result;
    result.date = QDate::fromJulianDay(day + kJulianDayOf1970);
    result.hour = static_cast<int>(secondOfDay / 3600);
    result.minute = static_cast<int>(secondOfDay % 3600 / 60);
    result.second = static_cast<int>(secondOfDay % 60);
    result.fraction = time - whole;
    return result;
}

std::optional<double> Calendar::date(QDate day, int hour, int minute, int second) const {
    if (!day.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    const std::int64_t julian = day.toJulianDay();
    // Bounds the day count before it is multiplied into seconds.
    if (std::llabs(julian - kJulianDayOf1970) > static_cast<std::int64_t>(kMaxAbsoluteTime / kSecondsPerDay)) {
        return std::nullopt;
    }
    // The wall time read as if it were UTC.
    const std::int64_t wall = (julian - kJulianDayOf1970) * kSecondsPerDay + hour * 3600 + minute * 60 + second;

    // Every offset in force around that wall time; each instant wall − offset that really
    // has that offset shows the wall time.
    std::vector<int> offsets = {offsetAt(timeZone_, wall - kSecondsPerDay), offsetAt(timeZone_, wall),
                                offsetAt(timeZone_, wall + kSecondsPerDay)};
    std::optional<std::int64_t> first;
    // Tracks the earliest candidate even if none fits, as the starting point for the transition
    // search below.
    std::int64_t earliestTry = wall - offsets.front();
    for (const int offset : offsets) {
        const std::int64_t instant = wall - offset;
        earliestTry = std::min(earliestTry, instant);
        // An offset counts only if the zone really uses it at the resulting instant. When clocks
        // go back from +2 h to +1 h at 03:00, 02:30 fits both, and the smaller instant, from +2 h,
        // wins.
        if (offsetAt(timeZone_, instant) == offset && (!first || instant < *first)) {
            first = instant;
        }
    }
    if (!first) {
        // Skipped by a change of offset: the clocks jump at the next transition.
        const QTimeZone::OffsetData next =
            timeZone_.nextTransition(QDateTime::fromSecsSinceEpoch(earliestTry, Qt::UTC));
        // When clocks go from +1 h to +2 h at 02:00, 02:30 fits neither offset. The search starts
        // at 00:30 UTC and finds the jump at 01:00 UTC, which shows as 03:00. With no later
        // transition there is no answer.
        if (!next.atUtc.isValid()) {
            return std::nullopt;
        }
        const std::int64_t transition = next.atUtc.toSecsSinceEpoch();
        // A transition more than a day past the wall time cannot be the one that skipped it.
        if (transition < earliestTry || transition > wall + kSecondsPerDay) {
            return std::nullopt;
        }
        first = transition;
    }
    return static_cast<double>(*first) - kReferenceDateOffset;
}

std::optional<double> Calendar::startOfDay(double time) const {
    const auto local = localTime(time);
    if (!local) {
        return std::nullopt;
    }
    return date(local->date, 0, 0, 0);
}

std::optional<double> Calendar::addingDays(std::int64_t days, double time) const {
    const auto local = localTime(time);
    if (!local || days > kMaxDayShift || days < -kMaxDayShift) {
        return std::nullopt;
    }
    // Moves the date and keeps the clock reading, so one day can span 23 or 25 real hours when the
    // offset changes.
    const auto moved = date(local->date.addDays(days), local->hour, local->minute, local->second);
    if (!moved) {
        return std::nullopt;
    }
    // The fraction is put back here because the wall time carries whole seconds.
    return *moved + local->fraction;
}

std::optional<double> Calendar::settingTime(int hour, int minute, int second, double time) const {
    const auto local = localTime(time);
    if (!local) {
        return std::nullopt;
    }
    // The fraction of the original time is dropped, and an out-of-range hour, minute or second
    // yields nothing.
    return date(local->date, hour, minute, second);
}

std::optional<int> Calendar::weekday(double time) const {
    const auto local = localTime(time);
    if (!local) {
        return std::nullopt;
    }
    return local->date.dayOfWeek() % 7 + 1;  // Qt counts Monday 1 … Sunday 7
}

std::optional<std::int64_t> Calendar::daysBetween(double from, double to) const {
    const auto start = localTime(from);
    const auto end = localTime(to);
    if (!start || !end) {
        return std::nullopt;
    }
    // Compares dates, not elapsed time: 23:59 to 00:01 the next day is 1.
    return end->date.toJulianDay() - start->date.toJulianDay();
}

}  // namespace orbly
