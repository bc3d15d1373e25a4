#pragma once

#include <cstdint>

namespace orbly {

// The Timers jar's minute ruler: point deltas from scrolling or dragging become whole
// minutes from 1 to 180, fractions carry over between events, and each change reports
// the five-minute marks it crossed (for a haptic tick).
struct DurationRuler {
    static constexpr std::int64_t minMinutes = 1;
    static constexpr std::int64_t maxMinutes = 180;
    static constexpr std::int64_t majorStep = 5;

    std::int64_t minutes = 25;
    double pointsPerMinute = 1;
    double residualPoints = 0;  // points scrolled but not applied yet; under a minute's worth

    // Minutes clamped into 1…180; points per minute at least 1 (NaN gives 1).
    DurationRuler(std::int64_t minutes, double pointsPerMinute);

    double residualMinutes() const { return residualPoints / pointsPerMinute; }
    double seconds() const { return static_cast<double>(minutes) * 60; }
    static bool isMajor(std::int64_t minute);

    // Applies a point delta; the marks crossed (0 or more).
    std::int64_t scroll(double points);
    // Moves to the minutes (clamped); the marks crossed.
    std::int64_t setMinutes(std::int64_t value);
    // Multiples of 5 passed from one value to the other, the start excluded.
    static std::int64_t marksCrossed(std::int64_t from, std::int64_t to);

    bool operator==(const DurationRuler&) const = default;
};

}  // namespace orbly
