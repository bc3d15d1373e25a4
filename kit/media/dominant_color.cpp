/*
 * Finds the heaviest colour bucket of an RGBA bitmap and turns a colour into a tint for a black
 * background. The sizes are checked before the first pixel is read; then one pass adds each
 * counted pixel's weight and weighted channels to its bucket, and the winner's sums divided by its
 * weight give the mean. No state is kept between calls, and an empty result can go straight into
 * the tint step, which answers with the fallback.
 */
#include "kit/media/dominant_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace orbly::DominantColor {

std::optional<RGBColor> dominant(QByteArrayView bytes, std::int64_t width, std::int64_t height,
                                 std::optional<std::int64_t> rowLength) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    std::int64_t pixelBytes = 0;
    if (__builtin_mul_overflow(width, std::int64_t{4}, &pixelBytes)) {
        return std::nullopt;
    }
    const std::int64_t stride = rowLength.value_or(pixelBytes);
    if (stride < pixelBytes) {
        return std::nullopt;
    }
    std::int64_t needed = 0;
    // The last row needs only its pixels, not a full stride: 2 × 2 pixels with a stride of 12 need
    // 12 + 8 = 20 bytes.
    if (__builtin_mul_overflow(stride, height - 1, &needed) || __builtin_add_overflow(needed, pixelBytes, &needed) ||
        static_cast<std::int64_t>(bytes.size()) < needed) {
        return std::nullopt;
    }

    constexpr int kBuckets = 4096;
    std::vector<double> weight(kBuckets, 0.0);
    std::vector<double> redSum(kBuckets, 0.0);
    std::vector<double> greenSum(kBuckets, 0.0);
    std::vector<double> blueSum(kBuckets, 0.0);
    bool counted = false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::int64_t row = 0; row < height; ++row) {
        for (std::int64_t column = 0; column < width; ++column) {
            const unsigned char* pixel = data + row * stride + 4 * column;
            const int alpha = pixel[3];
            if (alpha < 128) {
                continue;
            }
            const double a = alpha / 255.0;
            // Undoes the premultiplied alpha: a stored 100 at alpha 200 gives 0.5. The cap at 1
            // keeps the bucket index in range when a channel exceeds its alpha.
            const double r = std::min(pixel[0] / 255.0 / a, 1.0);
            const double g = std::min(pixel[1] / 255.0 / a, 1.0);
            const double b = std::min(pixel[2] / 255.0 / a, 1.0);
            const double maximum = std::max({r, g, b});
            const double minimum = std::min({r, g, b});
            // Pure red weighs 3.15 and a mid grey 0.15, so it takes 21 grey pixels to match a red
            // one.
            double w = (maximum - minimum) * 3 + 0.15;
            const double lightness = (maximum + minimum) / 2;
            if (lightness < 0.07 || lightness > 0.96) {
                w *= 0.1;
            }
            // With 15.999 a full channel stays at 15, so white lands in 3840 + 240 + 15 = 4095,
            // the last bucket.
            const int bucket = static_cast<int>(r * 15.999) * 256 + static_cast<int>(g * 15.999) * 16 +
                               static_cast<int>(b * 15.999);
            weight[bucket] += w;
            redSum[bucket] += r * w;
            greenSum[bucket] += g * w;
            blueSum[bucket] += b * w;
            counted = true;
        }
    }
    if (!counted) {
        return std::nullopt;
    }
    int best = 0;
    for (int bucket = 1; bucket < kBuckets; ++bucket) {
        if (weight[bucket] > weight[best]) {
            best = bucket;
        }
    }
    if (!(weight[best] > 0)) {
        return std::nullopt;
    }
    return RGBColor(redSum[best] / weight[best], greenSum[best] / weight[best], blueSum[best] / weight[best]);
}

RGBColor tint(const std::optional<RGBColor>& color) {
    if (!color) {
        return fallback;
    }
    const RGBColor::HSL hsl = color->hsl();
    if (hsl.saturation < 0.14 || hsl.lightness < 0.04) {
        return fallback;
    }
    const double saturation = std::clamp(hsl.saturation, 0.45, 0.85);
    double lightness = std::clamp(hsl.lightness, 0.55, 0.70);
    RGBColor candidate = RGBColor::fromHSL(hsl.hue, saturation, lightness);
    // The lightness bound ends the loop even when the contrast is not reached; the last step may
    // pass it, to just under 0.88.
    while (candidate.contrastOnBlack() < 6.5 && lightness < 0.85) {
        lightness += 0.03;
        candidate = RGBColor::fromHSL(hsl.hue, saturation, lightness);
    }
    return candidate;
}

}  // namespace orbly::DominantColor
