// Fuzzes the duration texts: typed durations read by the timer format, and the texts made
// from a number of seconds (clock, countdown, stopwatch, labels and meeting lengths). The
// input is read as a typed duration, and its first eight bytes as a double. Besides the
// sanitizers' checks it asserts that a typed duration is whole seconds from 1 s to a day,
// that its clock text reads back to it, and that every text from seconds is non-empty.

#include "fuzz/fuzz_support.h"
#include "kit/calls/meeting_progress.h"
#include "kit/timers/timer_format.h"

#include <cmath>
#include <cstring>

namespace {

using orbly::fuzz::require;
namespace TimerFormat = orbly::TimerFormat;

constexpr const char* kTarget = "duration text fuzzer";

void checkTexts(double seconds) {
    require(!TimerFormat::countdown(seconds).isEmpty(), kTarget, "an empty countdown");
    require(!TimerFormat::stopwatch(seconds).isEmpty(), kTarget, "an empty stopwatch");
    require(!TimerFormat::label(seconds).isEmpty(), kTarget, "an empty label");
    require(!orbly::MeetingProgress::durationText(seconds).isEmpty(), kTarget, "an empty meeting length");
    const auto whole = static_cast<std::int64_t>(std::isfinite(seconds) && std::fabs(seconds) < 9e18 ? seconds : 0);
    require(!TimerFormat::clock(whole).isEmpty(), kTarget, "an empty clock");
    require(!TimerFormat::twoDigits(whole).isEmpty(), kTarget, "empty digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto seconds = TimerFormat::parseDuration(text)) {
        require(*seconds >= TimerFormat::minimumDuration && *seconds <= TimerFormat::maximumDuration &&
                    *seconds == std::round(*seconds),
                kTarget, "a typed duration out of range");
        const QString clock = TimerFormat::clock(static_cast<std::int64_t>(*seconds));
        require(TimerFormat::parseDuration(clock) == seconds, kTarget, "a clock text reads back differently");
        checkTexts(*seconds);
    }
    TimerFormat::parseUnits(text.trimmed().toLower());

    double raw = 0;
    std::memcpy(&raw, data, std::min(size, sizeof raw));
    checkTexts(raw);
    return 0;
}
