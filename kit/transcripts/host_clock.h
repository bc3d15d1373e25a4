#pragma once

#include <cstdint>

namespace orbly {

// Host clock ticks (the monotonic clock the audio buffers are stamped with) to seconds.
// On Linux the ticks are CLOCK_MONOTONIC nanoseconds with the timebase 1/1.
namespace HostClock {

struct Timebase {
    std::uint32_t numerator = 1;
    std::uint32_t denominator = 1;
};

// ticks × numerator ÷ denominator ÷ 1e9, in double; 0 with a denominator of 0.
double seconds(std::uint64_t ticks, Timebase timebase);

// Seconds from the reference to the host time; negative when the host time is earlier.
double interval(std::uint64_t hostTime, std::uint64_t referenceHostTime, Timebase timebase);

}  // namespace HostClock

}  // namespace orbly
