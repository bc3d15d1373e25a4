#pragma once

#include <utility>

namespace orbly {

// The delays of the hover state machine, sanitised once on construction so the machine
// never sees a negative or non-finite delay where one would break its deadlines.
class HoverTiming {
public:
    // The permitted hover delay, in seconds, both ends included.
    static constexpr std::pair<double, double> hoverDelayRange{0.0, 1.5};

    // A hover delay held to hoverDelayRange; a non-finite one becomes 0.15 s.
    static double clampedHoverDelay(double seconds);

    // hoverDelay as clampedHoverDelay; collapseDelay below 0 or NaN becomes 0 (positive
    // infinity stays); earPeekDelay non-finite becomes 0.08, below 0 becomes 0.
    HoverTiming(double hoverDelay, double collapseDelay, bool hoverOpens, double earPeekDelay);

    double hoverDelay() const { return hoverDelay_; }
    double collapseDelay() const { return collapseDelay_; }
    bool hoverOpens() const { return hoverOpens_; }
    double earPeekDelay() const { return earPeekDelay_; }

    bool operator==(const HoverTiming&) const = default;

private:
    double hoverDelay_;
    double collapseDelay_;
    bool hoverOpens_;
    double earPeekDelay_;
};

}  // namespace orbly
