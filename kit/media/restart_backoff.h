#pragma once

#include <optional>

namespace orbly {

// Whether, and after how long, a helper that ended is started again. Times are seconds on
// the caller's clock.
struct RestartBackoff {
    double base;
    double maximum;
    // A run at least this long counts as stable and starts the count afresh.
    double stableAfter;
    int maxFailures;
    int failures = 0;
    std::optional<double> startedAt;

    RestartBackoff(double base, double maximum, double stableAfter, int maxFailures)
        : base(base), maximum(maximum), stableAfter(stableAfter), maxFailures(maxFailures) {}

    void markStarted(double now) { startedAt = now; }

    // Called when a run has ended: base × 2^(failures − 1) up to the maximum, or none to
    // give up after more than maxFailures short runs in a row.
    std::optional<double> nextDelay(double now);

    void reset() {
        failures = 0;
        startedAt.reset();
    }

    bool exhausted() const { return failures > maxFailures; }

    bool operator==(const RestartBackoff&) const = default;
};

}  // namespace orbly
