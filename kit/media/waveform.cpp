/*
 * Computes the glyph's bar levels as fractions and scales them to points. animatedLevels keeps no
 * state between calls: the same arguments give the same wave, so a frame depends only on its seed
 * and time. levels reuses it with both fixed to get a still picture.
 */
#include "kit/media/waveform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbly::Waveform {

namespace {

std::uint64_t splitMix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::vector<double> levels(int count, bool playing) {
    if (playing) {
        return animatedLevels(count, true, 0x9E3779B9ull, 1.234);
    }
    // A negative count must become 0 before the cast, or it would turn into a huge size.
    return std::vector<double>(static_cast<std::size_t>(std::max(count, 0)), restingLevel);
}

std::vector<double> animatedLevels(int count, bool playing, std::uint64_t seed, double time) {
    if (count <= 0) {
        return {};
    }
    if (!playing || !std::isfinite(time)) {
        return std::vector<double>(static_cast<std::size_t>(count), restingLevel);
    }
    constexpr double twoPi = 2 * std::numbers::pi;
    const double span = 1.0 - restingLevel;
    std::vector<double> result;
    result.reserve(static_cast<std::size_t>(count));
    std::uint64_t state = seed;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t z = splitMix(state);
        // Each wave parameter uses its own bits of z. The first frequency runs from 1.7 to 4.0,
        // the second from 3.1 to 6.8.
        const double frequency1 = static_cast<double>(z & 0xFF) / 255 * 2.3 + 1.7;
        const double phase1 = static_cast<double>((z >> 16) & 0xFFFF) / 65535 * twoPi;
        const double frequency2 = static_cast<double>((z >> 8) & 0xFF) / 255 * 3.7 + 3.1;
        const double phase2 = static_cast<double>((z >> 32) & 0xFFFF) / 65535 * twoPi;
        const double s1 = std::sin(frequency1 * time + phase1);
        const double s2 = std::sin(frequency2 * time + phase2);
        // The middle of five bars weighs 1, the outer ones 1 - 0.6 × 2 / 5 = 0.76.
        const double centreWeight =
            1 - 0.6 * std::abs(i - (count - 1) / 2.0) / std::max(count, 2);
        // The sine weights add up to 1, so the mix maps onto 0...1 and the level stays between
        // restingLevel and 1.
        result.push_back(((0.55 * s1 + 0.45 * s2 + 1) / 2) * span * centreWeight + restingLevel);
        state += 0x9E3779B97F4A7C15ull;
    }
    return result;
}

QVariantList barHeights(const std::vector<double>& levels, double barWidth, double height) {
    QVariantList heights;
    for (double level : levels) {
        const double h = height * (std::isfinite(level) ? level : 0.0);
        heights.append(std::max(barWidth, h));
    }
    return heights;
}

}  // namespace orbly::Waveform
