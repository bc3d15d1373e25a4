#pragma once

#include "kit/media/rgb_color.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace orbly {

// Artwork bytes made ready to show: a thumbnail whose longer side is at most 256 pixels
// (orientation applied, shown at device pixel ratio 2) and an accent tint from a 24 × 24
// sample of it. Pure; safe on any thread.
struct NowPlayingArtwork {
    static constexpr int maxPixelSize = 256;
    static constexpr int sampleSize = 24;

    std::optional<QImage> image;
    std::optional<RGBColor> tint;

    // Nothing for bytes that do not decode.
    static NowPlayingArtwork decode(const QByteArray& bytes);
};

}  // namespace orbly
