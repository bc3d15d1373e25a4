#include "kit/media/restart_backoff.h"

#include <algorithm>
#include <cmath>

namespace orbly {

std::optional<double> RestartBackoff::nextDelay(double now) {
    if (startedAt && now - *startedAt >= stableAfter) {
        failures = 0;
    }
    startedAt.reset();
    if (failures <= maxFailures) {
        ++failures;  // never past maxFailures + 1, so the count cannot overflow
    }
    if (exhausted()) {
        return std::nullopt;
    }
    return std::min(base * std::exp2(failures - 1), maximum);
}

}  // namespace orbly
