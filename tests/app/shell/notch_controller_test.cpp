/*
 * Runs a started NotchController against the fakes of a ShellFixture and checks what arrives at
 * the model, the panel window and the recorded panel calls. Settings and pointer positions set
 * before start() shape the first placement; later ones arrive through the settings store, a
 * pointer event or a rebuild. A pointer move takes two steps: setPointer changes the position that
 * can be read, and sendPointerEvent reports it. Geometry rectangles have y growing upward, while
 * the panel and its input region use Qt's top-left coordinates, so one pill appears with two sets
 * of numbers.
 */
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/notch_panel.h"
#include "kit/notch/orbly_defaults.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace orbly::test {
namespace {

using D = NotchPresentation;

// The pill on a 1920×1080 display without panels: 168×28 under a 4 pt gap, inside a
// window frame as wide as the opened panel (640) and as tall as the panel and the gap.
TEST(NotchControllerPlacement, StartPlacesThePillOnTheOnlyDisplay) {
    ShellFixture f;
    NotchController& c = f.start();
    ASSERT_TRUE(c.model().geometry());
    const NotchGeometry& g = *c.model().geometry();
    EXPECT_TRUE(g.isPill());
    // Centred, (1920 - 168) / 2 = 876. With y growing upward, the lower edge is 1080 - 4 - 28 =
    // 1048.
    EXPECT_EQ(g.notchRect, (Rect{876, 1048, 168, 28}));
    // The height is 190 for the panel plus the gap of 4, so the frame starts at 1080 - 194 = 886
    // and ends at the display's top edge.
    EXPECT_EQ(g.windowFrame, (Rect{640, 886, 640, 194}));
    ASSERT_NE(c.panel(), nullptr);
    // Top-left desktop coordinates: the frame hangs from the top edge.
    EXPECT_EQ(c.panel()->geometry(), QRect(640, 0, 640, 194));
    EXPECT_TRUE(c.panel()->isVisible());
    // Passing the mouse through and having an input region are separate states: the window starts
    // with this flag on and still has a region set.
    EXPECT_TRUE(c.panel()->ignoresMouseEvents());
    // The pill's own area takes clicks before any pointer event has come.
    EXPECT_EQ(f.panels.inputRegion(c.panel()), QRegion(230, 0, 180, 38));
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("one"));
    EXPECT_EQ(c.model().presentation(), D::collapsed);
    EXPECT_EQ(c.model().tab(), NotchTab::home);
}

TEST(NotchControllerPlacement, PanelSizeAndMenuBarShapeTheGeometry) {
    // A desktop panel 30 pt tall at the top: the pill is as tall as it plus 6 (at most 28).
    ShellFixture f({screen(QStringLiteral("one"), 0, 1920, 1080, 20)});
    // Stored before start(), so the first placement already uses the wide size.
    f.settings.setValue(QString(OrblyDefaults::panelSize), QStringLiteral("wide"));
    NotchController& c = f.start();
    const NotchGeometry& g = *c.model().geometry();
    // The last argument of screen() gives 20 + 6 = 26, which stays under the limit of 28.
    EXPECT_EQ(g.notchRect.height, 26);
    EXPECT_EQ(g.expandedRect.size(), (Size{760, 230}));
    // (1920 - 760) / 2 = 580, and the height is 230 plus the gap of 4.
    EXPECT_EQ(c.panel()->geometry(), QRect(580, 0, 760, 234));
}

TEST(NotchControllerPlacement, EveryDisplayOffHidesThePanelAndClearsTheGeometry) {
    ShellFixture f;
    NotchController& c = f.start();
    ASSERT_TRUE(c.panel()->isVisible());
    // The change takes effect inside setValue: the checks below run without a turn of the event
    // loop.
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("one=off"));
    EXPECT_FALSE(c.model().geometry());
    // The panel is hidden but still exists, so it can be shown again when the display comes back.
    EXPECT_FALSE(c.panel()->isVisible());
    EXPECT_FALSE(c.hostDisplayID());
    // A notch that is not there cannot open.
    c.open(std::nullopt, true);
    // The beep is the one sign that the request was refused; the state stays closed.
    EXPECT_EQ(f.beeps, 1);
    EXPECT_FALSE(c.isOpen());

    f.settings.remove(QString(OrblyDefaults::displayModes));
    EXPECT_TRUE(c.model().geometry());
    EXPECT_TRUE(c.panel()->isVisible());
}

TEST(NotchControllerPlacement, AStoredNonNotchSwitchOffLeavesNoHost) {
    ShellFixture f;
    f.settings.setValue(QString(OrblyDefaults::enableOnNonNotchDisplays), false);
    NotchController& c = f.start();
    // With no host at the start no window is created, unlike a display switched off later, which
    // leaves a hidden one.
    EXPECT_FALSE(c.model().geometry());
    EXPECT_EQ(c.panel(), nullptr);
    // The user's explicit pill for the display wins over the switch.
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("one=pill"));
    ASSERT_TRUE(c.model().geometry());
    EXPECT_TRUE(c.model().geometry()->isPill());
}

