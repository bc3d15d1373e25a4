/*
 * Defines the value types, role enumerations and design constants of a soft surface style, with
 * the functions that map one to the other. Callers pick a role and pass the display flags, such as
 * dark, increased contrast or reduced motion, as arguments on each call; nothing here looks them
 * up. Colours, hairlines, shadows and curves are small values that compare by content. A motion
 * role becomes a SoftMotionCurve first and only then AnimationParameters, so the choice of curve
 * stays apart from Qt's easing type.
 */
#pragma once

#include <QColor>
#include <QEasingCurve>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace corvana {

// Channels run from 0 to 1 and opacity is kept apart from them, not multiplied in. A default value
// is opaque black.
struct SoftRGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // Field-wise; NaN makes two values unequal.
    bool operator==(const SoftRGBA&) const = default;

    static SoftRGBA fromHex(std::uint32_t hex, double opacity = 1);
    static SoftRGBA black(double opacity) { return {0, 0, 0, opacity}; }
    static SoftRGBA white(double opacity) { return {1, 1, 1, opacity}; }
    QColor color() const;
};

enum class SoftSurfaceKind { liquidGlass, material, solid };
enum class SoftElevation { flat, card, panel, floating };
enum class SoftFillRole { track, rest, hover, pressed };
enum class SoftMotionRole { appear, dismiss, selection, hover, press, pop };
enum class SoftGlassMaterial { regular, thin, clear };

// Kept in step with the enumerations by hand: an enumerator added without an entry here, and a
// larger size, is missed by code that loops over these lists.
inline constexpr std::array<SoftElevation, 4> allSoftElevations{
    SoftElevation::flat, SoftElevation::card, SoftElevation::panel, SoftElevation::floating};
inline constexpr std::array<SoftFillRole, 4> allSoftFillRoles{
    SoftFillRole::track, SoftFillRole::rest, SoftFillRole::hover, SoftFillRole::pressed};
inline constexpr std::array<SoftMotionRole, 6> allSoftMotionRoles{
    SoftMotionRole::appear, SoftMotionRole::dismiss, SoftMotionRole::selection,
    SoftMotionRole::hover,  SoftMotionRole::press,   SoftMotionRole::pop};

struct SoftHairline {
    double width = 0;
    // Empty means there is no line on that side, which compares unequal to a line of opacity 0.
    std::optional<SoftRGBA> inner;
    std::optional<SoftRGBA> outer;

    bool operator==(const SoftHairline&) const = default;

    static SoftHairline make(SoftSurfaceKind kind, bool dark, bool increasedContrast);
};

struct SoftShadowLayer {
    double opacity = 0;
    double radius = 0;
    double y = 0;

    bool operator==(const SoftShadowLayer&) const = default;
    static SoftShadowLayer none() { return {}; }
};

// Two stacked layers: shadow() gives contact the small radius and ambient the wide, soft one.
struct SoftShadow {
    SoftShadowLayer contact;
    SoftShadowLayer ambient;

    bool operator==(const SoftShadow&) const = default;
    static SoftShadow none() { return {}; }
    // Opacity alone decides; a layer with a radius and an offset but opacity 0 does not count.
    bool isVisible() const { return contact.opacity > 0 || ambient.opacity > 0; }
};

struct SoftSpring {
    // Seconds for one undamped oscillation; the angular frequency is 2π divided by it.
    double response = 0;
    // Below 1 the spring overshoots, at 1 it is critically damped, and above 1 it approaches
    // slowly without overshoot.
    double dampingFraction = 0;

    bool operator==(const SoftSpring&) const = default;

    // Search on a 0.01 s grid for the time the envelope falls to 0.002.
    double settlingDuration() const;
};

// Holds the same field as SoftEaseInOut; the separate type is what tells the variant which timing
// curve to use. Both durations are in seconds.
struct SoftEaseOut {
    double duration = 0;
    bool operator==(const SoftEaseOut&) const = default;
};
struct SoftEaseInOut {
    double duration = 0;
    bool operator==(const SoftEaseInOut&) const = default;
};
using SoftMotionCurve = std::variant<SoftSpring, SoftEaseOut, SoftEaseInOut>;

// What a Qt Quick NumberAnimation needs to play a curve: a duration in milliseconds
// and an easing curve. Springs become a spline through their step response over the
// settling time, overshoot included.
struct AnimationParameters {
    // Zero, paired with a linear curve, is also the answer for a spring that cannot be played.
    int durationMs = 0;
    QEasingCurve easing;
};
AnimationParameters animationParameters(const SoftMotionCurve& curve);
// Each new pair of values holds one of 32 slots for the life of the process. Call it with a small
// set of fixed springs, not with values that vary continuously, or later springs lose their shape.
AnimationParameters springAnimationParameters(double response, double dampingFraction);
// The spring's normalised step response at time t (seconds): 0 at t = 0, settling to 1.
double springStepResponse(double response, double dampingFraction, double t);

// With false as the second argument, the value of the constant below, the result is solid or
// material.
SoftSurfaceKind resolveSurfaceKind(bool reduceTransparency, bool platformSupportsLiquidGlass,
                                   bool liquidGlassAllowed);
// No platform glass exists on this desktop.
inline constexpr bool platformSupportsLiquidGlass = false;

