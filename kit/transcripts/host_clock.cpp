/*
 * Converts host clock ticks to seconds, and the gap between two stamps to signed seconds.
 */
#include "kit/transcripts/host_clock.h"

namespace orbly::HostClock {

double seconds(std::uint64_t ticks, Timebase timebase) {
    if (timebase.denominator == 0) {
        return 0;
    }
    return static_cast<double>(ticks) * static_cast<double>(timebase.numerator) /
           static_cast<double>(timebase.denominator) / 1'000'000'000.0;
}

double interval(std::uint64_t hostTime, std::uint64_t referenceHostTime, Timebase timebase) {
    // Unsigned differences only, so no tick count overflows.
    if (hostTime >= referenceHostTime) {
        return seconds(hostTime - referenceHostTime, timebase);
    }
    // With timebase 1/1, host time 1e9 and reference 3e9 give -2.0; subtracting directly would
    // wrap to a huge positive count.
    return -seconds(referenceHostTime - hostTime, timebase);
}

}  // namespace orbly::HostClock
