/*
 * Puts a NotchController on a fake desktop and checks when its panel hides for full screen,
 * collapses for sleep, stays pinned by a menu or shows a peek. A test sets the front app and
 * window list first, then emits the signal or calls the check itself. Delays are not waited out:
 * the test reads a pending timer's interval, or moves the fake clock and fires the deadline by
 * hand. Services given to start() write their calls to a CallLog, which shows effects that leave
 * no state in the controller.
 */
#include "tests/app/shell/fake_notch_services.h"
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/notch_panel.h"
#include "kit/calls/call_transcript_activity.h"
#include "kit/notch/orbly_defaults.h"

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using D = NotchPresentation;

// The fixture's display in the window list's coordinates (top-left origin).
platform::WindowInfo window(std::int32_t pid, Rect bounds, bool fullScreen, double alpha = 1, std::int64_t layer = 0) {
    // The defaults describe an ordinary opaque window, so a test names only what it changes.
    platform::WindowInfo w;
    w.snapshot.ownerPID = pid;
    w.snapshot.bounds = bounds;
    w.snapshot.alpha = alpha;
    w.snapshot.layer = layer;
    w.fullScreen = fullScreen;
    return w;
}

// The pid is compared with a window's ownerPID, the bundle ID with the hide list.
platform::RunningApplication app(std::int32_t pid, const QString& bundleID) {
    platform::RunningApplication a;
    a.pid = pid;
    a.identity.bundleID = bundleID;
    return a;
}

constexpr Rect wholeScreen{0, 0, 1920, 1080};

class NotchFullScreen : public ::testing::Test {
protected:
    ShellFixture f;
};

TEST_F(NotchFullScreen, AFullScreenWindowOfTheFrontAppHidesThePanelAfterActivation) {
    NotchController& c = f.start();
    f.workspace.front = app(77, QStringLiteral("org.mozilla.firefox"));
    f.workspace.windows = {{window(77, wholeScreen, true)}};
    Q_EMIT f.workspace.didActivateApplication();
    // Checked 0.1 s later, not at once.
    EXPECT_TRUE(c.panel()->isVisible());
    ASSERT_TRUE(c.pendingFullScreenCheck().isActive());
    EXPECT_EQ(c.pendingFullScreenCheck().interval(), 100);
    // Runs the check by hand instead of waiting out the 100 ms timer.
    c.checkFullScreen();
    EXPECT_TRUE(c.hiddenForFullScreen());
    EXPECT_FALSE(c.panel()->isVisible());
    // Input is ignored meanwhile.
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, {960, 1060});
    EXPECT_FALSE(c.machine().pointerInside());

    // Back to a desktop: a space change checks at once and again 0.4 s later.
    f.workspace.windows = std::vector<platform::WindowInfo>();
    // The list is now readable but empty. The panel comes back within the emit itself, and the 400
    // ms interval shows that the timer was set anew for the second look.
    Q_EMIT f.workspace.activeSpaceDidChange();
    EXPECT_FALSE(c.hiddenForFullScreen());
    EXPECT_TRUE(c.panel()->isVisible());
    EXPECT_EQ(c.pendingFullScreenCheck().interval(), 400);
}

TEST_F(NotchFullScreen, OnlyAFullScreenWindowOfTheFrontAppCounts) {
    NotchController& c = f.start();
    struct Case {
        const char* what;
        std::optional<platform::RunningApplication> front;
        platform::WindowInfo window;
        bool hides;
    };
    // Each row but the last changes one thing about the last one, the plain hiding case. Without a
    // front app there is no pid to compare, so the window still counts. Pid 4242 is the app's own.
    const std::vector<Case> cases{
        {"maximised, same bounds", app(77, "a.b"), window(77, wholeScreen, false), false},
        {"another app's", app(78, "a.b"), window(77, wholeScreen, true), false},
        {"no front app", std::nullopt, window(77, wholeScreen, true), true},
        {"our own", app(77, "a.b"), window(4242, wholeScreen, true), false},
        {"transparent", app(77, "a.b"), window(77, wholeScreen, true, 0), false},
        {"above others", app(77, "a.b"), window(77, wholeScreen, true, 1, 1), false},
        {"smaller", app(77, "a.b"), window(77, {0, 30, 1920, 1050}, true), false},
        {"full screen", app(77, "a.b"), window(77, wholeScreen, true), true},
    };
    for (const Case& k : cases) {
        f.workspace.front = k.front;
        f.workspace.windows = {{k.window}};
        // One controller serves all rows, so the row after "no front app" also proves that hiding
        // is undone.
        c.checkFullScreen();
        EXPECT_EQ(c.hiddenForFullScreen(), k.hides) << k.what;
    }
}

