/*
 * Checks where the basket opens and when it closes. The placement cases call BasketPlacement
 * directly, while the rest drive AppBasketController over fake screens and panels and a timeline
 * stepped by hand, so delays are tested to the hundredth of a second without waiting. Points and
 * frames have y growing upwards; the panel's geometry is in desktop pixels with y growing
 * downwards. Tests send pointer events through the fixture's event(), which keeps the fake display
 * and the controller in agreement about where the pointer is.
 */
#include "app/shelf/basket_controller.h"
#include "app/shelf/basket_placement.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_panel.h"
#include "kit/foundation/settings_store.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/support/manual_scheduler.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Kind = BasketController::PointerEventKind;

// A 1920 × 1080 display with a 28-point top panel and a 40-point bottom panel.
platform::ScreenInfo display(Rect frame, Rect visible) {
    // The id comes from the left edge, so displays in one list need different x values to be told
    // apart: 0 and 1920 give "display-0" and "display-1920".
    platform::ScreenInfo info;
    info.id = QStringLiteral("display-%1").arg(frame.x);
    info.frame = frame;
    info.visibleFrame = visible;
    return info;
}
// The visible part runs from y = 40 to 40 + 1012 = 1052, which leaves 40 points below it and 28
// above.
const platform::ScreenInfo kPrimary = display({0, 0, 1920, 1080}, {0, 40, 1920, 1012});

// Holds just the expected origin; the basket's size is the same in each case and is written once,
// in the test.
struct PlacementCase {
    const char* name;
    Point pointer;
    std::vector<platform::ScreenInfo> screens;
    Point origin;
};

class BasketPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BasketPlacementTest, OpensBesidePointerInsideWorkArea) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(BasketPlacement::frame(c.pointer, c.screens), (Rect{c.origin.x, c.origin.y, 268, 150}));
}

// For a pointer at (500, 500) the basket starts 28 points to the right, at 528, and is centred on
// it in height: 500 - 150 / 2 = 425. On the other side it starts at 1800 - 28 - 268 = 1504.
// Clamping keeps 8 points from the work area's edges: a pointer at y = 60 would give -15, which is
// raised to 40 + 8 = 48.
INSTANTIATE_TEST_SUITE_P(
    Cases, BasketPlacementTest,
    ::testing::Values(
        PlacementCase{"rightOfPointerCentredOnIt", {500, 500}, {kPrimary}, {528, 425}},
        // 1800 + 28 + 268 runs past 1920: the other side.
        PlacementCase{"nearRightEdgeOpensLeft", {1800, 500}, {kPrimary}, {1504, 425}},
        // Left of the pointer would still run off the work area's left edge (a left dock).
        PlacementCase{"leftDockKeepsEightPoints", {5, 500},
                      {display({0, 0, 1920, 1080}, {48, 0, 1872, 1052})}, {56, 425}},
        PlacementCase{"aboveBottomPanelByEight", {500, 60}, {kPrimary}, {528, 48}},
        // The top-right corner: left of the pointer and 8 points under the top panel.
        PlacementCase{"topRightCorner", {1915, 1079}, {kPrimary}, {1619, 1052 - 158}},
        PlacementCase{"secondScreenHoldsThePointer", {3150, 500},
                      {kPrimary, display({1920, 0, 1280, 1024}, {1920, 0, 1280, 1024})}, {2854, 425}},
        // Off every screen: the first listed (the primary) clamps it.
        PlacementCase{"offScreenUsesPrimary", {-100, 500}, {kPrimary}, {8, 425}},
        PlacementCase{"noScreenNoClamping", {1900, 10}, {}, {1928, -65}}),
    [](const auto& info) { return std::string(info.param.name); });

// The basket's rules over a fake display, a panel without a view and a timeline of the
// test's own.
struct BasketFixture : ::testing::Test {
    BasketFixture() {
        // The 1080 is the height from which points are turned into desktop pixels, and so has to
        // match the display's frame.
        screens.setScreens({kPrimary}, platform::ScreenCoordinates{0, 1080});
        AppBasketController::Environment environment;
        environment.screens = &screens;
        environment.panels = &system;
        environment.shield = &shield;
        environment.scheduler = timeline.scheduler();
        environment.haptic = [this](platform::HapticPattern pattern) { haptics.push_back(pattern); };
        basket = std::make_unique<AppBasketController>(std::move(environment));
    }