SoftShadow shadow(SoftElevation elevation, bool dark);
double fillOpacity(SoftFillRole role, bool dark, bool increasedContrast);
QColor fillColor(SoftFillRole role, bool dark, bool increasedContrast);
SoftMotionCurve motionCurve(SoftMotionRole role, bool reduceMotion);

namespace SoftGlass {

namespace Radius {
// These serve as outer radii for concentric(): panel with an inset of 10 gives 18, the same as
// large.
inline constexpr double xSmall = 8;
inline constexpr double small = 12;
inline constexpr double medium = 14;
inline constexpr double card = 16;
inline constexpr double large = 18;
inline constexpr double bar = 22;
inline constexpr double panel = 28;
double concentric(double outer, double inset, double minimum);
}  // namespace Radius

namespace Spacing {
inline constexpr double xxSmall = 2;
inline constexpr double xSmall = 4;
inline constexpr double small = 8;
inline constexpr double medium = 12;
inline constexpr double large = 16;
inline constexpr double xLarge = 20;
inline constexpr double xxLarge = 24;
inline constexpr double xxxLarge = 28;
}  // namespace Spacing

namespace Size {
inline constexpr double glyph = 13;
inline constexpr double controlSmall = 24;
inline constexpr double control = 28;
inline constexpr double controlLarge = 33;
inline constexpr double segment = 26;
// SoftHairline::make() writes 0.5 and 1 as literals of its own, so changing these two does not
// change its widths.
inline constexpr double hairline = 0.5;
inline constexpr double hairlineBold = 1;
}  // namespace Size

namespace Typography {
inline constexpr double label = 13;
inline constexpr double keycap = 11;
inline constexpr double labelSmall = 12;
inline constexpr double caption = 11;
}  // namespace Typography

namespace Palette {
// Written as 0xRRGGBB for SoftRGBA::fromHex(), without alpha; the functions below return them
// fully opaque.
inline constexpr std::uint32_t canvasLight = 0xF6F6F5;
inline constexpr std::uint32_t canvasDark = 0x282827;
inline constexpr std::uint32_t surfaceLight = 0xFFFFFF;
inline constexpr std::uint32_t surfaceDark = 0x2A2A29;
inline constexpr std::uint32_t inkLight = 0x151515;
inline constexpr std::uint32_t inkDark = 0xECECEA;
inline constexpr std::uint32_t inkHoverLight = 0x262626;
inline constexpr std::uint32_t inkHoverDark = 0xDBDBD9;
// Equals 52, 199, 89, the success fallback that the onboarding theme spells out separately.
inline constexpr std::uint32_t positiveLight = 0x34C759;
inline constexpr std::uint32_t positiveDark = 0x30D158;
QColor canvas(bool dark);
QColor surface(bool dark);
QColor ink(bool dark);
QColor inkHover(bool dark);
QColor positive(bool dark);
QColor fill(SoftFillRole role, bool dark, bool increasedContrast);
}  // namespace Palette

namespace Motion {
// Each pair is response, then damping. All four dampings are below 1, so each spring overshoots:
// by about 0.5% at 0.86 and about 4.6% at 0.7.
inline constexpr SoftSpring appearSpring{0.4, 0.86};
inline constexpr SoftSpring selectionSpring{0.3, 0.85};
inline constexpr SoftSpring hoverSpring{0.35, 0.75};
inline constexpr SoftSpring popSpring{0.3, 0.7};
// Durations here are in seconds; animationParameters() turns 0.2 into 200 ms.
inline constexpr double dismissDuration = 0.2;
inline constexpr double pressDuration = 0.12;
inline constexpr double reducedDuration = 0.15;
inline constexpr double staggerStep = 0.06;
inline constexpr double appearScale = 0.96;
inline constexpr double pressScale = 0.97;
inline constexpr double dismissScale = 0.97;
// Matches the default scale of SoftHoverEffect. resolvedHoverScale() returns that default
// unclamped for a NaN request, so lowering this ceiling means lowering the default too.
inline constexpr double hoverLiftMax = 1.02;
double resolvedAppearScale(bool reduceMotion);
double resolvedPressScale(bool reduceMotion);
double resolvedHoverScale(double requested, bool reduceMotion);
}  // namespace Motion

}  // namespace SoftGlass

// The kind decides which payload counts; the factories fill the unused one with a neutral value, 1
// for scale or 0 for radius. A default-made effect is a lift of 1.02.
struct SoftHoverEffect {
    enum class Kind { lift, fill, liftAndFill };
    Kind kind = Kind::lift;
    double scale = 1.02;
    double radius = 0;

    static SoftHoverEffect lift(double scale) { return {Kind::lift, scale, 0}; }
    static SoftHoverEffect fill(double radius) { return {Kind::fill, 1, radius}; }
    static SoftHoverEffect liftAndFill(double scale, double radius) {
        return {Kind::liftAndFill, scale, radius};
    }
    bool hasFill() const { return kind != Kind::lift; }
    // The scale while the pointer is over an enabled view.
    double activeScale(bool reduceMotion) const;

    // Fill effects carry no scale and lifts no radius: those payloads do not count.
    bool operator==(const SoftHoverEffect& other) const;
};

}  // namespace corvana
