/*
 * Converts colours between RGB and HSL and measures their brightness. Building a colour from three
 * values passes each through channel, so fromHSL needs no range checks of its own on the result.
 * Writing to the fields directly skips that step.
 */
#include "kit/media/rgb_color.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

double channel(double value) {
    // Adding 0 turns a negative zero into zero, so equal colours hash alike.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) + 0.0 : 0.0;
}

// Undoes the sRGB transfer curve, because the luminance weights apply to linear light.
double linearised(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// One wrap each way is enough, since callers shift a hue of 0...1 by at most a third.
double hueComponent(double p, double q, double t) {
    if (t < 0) {
        t += 1;
    }
    if (t > 1) {
        t -= 1;
    }
    if (t < 1.0 / 6) {
        return p + (q - p) * 6 * t;
    }
    if (t < 1.0 / 2) {
        return q;
    }
    if (t < 2.0 / 3) {
        return p + (q - p) * (2.0 / 3 - t) * 6;
    }
    return p;
}

}  // namespace

RGBColor::RGBColor(double red, double green, double blue)
    : red(channel(red)), green(channel(green)), blue(channel(blue)) {}

RGBColor RGBColor::fromHSL(double hue, double saturation, double lightness) {
    // Written as a negation so that a NaN saturation also takes the grey branch.
    if (!(saturation > 1e-9)) {
        return RGBColor(lightness, lightness, lightness);
    }
    const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    return RGBColor(hueComponent(p, q, hue + 1.0 / 3), hueComponent(p, q, hue), hueComponent(p, q, hue - 1.0 / 3));
}

RGBColor::HSL RGBColor::hsl() const {
    const double maximum = std::max({red, green, blue});
    const double minimum = std::min({red, green, blue});
    HSL result;
    result.lightness = (maximum + minimum) / 2;
    const double d = maximum - minimum;
    // Greys, black and white leave here with hue and saturation 0, before any division by a spread
    // near zero.
    if (!(d > 1e-9)) {
        return result;
    }
    result.saturation = result.lightness > 0.5 ? d / (2 - maximum - minimum) : d / (maximum + minimum);
    double hue = 0;
    if (maximum == red) {
        // Adding 6 keeps the hue from going negative: red 1, green 0, blue 0.5 gives -0.5 + 6 =
        // 5.5, and so 5.5 / 6, about 0.917.
        hue = (green - blue) / d + (green < blue ? 6 : 0);
    } else if (maximum == green) {
        hue = (blue - red) / d + 2;
    } else {
        hue = (red - green) / d + 4;
    }
    result.hue = hue / 6;
    return result;
}

double RGBColor::luminance() const {
    return 0.2126 * linearised(red) + 0.7152 * linearised(green) + 0.0722 * linearised(blue);
}

double RGBColor::contrastOnBlack() const {
    // White has luminance 1, giving 1.05 / 0.05 = 21.
    return (luminance() + 0.05) / 0.05;
}

size_t qHash(const RGBColor& color, size_t seed) noexcept {
    return qHashMulti(seed, color.red, color.green, color.blue);
}

}  // namespace orbly
