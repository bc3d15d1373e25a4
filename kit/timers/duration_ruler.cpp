#include "kit/timers/duration_ruler.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// Floor division by 5 in 128 bits, so that a − 1 never overflows.
__int128 floorFifth(__int128 value) {
    __int128 quotient = value / DurationRuler::majorStep;
    if (value % DurationRuler::majorStep != 0 && value < 0) {
        --quotient;
    }
    return quotient;
}

}  // namespace

DurationRuler::DurationRuler(std::int64_t minutes, double pointsPerMinute)
    : minutes(std::clamp(minutes, minMinutes, maxMinutes)),
      pointsPerMinute(pointsPerMinute >= 1 ? pointsPerMinute : 1) {}

bool DurationRuler::isMajor(std::int64_t minute) {
    return minute % majorStep == 0;
}

std::int64_t DurationRuler::marksCrossed(std::int64_t from, std::int64_t to) {
    if (from == to) {
        return 0;
    }
    const __int128 a = from;
    const __int128 b = to;
    const __int128 marks = a < b ? floorFifth(b) - floorFifth(a) : floorFifth(a - 1) - floorFifth(b - 1);
    return static_cast<std::int64_t>(marks);  // at most 2^64 / 5 apart: always fits
}

std::int64_t DurationRuler::setMinutes(std::int64_t value) {
    const std::int64_t clamped = std::clamp(value, minMinutes, maxMinutes);
    if (clamped == minutes) {
        return 0;
    }
    const std::int64_t marks = marksCrossed(minutes, clamped);
    minutes = clamped;
    return marks;
}

std::int64_t DurationRuler::scroll(double points) {
    if (!std::isfinite(points)) {
        return 0;
    }
    // The carry is kept in points: summing fractions of a minute (8/6 three times) falls
    // just short of a whole minute and truncation would lose it.
    residualPoints += points;
    const double whole = std::trunc(residualPoints / pointsPerMinute);
    if (whole == 0) {
        return 0;
    }
    residualPoints -= whole * pointsPerMinute;
    if (!std::isfinite(residualPoints)) {
        residualPoints = 0;
    }
    // Any step beyond the ruler's length lands on an end: reduce it before adding.
    const auto step = static_cast<std::int64_t>(std::clamp(whole, -2.0 * maxMinutes, 2.0 * maxMinutes));
    const std::int64_t marks = setMinutes(minutes + step);
    if (minutes == minMinutes || minutes == maxMinutes) {
        residualPoints = 0;
    }
    return marks;
}

}  // namespace orbly