// Two displays side by side: the left one starts at x = 0, the right one at x = 1920, so the x of
// the pointer decides between them.
class TwoDisplays : public ::testing::Test {
protected:
    TwoDisplays() : f({screen(QStringLiteral("left"), 0), screen(QStringLiteral("right"), 1920)}) {}
    ShellFixture f;
};

TEST_F(TwoDisplays, ThePanelFollowsThePointerAndBack) {
    f.screensService.setPointer({100, 500});
    NotchController& c = f.start();
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("left"));

    f.screensService.setPointer({2500, 500});
    // The event is built from pointerLocation(), so setPointer has to come first or the old
    // position would be sent.
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("right"));
    // The right display's origin of 1920 plus the centred offset (1920 - 640) / 2 = 640.
    EXPECT_EQ(c.panel()->geometry(), QRect(1920 + 640, 0, 640, 194));
    EXPECT_EQ(c.lastPointerScreenNumber(), platform::displayNumber(QStringLiteral("right")));

    f.screensService.setPointer({300, 10});
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("left"));
}

TEST_F(TwoDisplays, AnOpenPanelStaysWhereItIs) {
    f.screensService.setPointer({100, 500});
    NotchController& c = f.start();
    c.open(std::nullopt, true);
    ASSERT_TRUE(c.isOpen());
    EXPECT_EQ(c.model().presentation(), D::expanded);

    f.screensService.setPointer({2500, 500});
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    // The pointer is on the right display, but an open panel must not jump away from the user, so
    // the host stays.
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("left"));

    c.dismiss();
    // The position is unchanged since the last event. Reporting it again after closing is enough
    // to move the host.
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("right"));
}

TEST_F(TwoDisplays, ADisplaySwitchedOffIsNotFollowed) {
    f.settings.setValue(QString(OrblyDefaults::displayModes), QStringLiteral("right=off"));
    f.screensService.setPointer({100, 500});
    NotchController& c = f.start();
    f.screensService.setPointer({2500, 500});
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("left"));
}

TEST_F(TwoDisplays, APointerBetweenDisplaysKeepsTheHost) {
    // Starting on the right makes the test telling: a fallback to the first display in the list
    // would give "left".
    f.screensService.setPointer({2500, 500});
    NotchController& c = f.start();
    ASSERT_EQ(c.hostDisplayID(), QStringLiteral("right"));
    // This point lies on neither display. The pointer's display number becomes empty, while the
    // host keeps its last value.
    f.screensService.setPointer({-50, -50});
    c.rebuildPanels();
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("right"));
    EXPECT_FALSE(c.lastPointerScreenNumber());
}

TEST_F(TwoDisplays, ScreenChangesRebuildAfterTheDebounce) {
    f.screensService.setPointer({100, 500});
    NotchController& c = f.start();
    // The left display goes away: nothing moves until the debounced rebuild runs.
    f.screensService.setScreens({screen(QStringLiteral("right"), 0)}, {0, 1080});
    // One screen change arms two timers, and the old host stays until one of them fires.
    EXPECT_TRUE(c.pendingRebuild().isActive());
    EXPECT_TRUE(c.pendingLateRebuild().isActive());
    EXPECT_EQ(c.hostDisplayID(), QStringLiteral("left"));
    // Ten seconds is just the upper limit; the wait ends as soon as the host has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.hostDisplayID() == QStringLiteral("right"); }, 10000));
}

TEST(NotchControllerPlacement, AnUnchangedRebuildKeepsTheMachineAndTheWindow) {
    ShellFixture f;
    NotchController& c = f.start();
    c.open(std::nullopt, false);
    ASSERT_TRUE(c.isOpen());
    // Nothing about the display has changed, so the rebuild must not send an open panel back to
    // collapsed.
    c.rebuildPanels();
    EXPECT_TRUE(c.isOpen());
}

