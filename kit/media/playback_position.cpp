/*
 * Works out where a track stands now from one earlier sample of it. The constructor cleans the
 * elapsed time and duration, so later divisions by the duration cannot meet zero. The current
 * time, progress and skips all start from uncappedElapsed, and each applies its own limit.
 */
#include "kit/media/playback_position.h"

#include "kit/foundation/c_number.h"

#include <algorithm>
#include <cmath>

namespace orbly {

PlaybackPosition::PlaybackPosition(double elapsed, std::optional<double> duration, bool isPlaying, double sampledAt)
    : elapsed(std::isfinite(elapsed) && elapsed > 0 ? elapsed : 0),
      duration(duration && std::isfinite(*duration) && *duration > 0 ? duration : std::nullopt),
      isPlaying(isPlaying),
      sampledAt(sampledAt) {}

double PlaybackPosition::uncappedElapsed(double now) const {
    if (!isPlaying) {
        return elapsed;
    }
    // A clock reading before the sample gives a negative gap, which adds nothing, so the playhead
    // never falls behind the sample.
    const double gap = now - sampledAt;
    const double value = elapsed + (std::isfinite(gap) && gap > 0 ? gap : 0);
    // A gap so large that the sum overflows stands at the largest finite time.
    return std::isfinite(value) ? value : elapsed;
}

double PlaybackPosition::currentElapsed(double now) const {
    const double value = uncappedElapsed(now);
    return duration ? std::min(value, *duration) : value;
}

std::optional<double> PlaybackPosition::progress(double now) const {
    if (!duration) {
        return std::nullopt;
    }
    return std::clamp(std::min(*duration, uncappedElapsed(now)) / *duration, 0.0, 1.0);
}

double PlaybackPosition::skipTarget(double seconds, double now) const {
    const double skip = std::isfinite(seconds) ? seconds : 0;
    const double current = uncappedElapsed(now);
    if (!duration) {
        const double target = current + skip;
        return std::isfinite(target) ? std::max(target, 0.0) : current;
    }
    const double d = *duration;
    // The position is capped before the skip is added: on a 200 s track extrapolated to 230,
    // skipping back 15 lands at 185. Skipping forward 15 from 195 gives 210, held to 199.5. A
    // track under half a second gives 0.
    return std::min(std::max(d - 0.5, 0.0), std::max(std::min(d, current) + skip, 0.0));
}

std::optional<double> PlaybackPosition::time(double fraction) const {
    if (!duration || !std::isfinite(fraction)) {
        return std::nullopt;
    }
    return std::clamp(fraction, 0.0, 1.0) * *duration;
}

QString PlaybackPosition::timeText(double seconds) {
    const std::int64_t s = std::max<std::int64_t>(saturatingInt64(std::isfinite(seconds) ? seconds : 0), 0);
    const auto two = [](std::int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (s < 3600) {
        return QStringLiteral("%1:%2").arg(s / 60).arg(two(s % 60));
    }
    // 3725 s becomes 1:02:05.
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(two(s % 3600 / 60), two(s % 60));
}

}  // namespace orbly