TEST_F(NotchFullScreen, HideListAndTheFullScreenSwitch) {
    NotchController& c = f.start();
    f.workspace.front = app(77, QStringLiteral("org.mozilla.firefox"));
    f.workspace.windows = {{window(77, wholeScreen, true)}};
    f.settings.setValue(QString(OrblyDefaults::hideInFullScreen), false);
    EXPECT_FALSE(c.hiddenForFullScreen());
    // The full-screen switch is still off, so only the hide list can hide the panel. ORG and org
    // differ in case and still match. No check is called here: storing the setting is enough to
    // trigger one.
    f.settings.setValue(QString(OrblyDefaults::hiddenApps), QStringLiteral("ORG.mozilla.firefox"));
    EXPECT_TRUE(c.hiddenForFullScreen());
    // The app never hides for itself.
    f.workspace.front = app(4242, QStringLiteral("app.corvana.orbly"));
    f.settings.setValue(QString(OrblyDefaults::hiddenApps), QStringLiteral("app.corvana.orbly"));
    EXPECT_FALSE(c.hiddenForFullScreen());
    // An unreadable window list means not covered.
    f.settings.setValue(QString(OrblyDefaults::hideInFullScreen), true);
    f.workspace.front = app(77, QStringLiteral("x"));
    // reset() leaves no list at all, unlike the empty vector that stands for a bare desktop.
    f.workspace.windows.reset();
    c.checkFullScreen();
    EXPECT_FALSE(c.hiddenForFullScreen());
}

TEST_F(NotchFullScreen, ACallTranscriptKeepsThePanelOverFullScreen) {
    CallLog log;
    NotchServices services;
    services.center = std::make_unique<FakeCenter>(log);
    NotchController& c = f.start(std::move(services));
    f.workspace.front = app(77, QStringLiteral("x"));
    f.workspace.windows = {{window(77, wholeScreen, true)}};
    c.checkFullScreen();
    ASSERT_TRUE(c.hiddenForFullScreen());
    const LiveActivity transcript = CallTranscriptActivity{};
    c.setActivity(ActivitySource::callTranscript, transcript);
    EXPECT_TRUE(c.transcriptIndicatorShown());
    EXPECT_FALSE(c.hiddenForFullScreen());
    EXPECT_TRUE(c.panel()->isVisible());
    EXPECT_EQ(log.count(QStringLiteral("center.publishEars")), 1);
    // The same activity again publishes nothing.
    c.setActivity(ActivitySource::callTranscript, transcript);
    EXPECT_EQ(log.count(QStringLiteral("center.publishEars")), 1);
    // The window still covers the screen, so clearing the activity must hide the panel again
    // without a new checkFullScreen() call.
    c.setActivity(ActivitySource::callTranscript, std::nullopt);
    EXPECT_TRUE(c.hiddenForFullScreen());
}

