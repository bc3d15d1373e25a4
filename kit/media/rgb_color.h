#pragma once

namespace orbly {

// A colour with channels 0…1, with the hue/saturation/lightness conversions the colour
// notations and swatches use.
struct RGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    struct HSL {
        double hue = 0;  // a fraction of a full turn, 0 up to 1
        double saturation = 0;
        double lightness = 0;
        bool operator==(const HSL&) const = default;
    };

    RGBColor() = default;
    // Clamps each channel to 0…1; a channel that is not finite becomes 0.
    RGBColor(double red, double green, double blue);

    // The colour of hue (fraction of a turn), saturation and lightness (0…1), clamped as
    // by the channel constructor.
    static RGBColor fromHSL(double hue, double saturation, double lightness);

    HSL hsl() const;

    bool operator==(const RGBColor&) const = default;
};

}  // namespace orbly
