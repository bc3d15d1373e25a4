/*
 * Turns design roles and accessibility flags into concrete colours, hairlines, shadows, fills and
 * animation curves. Motion takes the longest path: motionCurve() picks a curve for a role, and
 * animationParameters() turns it into milliseconds and a QEasingCurve. Easing functions are plain
 * function pointers that cannot carry parameters, so springs are registered in a fixed,
 * process-wide slot table under a mutex, and springEase() reads its own slot while the animation
 * runs. Apart from that table the functions keep no state.
 */
#include "corvana/ui/soft_glass.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace corvana {

// Takes 0xRRGGBB: 0x34C759 splits into 52, 199 and 89, each divided by 255. Bits above the lowest
// 24 are ignored, so alpha comes only from the opacity argument.
SoftRGBA SoftRGBA::fromHex(std::uint32_t hex, double opacity) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0,
            opacity};
}

QColor SoftRGBA::color() const {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

SoftSurfaceKind resolveSurfaceKind(bool reduceTransparency, bool supportsLiquidGlass,
                                   bool liquidGlassAllowed) {
    // Tested first, so reduced transparency wins even where glass is supported and allowed.
    if (reduceTransparency) {
        return SoftSurfaceKind::solid;
    }
    if (supportsLiquidGlass && liquidGlassAllowed) {
        return SoftSurfaceKind::liquidGlass;
    }
    return SoftSurfaceKind::material;
}

namespace {
SoftRGBA contrastColor(bool dark, double opacity) {
    return dark ? SoftRGBA::white(opacity) : SoftRGBA::black(opacity);
}
}  // namespace

SoftHairline SoftHairline::make(SoftSurfaceKind kind, bool dark, bool increasedContrast) {
    // Overrides the surface kind: each kind gets the same outer line, twice as wide as the normal
    // one.
    if (increasedContrast) {
        return {1, std::nullopt, contrastColor(dark, dark ? 0.28 : 0.22)};
    }
    switch (kind) {
    case SoftSurfaceKind::liquidGlass:
        // Has a width but no line colours, so the surface kind alone adds no stroke here.
        return {0.5, std::nullopt, std::nullopt};
    case SoftSurfaceKind::material:
        return {0.5, SoftRGBA::white(dark ? 0.16 : 0.6), SoftRGBA::black(dark ? 0.3 : 0.05)};
    case SoftSurfaceKind::solid:
        return {0.5, contrastColor(dark, dark ? 0.09 : 0.08), std::nullopt};
    }
    return {};
}

SoftShadow shadow(SoftElevation elevation, bool dark) {
    switch (elevation) {
    case SoftElevation::flat:
        return SoftShadow::none();
    case SoftElevation::card:
        // Each layer reads opacity, radius, y, with contact first and ambient second. In each
        // elevation dark mode raises only the opacities; radii and offsets stay the same.
        return {{dark ? 0.16 : 0.06, 0.75, 0.5}, {dark ? 0.2 : 0.08, 7, 4}};
    case SoftElevation::panel:
        return {{dark ? 0.2 : 0.05, 1, 1}, {dark ? 0.35 : 0.12, 12, 8}};
    case SoftElevation::floating:
        return {{dark ? 0.2 : 0.04, 3, 2}, {dark ? 0.4 : 0.12, 18, 12}};
    }
    return SoftShadow::none();
}

double fillOpacity(SoftFillRole role, bool dark, bool increasedContrast) {
    double base = 0;
    switch (role) {
    case SoftFillRole::track:
        base = dark ? 0.07 : 0.05;
        break;
    case SoftFillRole::rest:
        base = dark ? 0.08 : 0.068;
        break;
    case SoftFillRole::hover:
        base = dark ? 0.12 : 0.1;
        break;
    case SoftFillRole::pressed:
        base = dark ? 0.16 : 0.14;
        break;
    }
    // A flat step on top of the role, so the order track, rest, hover, pressed is kept: dark hover
    // goes from 0.12 to 0.18.
    return increasedContrast ? base + 0.06 : base;
}

QColor fillColor(SoftFillRole role, bool dark, bool increasedContrast) {
    return contrastColor(dark, fillOpacity(role, dark, increasedContrast)).color();
}

double SoftSpring::settlingDuration() const {
    // The search starts at one response and stops at 3 s; a longer response is returned as it is.
    // For response 0.3 and damping 0.85 the envelope is about 0.0024 at 0.34 s and just under
    // 0.002 at 0.35 s, so the result is 0.35.
    double t = response;
    if (t >= 3) {
        return t;
    }
    const double omega = 2 * std::numbers::pi / response;
    while (true) {
        // Below 1 the oscillation's exponential bound is used. From 1 upwards the critically
        // damped form stands in, for larger damping too.
        const double envelope = dampingFraction < 1
                                    ? std::exp(-dampingFraction * omega * t)
                                    : (1 + omega * t) * std::exp(-omega * t);
        // Negated so that NaN also ends the loop. A response of 0 makes the envelope NaN at once
        // and returns 0, which springAnimationParameters() rejects.
        if (!(envelope > 0.002)) {
            return t;
        }
        t += 0.01;
        // Without this cap a spring with damping 0 would loop forever, as its envelope stays at 1.
        if (!(t < 3)) {
            return t;
        }
    }
}

SoftMotionCurve motionCurve(SoftMotionRole role, bool reduceMotion) {
    // Reduced motion replaces each role's curve, springs included, with one short ease that cannot
    // overshoot.
    if (reduceMotion) {
        return SoftEaseInOut{SoftGlass::Motion::reducedDuration};
    }
    switch (role) {
    case SoftMotionRole::appear:
        return SoftGlass::Motion::appearSpring;
    case SoftMotionRole::dismiss:
        return SoftEaseOut{SoftGlass::Motion::dismissDuration};
    case SoftMotionRole::selection:
        return SoftGlass::Motion::selectionSpring;
    case SoftMotionRole::hover:
        return SoftGlass::Motion::hoverSpring;
    case SoftMotionRole::press:
        return SoftEaseOut{SoftGlass::Motion::pressDuration};
    case SoftMotionRole::pop:
        return SoftGlass::Motion::popSpring;
    }
    return SoftEaseInOut{SoftGlass::Motion::reducedDuration};
}

double springStepResponse(double response, double zeta, double t) {
    // Before the start the value is 0; a response that is zero, negative or NaN counts as already
    // settled and gives 1.
    if (!(response > 0) || t <= 0) {
        return t <= 0 ? 0 : 1;
    }
    const double w = 2 * std::numbers::pi / response;
    // Underdamped: oscillates around 1 at the damped frequency wd, so results above 1 are
    // expected.
    if (zeta < 1) {
        const double wd = w * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w * t) *
                       (std::cos(wd * t) + (zeta * w / wd) * std::sin(wd * t));
    }
    // Critical damping needs its own form: wd above would be 0, and so would r2 - r1 below, and
    // both are divisors.
    if (zeta == 1) {
        return 1 - std::exp(-w * t) * (1 + w * t);
    }
    // Overdamped: two decaying exponentials without oscillation, r2 being the faster one.
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -w * (zeta - root);
    const double r2 = -w * (zeta + root);
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

namespace {

// QEasingCurve's spline curves are unsafe to copy in Qt 6.4 (heap overflow in the
// copied segment cache), so curves are custom easing functions. A custom curve is a
// plain function pointer: springs get one of a fixed set of slots, each a function
// reading its slot's parameters.
struct SpringSlot {
    double response = 0;
    double dampingFraction = 0;
    // Settling time in seconds; it turns an animation's progress back into spring time.
    double duration = 0;
};
constexpr std::size_t kSpringSlots = 32;
// A slot is filled before its function is handed out and is not rewritten afterwards, which is why
// springEase() reads it without the lock. Reusing slots would change curves already in use.
std::array<SpringSlot, kSpringSlots> springSlots;
// Read and written only while springSlotLock is held.
std::size_t usedSpringSlots = 0;
QMutex springSlotLock;

template <std::size_t I>
qreal springEase(qreal progress) {
    const SpringSlot& slot = springSlots[I];
    // At the settling time the spring can still be a fraction of a percent off, so the end is
    // pinned to exactly 1; otherwise the animation would stop beside its target.
    if (progress >= 1) {
        return 1;
    }
    return springStepResponse(slot.response, slot.dampingFraction, progress * slot.duration);
}

template <std::size_t... I>
constexpr std::array<QEasingCurve::EasingFunction, sizeof...(I)> springFunctions(
    std::index_sequence<I...>) {
    return {&springEase<I>...};
}
// One springEase instance per slot, made at compile time; the index here must equal the slot that
// the function reads.
constexpr auto kSpringFunctions = springFunctions(std::make_index_sequence<kSpringSlots>{});

// A cubic Bézier timing curve from (0, 0) to (1, 1), solved for x by bisection.
qreal cubicBezier(double x1, double y1, double x2, double y2, qreal x) {
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    // The end points 0 and 1 are fixed, so one coordinate needs only its two inner control values.
    const auto bezier = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0;
    double hi = 1;
    double t = x;
    // Forty halvings narrow t to about 1e-12. The search relies on x rising with t, which holds
    // while x1 and x2 lie within 0 to 1, as they do for both curves below.
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bezier(x1, x2, t) < x) {
            lo = t;
        } else {
            hi = t;
        }
    }
    return bezier(y1, y2, t);
}
qreal easeOutCurve(qreal x) { return cubicBezier(0, 0, 0.58, 1, x); }
// Symmetric about the middle: x = 0.5 is reached at t = 0.5, where y is 0.5 too.
qreal easeInOutCurve(qreal x) { return cubicBezier(0.42, 0, 0.58, 1, x); }

}  // namespace

