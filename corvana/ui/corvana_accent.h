#pragma once

#include "corvana/ui/soft_glass.h"

#include <QColor>

#include <cstdint>

namespace corvana {

// sRGB from 0xRRGGBB (top byte ignored) with the opacity passed through unchanged.
QColor colorFromHex(std::uint32_t hex, double opacity = 1);

// The kit's accent: every drawing uses `dark`; `light` is carried and compared.
struct CorvanaAccent {
    QColor light;
    QColor dark;

    bool operator==(const CorvanaAccent& other) const {
        return light == other.light && dark == other.dark;
    }

    static const CorvanaAccent& pink();
    static const CorvanaAccent& indigo();
    static const CorvanaAccent& teal();
    static const CorvanaAccent& blue();
    static const CorvanaAccent& orange();
    static const CorvanaAccent& green();
    static const CorvanaAccent& red();
    static const CorvanaAccent& purple();
    // The accent where no view set one.
    static const CorvanaAccent& defaultAccent() { return indigo(); }
    // The one further accessor: the purple pair.
    static const CorvanaAccent& brand() { return purple(); }

    static double washOpacity(bool dark, bool highContrast);
    QColor wash(bool dark, bool highContrast) const;
};

namespace CorvanaFlat {
QColor surface(bool dark);
QColor subtleSurface(bool dark);
QColor hairline(bool dark, bool highContrast);
QColor strongHairline(bool dark, bool highContrast);
inline constexpr double hairlineWidth = 0.5;
QColor quietFill(bool dark, bool hovered);
}  // namespace CorvanaFlat

// The kit's two-layer drop shadow; both layers stay at opacity 0 when not enabled.
struct CorvanaShadowLayer {
    double opacity = 0;
    double radius = 0;
    double x = 0;
    double y = 0;
    bool operator==(const CorvanaShadowLayer&) const = default;
};
struct CorvanaShadowLayers {
    CorvanaShadowLayer contact;
    CorvanaShadowLayer ambient;
    bool operator==(const CorvanaShadowLayers&) const = default;
};
CorvanaShadowLayers corvanaShadow(bool dark, bool enabled);

namespace CorvanaMotion {
inline constexpr SoftSpring quick{0.28, 0.72};
inline constexpr SoftSpring gentle{0.42, 0.9};
inline constexpr SoftSpring bouncy{0.5, 0.58};
}  // namespace CorvanaMotion

}  // namespace corvana
