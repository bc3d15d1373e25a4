#pragma once

#include "kit/media/rgb_color.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace orbly {

// The dominant colour of a small artwork bitmap (8-bit RGBA, alpha premultiplied) and a
// tint of it that stays readable on the black notch.
namespace DominantColor {

// A light grey with a hint of blue, for artwork without a usable colour.
inline const RGBColor fallback{0.78, 0.80, 0.82};

// The weighted mean of the heaviest of 4096 colour buckets: saturated pixels weigh
// most, near-black and near-white ones a tenth, pixels below half opacity nothing. None
// for an empty or too-short bitmap, a row length below width × 4, sizes whose byte
// arithmetic overflows, or a bitmap without an opaque pixel.
std::optional<RGBColor> dominant(QByteArrayView bytes, std::int64_t width, std::int64_t height,
                                 std::optional<std::int64_t> rowLength = std::nullopt);

// The colour moved into a readable range of saturation and lightness, lightened until
// its contrast on black reaches 6.5; the fallback for none, greys and near-black.
RGBColor tint(const std::optional<RGBColor>& color);

}  // namespace DominantColor

}  // namespace orbly