AnimationParameters springAnimationParameters(double response, double dampingFraction) {
    const SoftSpring spring{response, dampingFraction};
    const double duration = spring.settlingDuration();
    AnimationParameters result;
    // Unusable springs give 0 ms and a linear curve. Leaving before the table matters for NaN,
    // which equals nothing and would take a new slot on each call.
    if (!(response > 0) || !(duration > 0) || !std::isfinite(dampingFraction)) {
        result.durationMs = 0;
        result.easing = QEasingCurve(QEasingCurve::Linear);
        return result;
    }
    result.durationMs = int(std::lround(duration * 1000));
    // Search and insertion must happen under one lock, or two threads could claim the same slot.
    QMutexLocker locker(&springSlotLock);
    std::size_t slot = 0;
    // Exact comparison: repeated calls with the same pair share a slot, while the slightest
    // difference takes a new one.
    while (slot < usedSpringSlots && !(springSlots[slot].response == response &&
                                       springSlots[slot].dampingFraction == dampingFraction)) {
        ++slot;
    }
    if (slot == usedSpringSlots) {
        if (usedSpringSlots == kSpringSlots) {
            // More distinct springs than slots: a plain deceleration stands in.
            result.easing = QEasingCurve(QEasingCurve::OutCubic);
            // The duration computed from the spring is kept; only the shape differs.
            return result;
        }
        springSlots[slot] = {response, dampingFraction, duration};
        ++usedSpringSlots;
    }
    result.easing = QEasingCurve();
    result.easing.setCustomType(kSpringFunctions[slot]);
    return result;
}

