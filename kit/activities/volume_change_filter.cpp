/*
 * Compares each volume reading with the stored previous one to decide on a peek, and maps levels
 * to bars and symbols.
 */
#include "kit/activities/volume_change_filter.h"

#include <algorithm>
#include <cmath>

namespace orbly {

std::optional<LiveActivity> VolumeChangeFilter::filter(double level, bool muted, std::uint32_t device) {
    const double clamped = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    std::optional<LiveActivity> result;
    const bool quiet = !last || !lastDevice || device != *lastDevice ||
                       (muted == last->muted && std::abs(clamped - last->level) < epsilon);
    if (!quiet) {
        result = LiveActivity(LiveActivity::Volume{clamped, muted});
    }
    // Quiet readings are stored too, so steps are not added up: with an epsilon of 0.02, going
    // from 0.50 to 0.51 to 0.52 raises no peek.
    last = Reading{clamped, muted};
    lastDevice = device;
    return result;
}

int VolumeChangeFilter::filledBars(int count, double level) {
    if (count < 1 || !std::isfinite(level)) {
        return 0;
    }
    // Rounded to the nearest bar: of 16, level 0.5 lights 8 and level 0.03 (0.48 bars) none.
    return static_cast<int>(std::round(count * std::clamp(level, 0.0, 1.0)));
}

QString VolumeChangeFilter::symbolName(bool muted, double level) {
    if (muted || level <= 0.001) {
        return QStringLiteral("speaker.slash.fill");
    }
    if (level < 0.34) {
        return QStringLiteral("speaker.wave.1.fill");
    }
    if (level < 0.67) {
        return QStringLiteral("speaker.wave.2.fill");
    }
    return QStringLiteral("speaker.wave.3.fill");
}

}  // namespace orbly
