/*
 * Pins the numbers and rules behind the notch's appearance: colours, springs, opacities, stagger
 * and tilt from NotchLook, and outline, hairline, content and spacing from NotchRootLayout. The
 * static functions are given plain arguments and checked by their results. The haptics, finish and
 * contrast tests use a NotchLook object, since those answers depend on the connected settings
 * store or on a flag the object keeps.
 */
#include "app/shell/notch_look.h"
#include "app/shell/notch_root_layout.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orbly {
namespace {

using platform::HapticPattern;

TEST(NotchLook, ColoursAreTheNotchPalette) {
    EXPECT_EQ(NotchLook::accent().name(), QStringLiteral("#45e3d3"));
    EXPECT_EQ(NotchLook::black(), QColor(Qt::black));
    // Compared with a tolerance because a colour channel is stored as an integer. Rounding to 8
    // bits shifts a value by up to about 0.002, well inside 0.005.
    EXPECT_NEAR(NotchLook::amber().greenF(), 0.62, 0.005);
    EXPECT_NEAR(NotchLook::lightAmber().blueF(), 0.26, 0.005);
    EXPECT_NEAR(NotchLook::green().redF(), 0.2, 0.005);
}

// Qt's spring steps every 16 ms; simulated, the morph spring must settle in about the
// time of its response and overshoot only a little (damping 0.85).
TEST(NotchLook, MorphSpringSettlesLikeItsResponse) {
    const SpringParameters p = NotchLook::morphSpring();
    double x = 0;
    double v = 0;
    double peak = 0;
    // Stays -1 if the spring does not settle, and the ASSERT below then stops the test before the
    // time is worked out.
    int settledStep = -1;
    // 200 steps of 16 ms cover 3.2 s, far more than the 0.5 s allowed for settling.
    for (int step = 1; step <= 200; ++step) {
        // The velocity changes first and the new velocity then moves x. The pull is added once per
        // step without the factor 0.016, which belongs to the position alone; scaling both would
        // simulate a much slower spring.
        v = v + (p.spring * (1 - x) - p.damping * v) / p.mass;
        x += v * 0.016;
        peak = std::max(peak, x);
        // Being within 2 % of the target is not enough, because a fast spring also passes through
        // that band. The speed limit rules this out, and the first step that meets both conditions
        // is kept.
        if (settledStep < 0 && std::abs(1 - x) < 0.02 && std::abs(v) < 0.5) {
            settledStep = step;
        }
    }
    EXPECT_GT(peak, 1.0);
    // A damping ratio of 0.85 overshoots by about exp(-5.07), or 0.6 %, so the peak lies above 1
    // but well below 1.02.
    EXPECT_LT(peak, 1.02);
    ASSERT_GT(settledStep, 0);
    // With 16 ms a step, the two limits allow settling from step 13 (0.208 s) to step 31 (0.496
    // s).
    EXPECT_GT(settledStep * 0.016, 0.2);
    EXPECT_LT(settledStep * 0.016, 0.5);
    // A stiffer, more damped spring for snappy views.
    EXPECT_GT(NotchLook::snappySpring().spring, p.spring);
}

TEST(NotchLook, GlassWellAndButtonOpacities) {
    struct Case {
        bool highlighted, contrast;
        double fill, outline;
    };
    // The four combinations of the two flags. Fill and outline both grow with highlight and with
    // contrast, and are strongest with both.
    for (const Case c : {Case{false, false, 0.05, 0.09}, Case{false, true, 0.10, 0.32}, Case{true, false, 0.08, 0.16},
                         Case{true, true, 0.14, 0.50}}) {
        EXPECT_DOUBLE_EQ(NotchLook::glassWellFill(c.highlighted, c.contrast), c.fill);
        EXPECT_DOUBLE_EQ(NotchLook::glassWellOutline(c.highlighted, c.contrast), c.outline);
    }
    EXPECT_EQ(NotchLook::glassWellLineWidth(true), 1);
    EXPECT_EQ(NotchLook::glassWellLineWidth(false), 0.5);

    // A disabled button neither hovers nor presses, and is dimmed.
    EXPECT_FALSE(NotchLook::buttonPressed(true, false));
    EXPECT_FALSE(NotchLook::buttonHovering(true, false));
    EXPECT_EQ(NotchLook::buttonFill(false, false, false), 0);
    EXPECT_EQ(NotchLook::buttonOpacity(false), 0.4);
    // The press is filtered by the enabled state first, so a disabled button keeps its full size
    // even where motion is allowed.
    EXPECT_EQ(NotchLook::buttonScale(NotchLook::buttonPressed(true, false), false), 1);
    // Pressed: fill changes, scale only with motion.
    EXPECT_EQ(NotchLook::buttonFill(true, true, false), 0.14);
    // With the same last argument, a press gives a stronger fill (0.24) than hovering (0.16).
    EXPECT_EQ(NotchLook::buttonFill(true, false, true), 0.24);
    EXPECT_EQ(NotchLook::buttonFill(false, true, true), 0.16);
    EXPECT_EQ(NotchLook::buttonScale(true, false), 0.96);
    EXPECT_EQ(NotchLook::buttonScale(true, true), 1);
}

TEST(NotchLook, StaggerTiltAndFinish) {
    EXPECT_EQ(NotchLook::staggerDelay(0, false), 170);
    // 350 more than at index 0, which is 35 a step on average over ten steps.
    EXPECT_EQ(NotchLook::staggerDelay(10, false), 520);
    // With this flag set the animation is cut down: no delay here, and below a view that is
    // visible at once and has no offset.
    EXPECT_EQ(NotchLook::staggerDelay(10, true), 0);
    EXPECT_EQ(NotchLook::staggerDuration(true), 120);
    EXPECT_TRUE(NotchLook::staggerVisible(false, true));
    EXPECT_EQ(NotchLook::staggerOffset(false, false), -5);
    EXPECT_EQ(NotchLook::staggerOffset(false, true), 0);

    // The tilt runs from -1 at the left to 1 at the right, and from 1 at the top to -1 at the
    // bottom, with 0 in the centre.
    EXPECT_EQ(NotchLook::parallaxTilt({0, 0}, {100, 50}), QPointF(-1, 1));
    EXPECT_EQ(NotchLook::parallaxTilt({50, 25}, {100, 50}), QPointF(0, 0));
    // Outside the view the values are clamped: x would be 500 / 50 - 1 = 9 and y would be 1 + 20 /
    // 25 = 1.8.
    EXPECT_EQ(NotchLook::parallaxTilt({500, -20}, {100, 50}), QPointF(1, 1));
    // An empty width gives no tilt at all instead of a division by zero. The y part is dropped
    // too, although 1 - 10 / 25 = 0.6 could be worked out.
    EXPECT_EQ(NotchLook::parallaxTilt({10, 10}, {0, 50}), QPointF(0, 0));

    // The one combination that gives glass. Each line below changes a single argument and loses
    // it; the finish name must match exactly, capitals included.
    EXPECT_TRUE(NotchLook::usesGlass(true, false, QStringLiteral("glass"), false));
    EXPECT_FALSE(NotchLook::usesGlass(false, false, QStringLiteral("glass"), false));
    EXPECT_FALSE(NotchLook::usesGlass(true, true, QStringLiteral("glass"), false));
    EXPECT_FALSE(NotchLook::usesGlass(true, false, QStringLiteral("glass"), true));
    EXPECT_FALSE(NotchLook::usesGlass(true, false, QStringLiteral("Glass"), false));
    EXPECT_FALSE(NotchLook::usesGlass(true, false, QStringLiteral("black"), false));
    EXPECT_EQ(NotchLook::glassBandFraction(50, 38), 1);
    EXPECT_EQ(NotchLook::glassBandFraction(0, 38), 0);
    EXPECT_EQ(NotchLook::glassBandFraction(19, 38), 0.5);
    // A height of 0 acts like a divisor of 1, so the result stays finite.
    EXPECT_EQ(NotchLook::glassBandFraction(0.5, 0), 0.5);
}

TEST(NotchLook, HapticsFollowTheSwitchAndFinishIsReadLive) {
    MemorySettingsStore settings;
    // The defaults must be registered before the first read: they supply haptics switched on and
    // the black finish.
    settings.registerDefaults(OrblyDefaults::registrationDefaults());
    settings.registerDefaults(OrblyDefaults::panelDefaults());
    platform::FakeHapticPerformer performer;
    NotchLook look;
    // The look keeps both pointers without owning them. The store and the performer are declared
    // before it and so outlive it.
    look.configure(&settings, &performer);
    look.performHaptic(HapticPattern::alignment);
    settings.setValue(QString(OrblyDefaults::haptics), false);
    look.performHaptic(HapticPattern::levelChange);
    // The second haptic is missing because the switch is read at each call, not once in
    // configure().
    EXPECT_EQ(performer.played, (std::vector<HapticPattern>{HapticPattern::alignment}));

    EXPECT_EQ(look.panelFinish(), QStringLiteral("black"));
    int changes = 0;
    QObject::connect(&look, &NotchLook::panelFinishChanged, [&] { ++changes; });
    settings.setValue(QString(OrblyDefaults::panelFinish), QStringLiteral("glass"));
    EXPECT_EQ(look.panelFinish(), QStringLiteral("glass"));
    // The signal comes within setValue, once for the one change.
    EXPECT_EQ(changes, 1);
    look.configure(nullptr, nullptr);
    // Without a store the finish falls back to black, although the store itself still holds
    // "glass".
    EXPECT_EQ(look.panelFinish(), QStringLiteral("black"));
}

TEST(NotchLook, HighContrastIsTheEnvironmentOrTheSystemFlag) {
    NotchLook look;
    EXPECT_FALSE(look.highContrast(false));
    EXPECT_TRUE(look.highContrast(true));
    look.setIncreaseContrast(true);
    // Either source is enough: the object's own flag gives high contrast even when the argument
    // says no.
    EXPECT_TRUE(look.highContrast(false));
}

using P = NotchPresentation;

TEST(NotchRootLayout, OutlineByStyleAndPresentation) {
    struct Case {
        P presentation;
        bool pill, ears;
        MorphShape expected;
    };
    // Rows without the pill have 0 as the second value, pill rows have 0 as the first. Ears change
    // just the last value of the collapsed notch, 12 against 10. The collapsed pill's 14 is half
    // the height of 28 passed below.
    for (const Case c : {
             Case{P::collapsed, false, true, {6, 0, 12}},
             Case{P::collapsed, false, false, {6, 0, 10}},
             Case{P::collapsed, true, false, {0, 14, 14}},
             Case{P::liveActivity, false, false, {8, 0, 18}},
             Case{P::earPeek, true, true, {0, 20, 20}},
             Case{P::expanded, false, false, {10, 0, 26}},
             Case{P::expanded, true, false, {0, 24, 28}},
         }) {
        EXPECT_EQ(NotchRootLayout::outline(c.presentation, c.pill, c.ears, 28), c.expected);
    }
}

TEST(NotchRootLayout, HairlineAndContent) {
    // A collapsed notch has no hairline unless the second argument is true; the ear peek has one
    // without it.
    EXPECT_FALSE(NotchRootLayout::showsHairline(P::collapsed, false));
    EXPECT_TRUE(NotchRootLayout::showsHairline(P::collapsed, true));
    EXPECT_TRUE(NotchRootLayout::showsHairline(P::earPeek, false));
    EXPECT_EQ(NotchRootLayout::hairlineOpacity(false, false), 0.08);
    EXPECT_EQ(NotchRootLayout::hairlineOpacity(false, true), 0.1);
    EXPECT_EQ(NotchRootLayout::hairlineOpacity(true, false), 0.3);
    EXPECT_EQ(NotchRootLayout::hairlineWidth(true), 1);
    EXPECT_EQ(NotchRootLayout::hairlineWidth(false), 0.5);

    using C = NotchRootLayout::Content;
    // A message does not show while collapsed, where the ears flag alone decides. In a live
    // activity the last flag picks the message over the peek.
    EXPECT_EQ(NotchRootLayout::content(P::collapsed, false, true), C::none);
    EXPECT_EQ(NotchRootLayout::content(P::collapsed, true, false), C::ears);
    EXPECT_EQ(NotchRootLayout::content(P::liveActivity, false, false), C::peek);
    EXPECT_EQ(NotchRootLayout::content(P::liveActivity, false, true), C::message);
    EXPECT_EQ(NotchRootLayout::content(P::earPeek, true, true), C::earPeek);
    EXPECT_EQ(NotchRootLayout::content(P::expanded, true, true), C::expanded);
}

TEST(NotchRootLayout, NotchInTheViewAndTheRoomBesideIt) {
    EXPECT_EQ(NotchRootLayout::notchInView(std::nullopt, 194), QRectF());
    NotchGeometry g;
    g.windowFrame = {640, 886, 640, 194};
    g.notchRect = {876, 1048, 168, 28};
    // The y axis is flipped: the notch starts 1048 - 886 = 162 above the window's lower edge, so
    // its top is 194 - 162 - 28 = 4 below the upper edge. In x, 876 - 640 = 236.
    EXPECT_EQ(NotchRootLayout::notchInView(g, 194), QRectF(236, 4, 168, 28));
    const QRectF notch(236, 0, 168, 32);
    // The outer rectangle spans 190 to 450 and the notch 236 to 404, which leaves 46 on each side.
    EXPECT_EQ(NotchRootLayout::leftSpace(notch, QRectF(190, 0, 260, 32)), 46);
    EXPECT_EQ(NotchRootLayout::rightSpace(notch, QRectF(190, 0, 260, 32)), 46);
    // This rectangle begins inside the notch, so 236 - 300 = -64 is held at 0; a negative width
    // would break the layout.
    EXPECT_EQ(NotchRootLayout::leftSpace(notch, QRectF(300, 0, 20, 32)), 0);
    EXPECT_EQ(NotchRootLayout::rightSpace(QRectF(), QRectF()), 0);
}

}  // namespace
}  // namespace orbly
