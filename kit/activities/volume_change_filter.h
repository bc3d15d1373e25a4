#pragma once

#include "kit/activities/live_activity.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orbly {

// Decides which output-volume readings deserve a volume peek. Each reading is compared
// with the one before it: the first reading, and the first after the output device
// changed, only record; a change of mute always peeks; a level change peeks from
// `epsilon` on.
struct VolumeChangeFilter {
    struct Reading {
        double level = 0;
        bool muted = false;
        bool operator==(const Reading&) const = default;
    };

    double epsilon = 0;
    std::optional<Reading> last;
    std::optional<std::uint32_t> lastDevice;

    explicit VolumeChangeFilter(double epsilon) : epsilon(epsilon) {}

    // A volume activity when the reading deserves a peek. The level is held to 0...1; a
    // NaN or infinite level counts as 0. Always records the reading.
    std::optional<LiveActivity> filter(double level, bool muted, std::uint32_t device);

    // How many of `count` bars are lit at `level`; the volume peek draws 16.
    static int filledBars(int count, double level);
    // "speaker.slash.fill" when muted or silent, else one, two or three waves.
    static QString symbolName(bool muted, double level);

    bool operator==(const VolumeChangeFilter&) const = default;
};

}  // namespace orbly
