#pragma once

#include <QVariantList>

#include <cstdint>
#include <vector>

namespace orbly {

// Bar heights (1 is full height) of the little playing glyph in the ears and peeks.
namespace Waveform {

inline constexpr double restingLevel = 0.18;

// Playing: a fixed pattern; otherwise every bar at rest. Empty for a count below 1.
std::vector<double> levels(int count, bool playing);

// Two sine waves per bar, their frequencies and phases drawn from the seed, bars in the
// middle taller. Bars at rest when not playing or when the time is not finite.
std::vector<double> animatedLevels(int count, bool playing, std::uint64_t seed, double time);

// Bar heights of a wave in points: max(barWidth, height × level) each, a level that is not
// finite counting as 0.
QVariantList barHeights(const std::vector<double>& levels, double barWidth, double height);

}  // namespace Waveform

}  // namespace orbly