    // A pointer event where the pointer now is.
    void event(Kind kind, Point point) {
        // The display's pointer is moved first, so a controller that asks for it, during the event
        // or when a delay runs out, finds the point the event named.
        screens.setPointer(point);
        basket->trackDrag(kind, point);
    }
    // Not the same as isShown(): after a hide the panel stays up while the card fades, and before
    // the first show there is no panel at all.
    bool panelUp() const { return basket->panel() && basket->panel()->isVisible(); }

    // The order matters: the shield is built from the store and the panel system, and the basket
    // comes last so that it is destroyed before the things its environment points to.
    MemorySettingsStore settings;
    platform::FakePanelWindowSystem system;
    CaptureShield shield{settings, system};
    platform::FakeScreenService screens;
    testing::ManualScheduler timeline;
    std::vector<platform::HapticPattern> haptics;
    std::unique_ptr<AppBasketController> basket;
};

// Shaken at (500, 500): the basket's frame is (528, 425) … (796, 575).
constexpr Point kShake{500, 500};
// The basket spans 528 to 796 across, so 600 lies on it, and 1200 in the next constant is far
// beyond the 6-point slack.
constexpr Point kOnBasket{600, 500};
constexpr Point kElsewhere{1200, 500};

TEST_F(BasketFixture, ShowPlacesPanelFrontAndPlaysHaptic) {
    EXPECT_FALSE(basket->isShown());
    EXPECT_EQ(basket->panel(), nullptr);
    basket->show(kShake);
    EXPECT_TRUE(basket->isShown());
    EXPECT_TRUE(basket->state().visible());
    ASSERT_NE(basket->panel(), nullptr);
    EXPECT_TRUE(panelUp());
    // Desktop pixels: top = 1080 − 575.
    EXPECT_EQ(basket->panel()->geometry(), QRect(528, 505, 268, 150));
    EXPECT_FALSE(basket->panel()->ignoresMouseEvents());
    EXPECT_TRUE(system.keptAbove(basket->panel()));
    EXPECT_EQ(haptics, std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange});
    EXPECT_TRUE(shield.windows().contains(basket->panel()));
}

TEST_F(BasketFixture, DroppedOnAndHeldStillStaysThenLeavesAfterExit) {
    basket->show(kShake);
    event(Kind::leftMouseDragged, kOnBasket);
    event(Kind::leftMouseUp, kOnBasket);
    // Letting go on the basket sets a check 3.5 seconds later, so 3.4 is just before it and the
    // next 0.1 reaches it.
    timeline.advance(3.4);
    EXPECT_TRUE(basket->isShown());
    timeline.advance(0.1);
    // Due with the pointer resting on the basket: it stays, no close stored.
    EXPECT_TRUE(basket->isShown());
    EXPECT_FALSE(basket->closeStored());
    timeline.advance(30);
    EXPECT_TRUE(basket->isShown());

    // Within the 6-point slack still counts as on it.
    event(Kind::mouseMoved, {796 + 5, 500});
    // 801 is inside 796 + 6 = 802, so the pointer has not left yet and no close is set.
    EXPECT_FALSE(basket->closeStored());
    event(Kind::mouseMoved, kElsewhere);
    EXPECT_TRUE(basket->closePending());
    timeline.advance(0.79);
    EXPECT_TRUE(basket->isShown());
    // The close after leaving is due at 0.8 seconds; 0.79 + 0.02 = 0.81 is just past it.
    timeline.advance(0.02);
    EXPECT_FALSE(basket->isShown());
    EXPECT_FALSE(basket->state().visible());
    // The card fades before the panel goes.
    EXPECT_TRUE(panelUp());
    timeline.advance(0.2);
    EXPECT_FALSE(panelUp());
}

