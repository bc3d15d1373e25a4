#pragma once

#include <QtGlobal>

namespace orbly {

// An sRGB colour with channels from 0 to 1.
struct RGBColor {
    struct HSL {
        double hue = 0;  // 0 up to but not including 1
        double saturation = 0;
        double lightness = 0;
        bool operator==(const HSL&) const = default;
    };

    double red = 0;
    double green = 0;
    double blue = 0;

    RGBColor() = default;
    // Each channel held to 0...1; a NaN or infinite channel becomes 0.
    RGBColor(double red, double green, double blue);
    // Hue 0...1 for a full turn.
    static RGBColor fromHSL(double hue, double saturation, double lightness);

    HSL hsl() const;
    // Relative luminance, 0...1.
    double luminance() const;
    // Contrast ratio against black, 1...21.
    double contrastOnBlack() const;

    bool operator==(const RGBColor&) const = default;
};

size_t qHash(const RGBColor& color, size_t seed = 0) noexcept;

}  // namespace orbly