TEST(NotchControllerPassThrough, ThePanelTakesThePointerOverTheSurfaceAndAlwaysOnTheSurfaceShown) {
    ShellFixture f;
    NotchController& c = f.start();
    // Inside the pill, which spans x 876 to 1044 and y 1048 to 1076.
    f.screensService.setPointer({960, 1060});
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    EXPECT_FALSE(c.panel()->ignoresMouseEvents());
    // The pill in window coordinates, reaching up to the top edge.
    EXPECT_EQ(c.panel()->inputRegion(), QRect(236 - 6, 0, 168 + 12, 28 + 4 + 6));
    EXPECT_EQ(f.panels.inputRegion(c.panel()), QRegion(*c.panel()->inputRegion()));

    // Below the window, whose lower edge is at y = 886.
    f.screensService.setPointer({960, 700});
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    EXPECT_TRUE(c.panel()->ignoresMouseEvents());
    // The pill starts at 876 - 640 = 236 in the window. With 6 more on each side and below, that
    // gives x 230, width 168 + 12 = 180 and height 4 + 28 + 6 = 38.
    EXPECT_EQ(f.panels.inputRegion(c.panel()), QRegion(230, 0, 180, 38));

    // Open: the panel's surface takes clicks, also while the last move the app has seen
    // is off it (a click can come with the pointer's arrival, ahead of the move's report);
    // the rest of the window lets them through.
    c.open(std::nullopt, false);
    f.screensService.setPointer({960, 1060});
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    ASSERT_FALSE(c.panel()->ignoresMouseEvents());
    // Kept while the pointer is over the surface, to compare with the region after it has left.
    const QRegion open(*c.panel()->inputRegion());
    EXPECT_GT(open.boundingRect().width(), 180);
    f.screensService.setPointer({960, 700});
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, f.screensService.pointerLocation());
    EXPECT_TRUE(c.panel()->ignoresMouseEvents());
    // Leaving the surface flips the flag alone. If the region shrank with it, a click that comes
    // before the next move report would miss the open panel.
    EXPECT_EQ(f.panels.inputRegion(c.panel()), open);
}

TEST(NotchControllerHost, OpenSelectsTheTabAndTakesTheKeyboard) {
    ShellFixture f;
    NotchController& c = f.start();
    c.open(NotchTab::timers, true);
    EXPECT_EQ(c.model().presentation(), D::expanded);
    EXPECT_EQ(c.model().tab(), NotchTab::timers);
    // The second argument of open() asks for the keyboard.
    EXPECT_EQ(f.panels.makeKeyCount, 1);
    c.open(NotchTab::shelf, false);
    EXPECT_EQ(c.model().tab(), NotchTab::shelf);
    c.dismiss();
    EXPECT_EQ(c.model().presentation(), D::collapsed);
    EXPECT_EQ(f.panels.resignKeyCount, 1);
    // Opening without a tab shows the default tab.
    c.open(std::nullopt, false);
    // The shelf was the last tab shown, but closing does not carry it over to the next opening.
    EXPECT_EQ(c.model().tab(), NotchTab::home);
}

TEST(NotchControllerHotKeys, JarKeysOpenSwitchAndClose) {
    ShellFixture f;
    NotchController& c = f.start();
    c.handleHotKey(HotKeyTarget::forJar(Jar::calendar));
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.model().tab(), NotchTab::calendar);
    c.handleHotKey(HotKeyTarget::forJar(Jar::timers));
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.model().tab(), NotchTab::timers);
    // The key of the tab on show closes the panel, while the key of another jar switches tabs, as
    // the step before did.
    c.handleHotKey(HotKeyTarget::forJar(Jar::timers));
    EXPECT_FALSE(c.isOpen());
    // A jar without a tab beeps and changes nothing.
    c.handleHotKey(HotKeyTarget::forJar(Jar::bluetooth));
    EXPECT_EQ(f.beeps, 1);
    EXPECT_FALSE(c.isOpen());
    c.handleHotKey(HotKeyTarget::togglePanel());
    EXPECT_TRUE(c.isOpen());
    c.handleHotKey(HotKeyTarget::togglePanel());
    EXPECT_FALSE(c.isOpen());
}

TEST(NotchControllerTimers, TheDeadlineTimerIsHeldToWhatATimerTakes) {
    ShellFixture f;
    NotchController& c = f.start();
    // 1e12 seconds are 1e15 milliseconds, far beyond the int that a QTimer interval holds
    // (2147483647, about 24.8 days), so the value has to be capped before it is converted.
    c.step(HoverEvent::liveActivity(1e12));
    EXPECT_EQ(c.model().presentation(), D::liveActivity);
    ASSERT_TRUE(c.deadlineTimer().isActive());
    EXPECT_EQ(c.deadlineTimer().interval(), INT_MAX);
    // A short one fires at its time.
    c.step(HoverEvent::reset());
    c.step(HoverEvent::liveActivity(2));
    EXPECT_EQ(c.deadlineTimer().interval(), 2000);
    // The fake clock moves by hand and the deadline is fired directly, so the test does not wait
    // two real seconds.
    f.clock.advance(2);
    c.fireDeadline();
    EXPECT_EQ(c.model().presentation(), D::collapsed);
    EXPECT_FALSE(c.deadlineTimer().isActive());
}

}  // namespace
}  // namespace orbly::test
