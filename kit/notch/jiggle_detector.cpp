#include "kit/notch/jiggle_detector.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

double atLeast(double value, double minimum) {
    return std::isnan(value) || value < minimum ? minimum : value;
}

// The fixed pause between two jiggles, so one long shake does not fire repeatedly.
constexpr double kPauseBetweenJiggles = 1.0;
// Movements this small are hand jitter.
constexpr double kJitter = 0.5;

}  // namespace

JiggleDetector::JiggleDetector(int reversals, double minLeg, double window)
    : reversals(std::max(reversals, 2)), minLeg(atLeast(minLeg, 1.0)), window(atLeast(window, 0.1)) {}

bool JiggleDetector::feed(double x, double t) {
    if (!std::isfinite(x)) {
        return false;
    }
    if (!anchorX) {
        anchorX = x;
        legStartX = x;
        return false;
    }
    const double previous = *anchorX;
    anchorX = x;
    const double delta = x - previous;
    if (std::abs(delta) <= kJitter) {
        return false;
    }
    const int step = delta > 0 ? 1 : -1;
    if (direction == 0) {
        direction = step;
        legStartX = previous;
        return false;
    }
    if (step != direction) {
        // A reversal at `previous`; a short leg turns without counting.
        if (std::abs(previous - legStartX) >= minLeg) {
            turnTimes.push_back(t);
        }
        direction = step;
        legStartX = previous;
    }
    std::erase_if(turnTimes, [&](double time) { return t - time > window; });
    if (std::ssize(turnTimes) >= reversals && t - lastTrigger > kPauseBetweenJiggles) {
        lastTrigger = t;
        turnTimes.clear();
        return true;
    }
    return false;
}

void JiggleDetector::reset() {
    anchorX.reset();
    direction = 0;
    legStartX = 0;
    turnTimes.clear();
}

}  // namespace orbly
