#include "kit/media/rgb_color.h"

#include <algorithm>
#include <cmath>

namespace orbly {
namespace {

constexpr double kAchromatic = 1e-9;

double clampedChannel(double value) {
    if (!std::isfinite(value) || value <= 0) {
        return 0;
    }
    return std::min(value, 1.0);
}

double hueToChannel(double p, double q, double t) {
    if (t < 0) {
        t += 1;
    }
    if (t > 1) {
        t -= 1;
    }
    if (t < 1.0 / 6.0) {
        return p + (q - p) * 6 * t;
    }
    if (t < 1.0 / 2.0) {
        return q;
    }
    if (t < 2.0 / 3.0) {
        return p + (q - p) * (2.0 / 3.0 - t) * 6;
    }
    return p;
}

}  // namespace

RGBColor::RGBColor(double red, double green, double blue)
    : red(clampedChannel(red)), green(clampedChannel(green)), blue(clampedChannel(blue)) {}

RGBColor RGBColor::fromHSL(double hue, double saturation, double lightness) {
    if (!(saturation > kAchromatic)) {
        return {lightness, lightness, lightness};
    }
    const double q = lightness < 0.5 ? lightness * (1 + saturation)
                                     : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    return {hueToChannel(p, q, hue + 1.0 / 3.0), hueToChannel(p, q, hue),
            hueToChannel(p, q, hue - 1.0 / 3.0)};
}

RGBColor::HSL RGBColor::hsl() const {
    const double largest = std::max({red, green, blue});
    const double smallest = std::min({red, green, blue});
    const double lightness = (largest + smallest) / 2;
    const double spread = largest - smallest;
    if (spread <= kAchromatic) {
        return {0, 0, lightness};
    }
    const double saturation =
        lightness > 0.5 ? spread / (2 - largest - smallest) : spread / (largest + smallest);
    double hue = 0;
    if (largest == red) {
        hue = (green - blue) / spread + (green < blue ? 6 : 0);
    } else if (largest == green) {
        hue = (blue - red) / spread + 2;
    } else {
        hue = (red - green) / spread + 4;
    }
    return {hue / 6, saturation, lightness};
}

}  // namespace orbly