TEST(NotchSleep, SleepCollapsesAndWakeRebuildsTwice) {
    ShellFixture f;
    CallLog log;
    NotchServices services;
    services.center = std::make_unique<FakeCenter>(log);
    services.basket = std::make_unique<FakeBasket>(log);
    NotchController& c = f.start(std::move(services));
    c.open(std::nullopt, false);
    ASSERT_TRUE(c.isOpen());
    c.setRootDropTargeted(true);

    Q_EMIT f.systemEvents.willSleep();
    EXPECT_TRUE(c.isAsleep());
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.model().presentation(), D::collapsed);
    EXPECT_FALSE(c.dropTargeted());
    EXPECT_TRUE(log.has(QStringLiteral("basket.hide")));
    // A second sleep-like event changes nothing; asleep, nothing opens.
    Q_EMIT f.systemEvents.screensDidSleep();
    c.open(std::nullopt, false);
    EXPECT_FALSE(c.isOpen());
    // A rebuild asked for during sleep starts no timer; the wake below schedules its own.
    c.rebuildPanels();
    EXPECT_FALSE(c.pendingRebuild().isActive());

    // Waking syncs the center at once, then sets two separate timers, 200 ms and 1500 ms, that are
    // pending together.
    Q_EMIT f.systemEvents.didWake();
    EXPECT_FALSE(c.isAsleep());
    EXPECT_TRUE(log.has(QStringLiteral("center.syncModelActivities")));
    EXPECT_TRUE(log.has(QStringLiteral("center.refreshReminderFeed")));
    EXPECT_TRUE(c.pendingRebuild().isActive());
    EXPECT_EQ(c.pendingRebuild().interval(), 200);
    EXPECT_TRUE(c.pendingLateRebuild().isActive());
    EXPECT_EQ(c.pendingLateRebuild().interval(), 1500);

    // A wake without a sleep is a display change only.
    const int syncs = log.count(QStringLiteral("center.syncModelActivities"));
    Q_EMIT f.systemEvents.sessionDidBecomeActive();
    EXPECT_EQ(log.count(QStringLiteral("center.syncModelActivities")), syncs);
    EXPECT_TRUE(c.pendingRebuild().isActive());
}

TEST(NotchSleep, ObserversAreGoneAfterTeardown) {
    ShellFixture f;
    NotchController& c = f.start();
    EXPECT_TRUE(f.systemEvents.isRunning());
    EXPECT_TRUE(f.workspace.isRunning());
    c.teardown();
    EXPECT_FALSE(f.systemEvents.isRunning());
    EXPECT_FALSE(f.workspace.isRunning());
    // The fakes can still emit after teardown; a connection left behind would set the sleep flag
    // here or start the timer below.
    Q_EMIT f.systemEvents.willSleep();
    EXPECT_FALSE(c.isAsleep());
    Q_EMIT f.workspace.didActivateApplication();
    EXPECT_FALSE(c.pendingFullScreenCheck().isActive());
}

TEST(NotchMenus, AMenuKeepsTheOpenPanelPinned) {
    ShellFixture f;
    NotchController& c = f.start();
    Q_EMIT f.menus.began();
    EXPECT_FALSE(c.machine().pinned());  // closed: nothing to keep open
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, {960, 1060});
    c.open(std::nullopt, false);
    Q_EMIT f.menus.began();
    EXPECT_TRUE(c.machine().pinned());
    f.pointer.sendPointerEvent(platform::PointerEventType::mouseMoved, {100, 100});
    EXPECT_TRUE(c.isOpen());
    // Closing the menu with the pointer away lets the panel collapse.
    Q_EMIT f.menus.ended();
    EXPECT_FALSE(c.machine().pinned());
    // Unpinning sets a collapse deadline rather than closing at once. The clock is put exactly on
    // it before it is fired.
    ASSERT_TRUE(c.machine().nextDeadline());
    f.clock.setUptime(*c.machine().nextDeadline());
    c.fireDeadline();
    EXPECT_FALSE(c.isOpen());
}

TEST(NotchPeeks, APeekForASwitchedOffSourceIsDropped) {
    ShellFixture f;
    CallLog log;
    auto center = std::make_unique<FakeCenter>(log);
    // Kept because the unique_ptr is moved into the services; onPeek and disabled are set through
    // it after start().
    FakeCenter* centre = center.get();
    NotchServices services;
    services.center = std::move(center);
    NotchController& c = f.start(std::move(services));
    std::vector<double> peeks;
    centre->onPeek = [&](const LiveActivity&, double seconds) { peeks.push_back(seconds); };
    const LiveActivity charging = LiveActivity::Charging{80, true};
    c.peek(charging, 3.0);
    // With no duration given, the activity's own peekDuration() is used, which peeks[1] is
    // compared with.
    c.peek(charging, std::nullopt);
    // Takes effect on the next peek: of the three calls, two reach onPeek.
    centre->disabled.insert(ActivitySource::charging);
    c.peek(charging, 3.0);
    ASSERT_EQ(peeks.size(), 2u);
    EXPECT_EQ(peeks[0], 3.0);
    EXPECT_EQ(peeks[1], charging.peekDuration());
}

}  // namespace
}  // namespace orbly::test
