#pragma once

#include <optional>
#include <vector>

namespace orbly {

// The Timers jar's one stopwatch. Times are seconds since 2001-01-01 00:00:00 UTC.
struct Stopwatch {
    double accumulated = 0;            // banked by earlier runs, never negative
    std::optional<double> startedAt;  // present while it runs
    std::vector<double> laps;         // total elapsed time at each lap press

    Stopwatch() = default;
    // A negative or NaN accumulated time is stored as 0.
    Stopwatch(double accumulated, std::optional<double> startedAt, std::vector<double> laps);

    bool isRunning() const { return startedAt.has_value(); }
    double elapsed(double now) const;
    void start(double now);
    void pause(double now);
    void toggle(double now);
    void lap(double now);
    // Each lap's own length.
    std::vector<double> lapSplits() const;
    void reset();
    // While running, the start moves by a finite delta.
    void shift(double delta);

    bool operator==(const Stopwatch&) const = default;

private:
    double sinceStart(double now) const;
};

}  // namespace orbly