TEST_F(BasketFixture, MovingOverBeforeCloseCancelsItForGood) {
    basket->show(kShake);
    event(Kind::leftMouseUp, kElsewhere);
    timeline.advance(1);
    event(Kind::mouseMoved, kOnBasket);
    // The stored close outlives its cancelling: closeStored stays true while closePending turns
    // false. Because one is stored, leaving again does not set another, unlike in the test above,
    // where none was stored when the pointer left.
    EXPECT_TRUE(basket->closeStored());
    EXPECT_FALSE(basket->closePending());
    event(Kind::mouseMoved, kElsewhere);
    timeline.advance(60);
    EXPECT_TRUE(basket->isShown());
    // Only a click outside (or the close button, or a hide) ends it.
    event(Kind::leftMouseDown, kElsewhere);
    EXPECT_FALSE(basket->isShown());
}

TEST_F(BasketFixture, MouseUpElsewhereClosesTwoSecondsLater) {
    basket->show(kShake);
    event(Kind::leftMouseDragged, kElsewhere);
    event(Kind::leftMouseUp, kElsewhere);
    // Steps to either side of two seconds: 1.99 and then 2.01.
    timeline.advance(1.99);
    EXPECT_TRUE(basket->isShown());
    timeline.advance(0.02);
    EXPECT_FALSE(basket->isShown());
    timeline.advance(0.2);
    EXPECT_FALSE(panelUp());
}

// With the button still down, going on and off the basket is part of the drag, so the exits count
// for nothing until a mouse up.
TEST_F(BasketFixture, LeavingDuringTheDragSchedulesNothing) {
    basket->show(kShake);
    event(Kind::leftMouseDragged, kOnBasket);
    event(Kind::leftMouseDragged, kElsewhere);
    event(Kind::leftMouseDragged, kOnBasket);
    event(Kind::leftMouseDragged, kElsewhere);
    EXPECT_FALSE(basket->closeStored());
    timeline.advance(60);
    EXPECT_TRUE(basket->isShown());
}

TEST_F(BasketFixture, ClickOutsideClosesAtOnceClickInsideDoesNot) {
    basket->show(kShake);
    // The slack includes its edge, at the corner too: (522, 419) counts as inside, while x = 521
    // in the next click is one point too far.
    event(Kind::leftMouseDown, {528 - 6, 425 - 6});
    EXPECT_TRUE(basket->isShown());
    event(Kind::leftMouseDown, {528 - 7, 500});
    EXPECT_FALSE(basket->isShown());
    // After the drag too.
    basket->show(kShake);
    event(Kind::leftMouseUp, kOnBasket);
    event(Kind::leftMouseDown, kElsewhere);
    EXPECT_FALSE(basket->isShown());
}

TEST_F(BasketFixture, ShownAgainBeforePanelWentStaysUp) {
    basket->show(kShake);
    basket->hide();
    // Half of the 0.2 second fade. The second show must call off the panel's removal, or the panel
    // would vanish under a basket that counts as shown.
    timeline.advance(0.1);
    basket->show({900, 600});
    timeline.advance(5);
    EXPECT_TRUE(basket->isShown());
    EXPECT_TRUE(panelUp());
    // 900 + 28 = 928 across; upwards the basket runs from 600 - 75 = 525 to 675, so its top is 405
    // pixels from the top of the desktop.
    EXPECT_EQ(basket->panel()->geometry(), QRect(928, 1080 - 675, 268, 150));
}

TEST_F(BasketFixture, ShowCancelsPendingCloseAndForgetsEndedDrag) {
    basket->show(kShake);
    event(Kind::leftMouseUp, kElsewhere);
    EXPECT_TRUE(basket->closePending());
    basket->show(kShake);
    EXPECT_FALSE(basket->closePending());
    // Showing starts a new drag. If the old end were remembered, leaving the basket during that
    // drag could set a close.
    EXPECT_FALSE(basket->dragEnded());
    timeline.advance(10);
    EXPECT_TRUE(basket->isShown());
}

TEST_F(BasketFixture, HiddenBasketIgnoresPointerAndHideTwiceIsHarmless) {
    event(Kind::leftMouseUp, kOnBasket);
    EXPECT_FALSE(basket->closeStored());
    basket->show(kShake);
    basket->hide();
    basket->hide();
    // The panel is still fading here, so it is the hidden state and not the panel's visibility
    // that makes the controller ignore the event.
    event(Kind::leftMouseUp, kOnBasket);
    EXPECT_FALSE(basket->closeStored());
    timeline.advance(1);
    EXPECT_FALSE(panelUp());
}

}  // namespace
}  // namespace orbly