AnimationParameters animationParameters(const SoftMotionCurve& curve) {
    if (const auto* spring = std::get_if<SoftSpring>(&curve)) {
        return springAnimationParameters(spring->response, spring->dampingFraction);
    }
    AnimationParameters result;
    // The standard timing curves: ease-out (0, 0, 0.58, 1), ease-in-out (0.42, 0, 0.58, 1).
    if (const auto* easeOut = std::get_if<SoftEaseOut>(&curve)) {
        result.durationMs = int(std::lround(easeOut->duration * 1000));
        result.easing.setCustomType(&easeOutCurve);
        return result;
    }
    // Only SoftEaseInOut is left at this point. A new alternative in SoftMotionCurve needs its own
    // branch above, or std::get throws.
    result.durationMs = int(std::lround(std::get<SoftEaseInOut>(curve).duration * 1000));
    result.easing.setCustomType(&easeInOutCurve);
    return result;
}

namespace SoftGlass {

// Shrinks the radius by the inset so that nested corners share a centre, but not below the
// minimum: 28 with inset 8 gives 20, while 12 with inset 8 and minimum 8 gives 8.
double Radius::concentric(double outer, double inset, double minimum) {
    return minimum <= outer - inset ? outer - inset : minimum;
}

QColor Palette::canvas(bool dark) { return SoftRGBA::fromHex(dark ? canvasDark : canvasLight).color(); }
QColor Palette::surface(bool dark) { return SoftRGBA::fromHex(dark ? surfaceDark : surfaceLight).color(); }
QColor Palette::ink(bool dark) { return SoftRGBA::fromHex(dark ? inkDark : inkLight).color(); }
QColor Palette::inkHover(bool dark) {
    return SoftRGBA::fromHex(dark ? inkHoverDark : inkHoverLight).color();
}
QColor Palette::positive(bool dark) {
    return SoftRGBA::fromHex(dark ? positiveDark : positiveLight).color();
}
QColor Palette::fill(SoftFillRole role, bool dark, bool increasedContrast) {
    return fillColor(role, dark, increasedContrast);
}

double Motion::resolvedAppearScale(bool reduceMotion) { return reduceMotion ? 1 : appearScale; }
double Motion::resolvedPressScale(bool reduceMotion) { return reduceMotion ? 1 : pressScale; }
double Motion::resolvedHoverScale(double requested, bool reduceMotion) {
    if (reduceMotion) {
        return 1;
    }
    if (std::isnan(requested)) {
        return SoftHoverEffect{}.scale;  // the default lift; clamp would pass NaN through
    }
    // A request can neither shrink the view nor exceed the ceiling: 0.9 becomes 1 and 1.5 becomes
    // 1.02.
    return std::clamp(requested, 1.0, hoverLiftMax);
}

}  // namespace SoftGlass

double SoftHoverEffect::activeScale(bool reduceMotion) const {
    // A fill effect passes 1 whatever its scale field holds, so it does not grow the view.
    return SoftGlass::Motion::resolvedHoverScale(kind == Kind::fill ? 1 : scale, reduceMotion);
}

bool SoftHoverEffect::operator==(const SoftHoverEffect& other) const {
    if (kind != other.kind) {
        return false;
    }
    // Compares just the fields that this kind uses: two lifts of 1.02 are equal even when their
    // radii differ.
    switch (kind) {
    case Kind::lift:
        return scale == other.scale;
    case Kind::fill:
        return radius == other.radius;
    case Kind::liftAndFill:
        return scale == other.scale && radius == other.radius;
    }
    return false;
}

}  // namespace corvana
