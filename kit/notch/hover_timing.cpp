/*
 * Sanitises the hover delays so that deadlines computed from them are usable.
 */
#include "kit/notch/hover_timing.h"

#include <cmath>

namespace orbly {

double HoverTiming::clampedHoverDelay(double seconds) {
    if (!std::isfinite(seconds)) {
        return 0.15;
    }
    if (seconds <= hoverDelayRange.first) {
        return hoverDelayRange.first;
    }
    return seconds > hoverDelayRange.second ? hoverDelayRange.second : seconds;
}

// An infinite collapse delay is kept on purpose of the check: the resulting deadline is infinite
// too, so no finite uptime reaches it and the collapse stays pending.
HoverTiming::HoverTiming(double hoverDelay, double collapseDelay, bool hoverOpens, double earPeekDelay)
    : hoverDelay_(clampedHoverDelay(hoverDelay)),
      collapseDelay_(std::isnan(collapseDelay) || collapseDelay < 0 ? 0.0 : collapseDelay),
      hoverOpens_(hoverOpens),
      earPeekDelay_(!std::isfinite(earPeekDelay) ? 0.08 : (earPeekDelay < 0 ? 0.0 : earPeekDelay)) {}

}  // namespace orbly
