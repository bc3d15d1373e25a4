#pragma once

#include <limits>
#include <optional>
#include <vector>

namespace orbly {

// Recognises a quick side-to-side shake of the pointer during a drag: enough direction
// reversals, each after a long enough leg, within a time window.
struct JiggleDetector {
    int reversals = 2;
    double minLeg = 1.0;   // points between two reversals that count
    double window = 0.1;   // seconds the counted reversals must fall within
    std::optional<double> anchorX;
    int direction = 0;     // -1, 0 (none yet) or +1
    double legStartX = 0;
    std::vector<double> turnTimes;
    double lastTrigger = -std::numeric_limits<double>::infinity();

    // Raises the values to at least 2 reversals, a 1-point leg and a 0.1 s window (NaN
    // gives those minimums).
    JiggleDetector(int reversals, double minLeg, double window);

    // True exactly when this sample completes a jiggle. Jiggles are at least 1 s apart.
    bool feed(double x, double t);
    // Forgets the movement; the time of the last jiggle stays.
    void reset();

    bool operator==(const JiggleDetector&) const = default;
};

}  // namespace orbly
