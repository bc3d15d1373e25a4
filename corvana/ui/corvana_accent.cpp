/*
 * Turns packed hex values into the colours and shadow figures that drawing code reads. Each accent
 * preset is a light and dark pair built on first use and handed out by reference, while washes,
 * surfaces, edges and fills are worked out on every call. The scheme and contrast arrive as
 * arguments, so nothing here remembers the current appearance and callers must ask again when it
 * changes.
 */
#include "corvana/ui/corvana_accent.h"

namespace corvana {

QColor colorFromHex(std::uint32_t hex, double opacity) {
    return SoftRGBA::fromHex(hex, opacity).color();
}

namespace {
CorvanaAccent accent(std::uint32_t light, std::uint32_t dark) {
    return {colorFromHex(light), colorFromHex(dark)};
}
}  // namespace

const CorvanaAccent& CorvanaAccent::pink() {
    static const CorvanaAccent value = accent(0xFF86B8, 0xE62E72);
    return value;
}
const CorvanaAccent& CorvanaAccent::indigo() {
    static const CorvanaAccent value = accent(0x9384FF, 0x5636E6);
    return value;
}
const CorvanaAccent& CorvanaAccent::teal() {
    static const CorvanaAccent value = accent(0x45E3D3, 0x0B92AE);
    return value;
}
const CorvanaAccent& CorvanaAccent::blue() {
    static const CorvanaAccent value = accent(0x6FC3FF, 0x2457E6);
    return value;
}
const CorvanaAccent& CorvanaAccent::orange() {
    static const CorvanaAccent value = accent(0xFFB547, 0xFF6417);
    return value;
}
const CorvanaAccent& CorvanaAccent::green() {
    static const CorvanaAccent value = accent(0x8AE36E, 0x17A653);
    return value;
}
const CorvanaAccent& CorvanaAccent::red() {
    static const CorvanaAccent value = accent(0xFF6B6B, 0xD81E5B);
    return value;
}
const CorvanaAccent& CorvanaAccent::purple() {
    static const CorvanaAccent value = accent(0xD77BFF, 0x8F25DB);
    return value;
}

double CorvanaAccent::washOpacity(bool dark, bool highContrast) {
    if (dark) {
        return highContrast ? 0.35 : 0.25;
    }
    return highContrast ? 0.20 : 0.12;
}

// Both schemes start from the `dark` colour and only the alpha differs: indigo in a light scheme
// at normal contrast is 0x5636E6 at 0.12, and 0.20 with high contrast.
QColor CorvanaAccent::wash(bool darkScheme, bool highContrast) const {
    QColor color = dark;
    color.setAlphaF(float(washOpacity(darkScheme, highContrast)));
    return color;
}

namespace CorvanaFlat {

QColor surface(bool dark) { return dark ? colorFromHex(0x27272A) : QColor(Qt::white); }
QColor subtleSurface(bool dark) { return colorFromHex(dark ? 0x27272A : 0xF4F4F5); }

namespace {
// The scheme's opacity comes first for dark, then for light. Being translucent, an edge tints
// whatever lies under it.
QColor edge(bool dark, double darkOpacity, double lightOpacity) {
    return dark ? SoftRGBA::white(darkOpacity).color() : SoftRGBA::black(lightOpacity).color();
}
}  // namespace

QColor hairline(bool dark, bool highContrast) {
    return highContrast ? edge(dark, 0.30, 0.25) : edge(dark, 0.08, 0.07);
}
QColor strongHairline(bool dark, bool highContrast) {
    return highContrast ? edge(dark, 0.45, 0.40) : edge(dark, 0.14, 0.12);
}
QColor quietFill(bool dark, bool hovered) {
    if (dark) {
        return colorFromHex(hovered ? 0x52525B : 0x3F3F46);
    }
    return colorFromHex(hovered ? 0xE4E4E7 : 0xF4F4F5);
}

}  // namespace CorvanaFlat

// Disabling zeroes the opacities but keeps radii and offsets, so the geometry is the same in both
// states.
CorvanaShadowLayers corvanaShadow(bool dark, bool enabled) {
    const double contact = enabled ? (dark ? 0.20 : 0.04) : 0;
    const double ambient = enabled ? (dark ? 0.35 : 0.09) : 0;
    return {{contact, 2, 0, 1}, {ambient, 32, 0, 12}};
}

}  // namespace corvana
