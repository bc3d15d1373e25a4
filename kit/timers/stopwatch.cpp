/*
 * Measures time across pauses without ticking: the total is the banked time plus, while a start
 * moment is present, the span from it to the caller's now, which pausing adds to the bank.
 */
#include "kit/timers/stopwatch.h"

#include <cmath>

namespace orbly {

Stopwatch::Stopwatch(double accumulated, std::optional<double> startedAt, std::vector<double> laps)
    : accumulated(accumulated > 0 ? accumulated : 0), startedAt(startedAt), laps(std::move(laps)) {}

double Stopwatch::sinceStart(double now) const {
    // Reads startedAt unchecked, so callers test it first; a now before the start adds 0 instead
    // of shrinking the total.
    const double running = now - *startedAt;
    return running > 0 ? running : 0;  // NaN counts as 0
}

double Stopwatch::elapsed(double now) const {
    return startedAt ? accumulated + sinceStart(now) : accumulated;
}

void Stopwatch::start(double now) {
    if (!startedAt) {
        startedAt = now;
    }
}

void Stopwatch::pause(double now) {
    if (startedAt) {
        // Must come before the reset, as sinceStart needs the start.
        accumulated += sinceStart(now);
        startedAt.reset();
    }
}

void Stopwatch::toggle(double now) {
    if (startedAt) {
        pause(now);
    } else {
        start(now);
    }
}

void Stopwatch::lap(double now) {
    if (startedAt) {
        laps.push_back(accumulated + sinceStart(now));
    }
}

std::vector<double> Stopwatch::lapSplits() const {
    std::vector<double> splits;
    splits.reserve(laps.size());
    // Totals of 10, 25 and 45 give splits of 10, 15 and 20.
    double previous = 0;
    for (const double total : laps) {
        splits.push_back(total - previous);
        previous = total;
    }
    return splits;
}

void Stopwatch::reset() {
    *this = Stopwatch();
}

void Stopwatch::shift(double delta) {
    if (startedAt && std::isfinite(delta)) {
        *startedAt += delta;
    }
}

}  // namespace orbly
