/*
 * Sends pointer, wheel and drag events to a NotchController and checks when the notch opens,
 * closes or passes input on. A move onto or off the notch updates the state machine, which sets a
 * deadline; tests put the fake clock on it and fire it, so no real delay is waited out. Scroll
 * steps add up to a swipe. A dragged pointer counts once the drag is known to belong to the
 * current press and its types have arrived. NotchLook is shared by the whole process, so the
 * fixture attaches it before each test and detaches it afterwards.
 */
#include "tests/app/shell/fake_notch_services.h"
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/activity_hit_zones.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "kit/notch/orbly_defaults.h"

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using D = NotchPresentation;
using T = platform::PointerEventType;

// The pill of the fixture's display: 168 × 28 at (876, 1048) in a window frame of
// (640, 886, 640, 194).
constexpr Point onNotch{960, 1060};
// y grows upwards here, and 800 lies under the window frame's bottom edge at 886.
constexpr Point nearBelow{960, 800};
constexpr Point farAway{100, 100};

// Holds the fakes and the helpers that turn one line of a test into one event. Settings are
// changed before start() to begin with them, or after it to see a running controller take them up.
class NotchPointer : public ::testing::Test {
protected:
    void SetUp() override {
        NotchLook::shared().configure(&f.settings, &haptics);
    }
    // The shared look outlives the fixture; without this it would keep pointers to destroyed
    // settings and haptics.
    void TearDown() override { NotchLook::shared().configure(nullptr, nullptr); }

    NotchController& start(NotchServices services = {}) { return f.start(std::move(services)); }
    void move(Point p) { f.pointer.sendPointerEvent(T::mouseMoved, p); }
    // Lets time pass to the machine's deadline and delivers it.
    void runDeadline(NotchController& c) {
        // The deadline must exist before it is read. Time jumps right onto it, so afterwards the
        // clock stands at the old deadline and the next delay is counted from there.
        ASSERT_TRUE(c.machine().nextDeadline());
        f.clock.setUptime(*c.machine().nextDeadline());
        c.fireDeadline();
    }
    // Sends one mouse wheel step: the phase and the precise flag keep their defaults, unlike in
    // the touchpad events further down.
    void wheel(double lines, Point at = onNotch) {
        platform::ScrollEvent e;
        e.scrollingDeltaY = lines;
        e.location = at;
        f.pointer.sendScroll(e);
    }

    ShellFixture f;
    platform::FakeHapticPerformer haptics;
    CallLog log;
};

TEST_F(NotchPointer, HoverOpensAfterTheDelayAndLeavingClosesAfterTheCollapseDelay) {
    NotchController& c = start();
    move(onNotch);
    EXPECT_TRUE(c.machine().pointerInside());
    EXPECT_EQ(c.model().presentation(), D::collapsed);
    // The panel takes the pointer over the notch.
    EXPECT_FALSE(c.panel()->ignoresMouseEvents());
    ASSERT_TRUE(c.deadlineTimer().isActive());
    // A first move has no earlier one to judge its direction by, so the plain hover delay applies;
    // the same 100.15 comes out with hover intent switched off.
    EXPECT_DOUBLE_EQ(*c.machine().nextDeadline(), 100.15);
    runDeadline(c);
    EXPECT_EQ(c.model().presentation(), D::expanded);
    EXPECT_TRUE(c.watchdog().isActive());
    EXPECT_EQ(haptics.played, (std::vector<platform::HapticPattern>{platform::HapticPattern::alignment}));

    move(farAway);
    EXPECT_EQ(c.model().presentation(), D::expanded);
    // The clock still stands at 100.15 after the opening, and the collapse delay adds 0.12 s.
    EXPECT_DOUBLE_EQ(*c.machine().nextDeadline(), 100.15 + 0.12);
    runDeadline(c);
    EXPECT_EQ(c.model().presentation(), D::collapsed);
    EXPECT_FALSE(c.watchdog().isActive());
    EXPECT_TRUE(c.panel()->ignoresMouseEvents());
    EXPECT_FALSE(c.deadlineTimer().isActive());
}

TEST_F(NotchPointer, FarAwayMovesMakeNoHoverStep) {
    NotchController& c = start();
    // Starting may already have made steps, so the count is compared with this one. The moves run
    // from x = 0 to 343 at y = 300, clear of the notch.
    const int steps = c.stepCount();
    for (int i = 0; i < 50; ++i) {
        move({double(i * 7), 300});
    }
    EXPECT_EQ(c.stepCount(), steps);
    EXPECT_FALSE(c.deadlineTimer().isActive());
    EXPECT_FALSE(c.watchdog().isActive());
}

TEST(NotchPointerDisplays, FarAwayMovesDescribeTheDisplaysOnlyWhenThePointerChangesDisplay) {
    struct Case {
        std::vector<platform::ScreenInfo> screens;
        Point to;
        const char* host;
    };
    const auto left = screen(QStringLiteral("left"), 0);
    const auto right = screen(QStringLiteral("right"), 1920);
    for (const Case& k : {Case{{left}, {100, 100}, "left"}, Case{{left, right}, {100, 100}, "left"},
                          Case{{left, right}, {2500, 300}, "right"}}) {
        // Each case gets its own displays and controller. The host is the left display at first,
        // so x = 2500, past the border at 1920, is the one target that changes it.
        ShellFixture f(k.screens);
        NotchController& c = f.start();
        ASSERT_EQ(c.hostDisplayID(), QStringLiteral("left"));
        // Cleared after start(), so that only reads caused by the moves count.
        f.screensService.screensReads = 0;
        for (int i = 0; i < 20; ++i) {
            // The service is moved first and the event repeats its location, so both agree on
            // where the pointer is.
            f.screensService.setPointer({k.to.x + i, k.to.y});
            f.pointer.sendPointerEvent(T::mouseMoved, f.screensService.pointerLocation());
        }
        EXPECT_EQ(c.hostDisplayID(), QString::fromLatin1(k.host));
        // Moving onto the other display describes them to rebuild there; moves that stay
        // on the host display describe none.
        EXPECT_EQ(f.screensService.screensReads > 0, c.hostDisplayID() != QStringLiteral("left")) << k.to.x;
    }
}

TEST_F(NotchPointer, HoverIntentShortensADirectApproachAndLengthensASweep) {
    NotchController& c = start();
    // Straight up from below at 1000 pt/s.
    f.clock.setUptime(100);
    move({960, 900});
    f.clock.setUptime(100.05);
    move({960, 950});
    f.clock.setUptime(100.1);
    move(onNotch);
    // The direct approach halves the usual 0.15 s to 0.075 s, counted from the move that enters
    // the notch at 100.1.
    EXPECT_NEAR(*c.machine().nextDeadline(), 100.1 + 0.075, 1e-9);

    // Sideways along the top edge.
    ShellFixture g;
    NotchController& d = g.start();
    g.clock.setUptime(200);
    g.pointer.sendPointerEvent(T::mouseMoved, {700, 1070});
    g.clock.setUptime(200.05);
    g.pointer.sendPointerEvent(T::mouseMoved, {800, 1070});
    g.clock.setUptime(200.1);
    g.pointer.sendPointerEvent(T::mouseMoved, {900, 1070});
    // The moves cover 200 points in 0.1 s at one height. Of the three, only x = 900 lies on the
    // pill, which starts at 876, so the 0.5 s run from the third move.
    EXPECT_NEAR(*d.machine().nextDeadline(), 200.1 + 0.5, 1e-9);

    // A delay setting of 2 s counts as 1.5 s.
    ShellFixture h;
    // Stored before start(), and capped when used: the deadline is 300 + 1.5 = 301.5, not 302.
    h.settings.setValue(QString(OrblyDefaults::hoverDelay), 2.0);
    NotchController& e = h.start();
    h.clock.setUptime(300);
    h.pointer.sendPointerEvent(T::mouseMoved, onNotch);
    EXPECT_NEAR(*e.machine().nextDeadline(), 301.5, 1e-9);
}

TEST_F(NotchPointer, WithoutHoverIntentEnteringOpensAtTheHoverDelay) {
    f.settings.setValue(QString(OrblyDefaults::hoverIntent), false);
    NotchController& c = start();
    move({960, 900});
    move(onNotch);
    // With the setting off no samples are gathered, so the approach from below cannot shorten the
    // delay.
    EXPECT_TRUE(c.intent().samples.empty());
    EXPECT_DOUBLE_EQ(*c.machine().nextDeadline(), 100.15);
}

TEST_F(NotchPointer, AWatchdogKeepsLookingWhileTheNotchIsNotCollapsed) {
    NotchController& c = start();
    move(onNotch);
    runDeadline(c);
    ASSERT_TRUE(c.watchdog().isActive());
    // The pointer left without a move event; the watchdog finds out.
    f.pointer.setMouseLocation(farAway);
    // The watchdog looks up the location set above and treats it like a move: the pointer counts
    // as outside, and the usual collapse delay starts.
    c.fireWatchdog();
    EXPECT_FALSE(c.machine().pointerInside());
    runDeadline(c);
    EXPECT_FALSE(c.watchdog().isActive());
}

TEST_F(NotchPointer, FourWheelNotchesDownOpenAndUpInTheTopStripCloses) {
    NotchServices services;
    services.coach = std::make_unique<FakeCoach>(log);
    NotchController& c = start(std::move(services));
    move(onNotch);
    // The hover delay is not waited out: the wheel opens first. X11 wheel notches: one
    // line each, negative down.
    for (int i = 0; i < 3; ++i) {
        wheel(-1);
    }
    // Three lines are one short of a swipe; the fourth completes it.
    EXPECT_FALSE(c.isOpen());
    wheel(-1);
    EXPECT_TRUE(c.isOpen());
    EXPECT_TRUE(log.has(QStringLiteral("coach.gestureUsed")));
    EXPECT_EQ(haptics.played.size(), 2u);  // the gesture, then the opening

    // Not home: only the top strip closes. The strip is within the notch height + 10 of
    // the panel's top.
    c.model().setTab(NotchTab::shelf);
    const NotchGeometry& g = *c.model().geometry();
    // The strip reaches 28 + 10 = 38 points down from the panel's top. This point, 80 down, lies
    // below it; the later one, 20 down, lies inside.
    const Point inPanel{960, g.expandedRect.maxY() - 80};
    move(inPanel);
    for (int i = 0; i < 4; ++i) {
        wheel(1, inPanel);
    }
    EXPECT_TRUE(c.isOpen());
    const Point inStrip{960, g.expandedRect.maxY() - 20};
    move(inStrip);
    for (int i = 0; i < 4; ++i) {
        wheel(1, inStrip);
    }
    EXPECT_FALSE(c.isOpen());
}

TEST_F(NotchPointer, WheelNotchesCountWhereThePointerIsBeforeItsMoveArrives) {
    NotchController& c = start();
    move(farAway);
    // The move onto the notch is still on its way (another X connection) when the wheel
    // notches come.
    f.pointer.setMouseLocation(onNotch);
    // The last move event still said (100, 100), so going by it would lose these notches.
    for (int i = 0; i < 4; ++i) {
        wheel(-1);
    }
    EXPECT_TRUE(c.isOpen());
}

TEST_F(NotchPointer, SwipesOffTheNotchOrWithSwipeToOpenOffDoNothing) {
    NotchController& c = start();
    // Off the notch the panel lets the scroll through.
    move(farAway);
    for (int i = 0; i < 4; ++i) {
        // Four notches would be enough on the notch, so here the place alone makes the difference.
        wheel(-1, farAway);
    }
    EXPECT_FALSE(c.isOpen());
    f.settings.setValue(QString(OrblyDefaults::swipeToOpen), false);
    move(onNotch);
    for (int i = 0; i < 4; ++i) {
        wheel(-1);
    }
    EXPECT_FALSE(c.isOpen());
}

TEST_F(NotchPointer, ATouchpadSwipeFiresOncePerGestureAndFollowsTheFingers) {
    NotchController& c = start();
    move(onNotch);
    // A touchpad scroll carries a phase and precise distances, where the wheel helper sends bare
    // lines.
    const auto scroll = [&](ScrollPhase phase, double dy, bool natural) {
        platform::ScrollEvent e;
        e.phase = phase;
        e.scrollingDeltaY = dy;
        e.hasPreciseScrollingDeltas = true;
        e.isDirectionInvertedFromDevice = natural;
        e.location = onNotch;
        f.pointer.sendScroll(e);
    };
    // Natural scrolling off: fingers moving down give negative deltas.
    scroll(ScrollPhase::began, -20, false);
    // The two parts add up to 40 points, the distance that a single event covers in the natural
    // case below.
    scroll(ScrollPhase::changed, -20, false);
    EXPECT_TRUE(c.isOpen());
    c.dismiss();
    // The same gesture does not fire again, however far it goes.
    scroll(ScrollPhase::changed, -200, false);
    EXPECT_FALSE(c.isOpen());
    // Ending the gesture is what lets the next one fire.
    scroll(ScrollPhase::ended, 0, false);
    // Natural scrolling on: fingers down give positive deltas.
    scroll(ScrollPhase::began, 40, true);
    EXPECT_TRUE(c.isOpen());
}

TEST_F(NotchPointer, HorizontalSwipesSkipTracksOnlyOnTheOpenHomeTab) {
    CallLog calls;
    auto nowPlaying = std::make_unique<FakeNowPlaying>(calls);
    FakeNowPlaying* player = nowPlaying.get();
    NotchServices services;
    services.nowPlaying = std::move(nowPlaying);
    NotchController& c = start(std::move(services));
    move(onNotch);
    const auto swipeX = [&](double dx) {
        platform::ScrollEvent e;
        e.scrollingDeltaX = dx;
        e.location = onNotch;
        // Four steps, the same number that makes a vertical swipe with the wheel.
        for (int i = 0; i < 4; ++i) {
            f.pointer.sendScroll(e);
        }
    };
    swipeX(-1);
    EXPECT_TRUE(player->commands.empty());  // collapsed
    c.open(std::nullopt, false);
    // Opening may have played a pattern of its own; clearing the record leaves just the skip's to
    // compare.
    haptics.played.clear();
    // Fingers to the left (X11: positive deltaX scrolls left).
    swipeX(1);
    ASSERT_EQ(player->commands.size(), 1u);
    EXPECT_EQ(player->commands[0], NowPlayingCommand::nextTrack());
    EXPECT_EQ(c.model().swipeFeedback(), NowPlayingCommand::nextTrack());
    EXPECT_EQ(haptics.played, (std::vector<platform::HapticPattern>{platform::HapticPattern::levelChange}));
    f.settings.setValue(QString(OrblyDefaults::swipeSeekMode), QStringLiteral("seek"));
    // The new mode applies to the running controller. The opposite swipe now seeks 10 back instead
    // of changing the track.
    swipeX(-1);
    EXPECT_EQ(player->commands.back(), NowPlayingCommand::seek(-10));
    // With nothing playing a swipe sends nothing: the count stays at 2, one nextTrack and one
    // seek.
    player->playing = false;
    swipeX(-1);
    EXPECT_EQ(player->commands.size(), 2u);
}

TEST_F(NotchPointer, AClickOnTheCollapsedNotchOpensItOrJoinsTheMeetingOfTheEar) {
    CallLog calls;
    auto center = std::make_unique<FakeCenter>(calls);
    FakeCenter* centre = center.get();
    NotchServices services;
    services.center = std::move(center);
    NotchController& c = start(std::move(services));
    c.model().setEarsVisible(true);
    centre->meetingURL = QUrl(QStringLiteral("https://meet.example/abc"));
    // Joining the meeting must bypass the state machine, so the step count has to stay the same
    // across the press.
    const int steps = c.stepCount();
    f.pointer.sendPointerEvent(T::leftMouseDown, onNotch);
    EXPECT_EQ(f.openedURLs, (std::vector<QUrl>{QUrl(QStringLiteral("https://meet.example/abc"))}));
    EXPECT_EQ(c.stepCount(), steps);
    f.pointer.sendPointerEvent(T::leftMouseUp, onNotch);

    centre->meetingURL.reset();
    f.pointer.sendPointerEvent(T::leftMouseDown, onNotch);
    EXPECT_TRUE(c.isOpen());
    // A press outside the notch does nothing.
    c.dismiss();
    // Ends the press that opened the panel before a new one begins.
    f.pointer.sendPointerEvent(T::leftMouseUp, nearBelow);
    f.pointer.sendPointerEvent(T::leftMouseDown, nearBelow);
    EXPECT_FALSE(c.isOpen());
}

TEST_F(NotchPointer, APressOnAButtonsZoneReachesTheButtonNotTheNotch) {
    NotchController& c = start();
    // The point on the notch is (320, 20) from the window's top-left corner.
    c.hitZones().registerZone(QStringLiteral("test.button"), {310, 10, 20, 20}, D::collapsed, true);
    // The window starts at x = 640 and its top is at 886 + 194 = 1080, so (960, 1060) becomes
    // (320, 20), inside the zone's 310 to 330 by 10 to 30.
    f.pointer.sendPointerEvent(T::leftMouseDown, onNotch);
    f.pointer.sendPointerEvent(T::leftMouseUp, onNotch);
    EXPECT_FALSE(c.isOpen());
    // With the zone gone, the same press at the same point falls to the notch again.
    c.hitZones().remove(QStringLiteral("test.button"));
    f.pointer.sendPointerEvent(T::leftMouseDown, onNotch);
    EXPECT_TRUE(c.isOpen());
}

// Adds a fake shelf, basket and coach to the pointer tests. In these tests the order of the press
// and beginDrag() matters, since it decides whether the drag belongs to the press.
class NotchDrags : public NotchPointer {
protected:
    NotchController& startWithShelf() {
        // The raw pointers are taken before the owners move into the services. A later call in the
        // same test starts over with new fakes and points both at them.
        auto shelf = std::make_unique<FakeShelf>(log);
        shelfStore = shelf.get();
        auto basket = std::make_unique<FakeBasket>(log);
        basketController = basket.get();
        NotchServices services;
        services.shelf = std::move(shelf);
        services.basket = std::move(basket);
        services.coach = std::make_unique<FakeCoach>(log);
        return start(std::move(services));
    }
    void drag(Point p) { f.pointer.sendPointerEvent(T::leftMouseDragged, p); }

    FakeShelf* shelfStore = nullptr;
    FakeBasket* basketController = nullptr;
};

TEST_F(NotchDrags, AFileDraggedOntoTheNotchOpensTheShelfTab) {
    NotchController& c = startWithShelf();
    // The press comes first: a drag that began before it would not count.
    f.pointer.sendPointerEvent(T::leftMouseDown, nearBelow);
    f.drags.beginDrag({QStringLiteral("text/uri-list"), QStringLiteral("text/plain")});
    // This point is still off the pill, so the payload is known before the shelf tab opens.
    drag({960, 900});
    EXPECT_EQ(shelfStore->payload, DragPayload::files);
    drag(onNotch);
    EXPECT_TRUE(c.machine().dragInside());
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.model().tab(), NotchTab::shelf);
    // While a drag is in, the panel takes the pointer wherever it is.
    EXPECT_FALSE(c.panel()->ignoresMouseEvents());

    // Leaving without dropping ends it, unless the drop area still has the drag.
    c.setRootDropTargeted(true);
    drag(nearBelow);
    EXPECT_TRUE(c.machine().dragInside());
    // The pointer already rests outside, so clearing the flag ends the drag without another move.
    c.setRootDropTargeted(false);
    EXPECT_FALSE(c.machine().dragInside());
    f.pointer.sendPointerEvent(T::leftMouseUp, nearBelow);
    EXPECT_EQ(shelfStore->payload, DragPayload::none);
}

TEST_F(NotchDrags, APlainPressAndDragCarriesNothing) {
    NotchController& c = startWithShelf();
    f.drags.beginDrag({QStringLiteral("text/uri-list")});
    // The drag began before this press: it is not this press's drag.
    f.pointer.sendPointerEvent(T::leftMouseDown, nearBelow);
    drag(onNotch);
    EXPECT_FALSE(c.machine().dragInside());
    EXPECT_EQ(shelfStore->payload, DragPayload::none);
}

// On a busy machine the drag's news may be handled before the press that began it: the
// display server's times say which came first.
TEST_F(NotchDrags, TheServersTimesOrderADragAndItsPress) {
    struct Case {
        const char* name;
        std::uint32_t pressedAt;
        std::uint32_t dragBeganAt;
        bool counts;
    };
    // The times are 32-bit and wrap around. From 0xffffff00 to 0x20 is 0x120, or 288 ms forward,
    // although the second number is smaller; from 1000 to 960 is 40 ms back.
    for (const Case& test : {Case{"the drag began after the press", 1000, 1040, true},
                             Case{"in the same millisecond", 1000, 1000, true},
                             Case{"across the clock's wrap", 0xffffff00u, 0x20u, true},
                             Case{"the drag began before the press", 1000, 960, false}}) {
        SCOPED_TRACE(test.name);
        NotchController& c = startWithShelf();
        f.pointer.setNextPressTime(test.pressedAt);
        f.drags.setNextChangeTime(test.dragBeganAt);
        // In each case the drag's news is delivered before the press, so only the times can tell
        // which began first.
        f.drags.beginDrag({QStringLiteral("text/uri-list")});
        f.pointer.sendPointerEvent(T::leftMouseDown, nearBelow);
        drag(onNotch);
        EXPECT_EQ(c.machine().dragInside(), test.counts);
        EXPECT_EQ(shelfStore->payload, test.counts ? DragPayload::files : DragPayload::none);
        f.pointer.sendPointerEvent(T::leftMouseUp, onNotch);
    }
}

TEST_F(NotchDrags, WithTheShelfTabHiddenDragsCarryNothing) {
    NotchController& c = startWithShelf();
    c.model().setTabs(TabPreferences({NotchTab::home, NotchTab::clipboard}, NotchTab::home));
    ASSERT_FALSE(c.model().acceptsDrops());
    f.pointer.sendPointerEvent(T::leftMouseDown, nearBelow);
    f.drags.beginDrag({QStringLiteral("text/uri-list")});
    drag(onNotch);
    EXPECT_FALSE(c.machine().dragInside());
    EXPECT_FALSE(c.model().dropTargetFor(true));
}

TEST_F(NotchDrags, TypesThatArriveLateAreAskedForAgain) {
    NotchController& c = startWithShelf();
    f.pointer.sendPointerEvent(T::leftMouseDown, nearBelow);
    f.drags.beginDragWithPendingTypes();
    drag(onNotch);
    EXPECT_FALSE(c.machine().dragInside());
    f.drags.resolveTypes({QStringLiteral("text/uri-list")});
    // A move of one point is enough, because the types are asked for again on the next dragged
    // move.
    drag({961, 1060});
    EXPECT_TRUE(c.machine().dragInside());
}

// The drag's news and the pointer's moves come on different connections: news that
// comes while the pointer rests on the notch counts without another move.
TEST_F(NotchDrags, DragNewsCountsWhereThePointerRests) {
    struct Case {
        const char* name;
        bool typesLate;
    };
    for (const Case& test : {Case{"the drag's news comes late", false}, Case{"its types come late", true}}) {
        SCOPED_TRACE(test.name);
        NotchController& c = startWithShelf();
        f.pointer.sendPointerEvent(T::leftMouseDown, nearBelow);
        if (test.typesLate) {
            f.drags.beginDragWithPendingTypes();
        }
        drag(onNotch);
        EXPECT_FALSE(c.machine().dragInside());
        if (test.typesLate) {
            f.drags.resolveTypes({QStringLiteral("text/uri-list")});
        } else {
            // No move follows, so the news itself must make the controller judge the pointer's
            // last place again.
            f.drags.beginDrag({QStringLiteral("text/uri-list")});
        }
        EXPECT_TRUE(c.machine().dragInside());
        EXPECT_EQ(c.model().tab(), NotchTab::shelf);
        EXPECT_EQ(shelfStore->payload, DragPayload::files);
        f.pointer.sendPointerEvent(T::leftMouseUp, onNotch);
    }
}

TEST_F(NotchDrags, ShakingAFileDragOutsideShowsTheBasket) {
    NotchController& c = startWithShelf();
    f.pointer.sendPointerEvent(T::leftMouseDown, {300, 300});
    f.drags.beginDrag({QStringLiteral("text/uri-list")});
    double t = 100;
    // The pointer swings 60 points back and forth, one leg every 0.05 s, for at most twelve moves
    // in 0.6 s. The loop ends as soon as the basket shows.
    for (int i = 0; i < 6 && !basketController->shown; ++i) {
        f.clock.setUptime(t += 0.05);
        drag({300, 300});
        f.clock.setUptime(t += 0.05);
        drag({360, 300});
    }
    EXPECT_TRUE(basketController->shown);
    EXPECT_TRUE(log.has(QStringLiteral("coach.gestureUsed")));
    EXPECT_FALSE(c.isOpen());
}

TEST_F(NotchDrags, AShakenTextDragShowsNoBasket) {
    startWithShelf();
    f.pointer.sendPointerEvent(T::leftMouseDown, {300, 300});
    f.drags.beginDrag({QStringLiteral("UTF8_STRING")});
    double t = 100;
    // Runs all six rounds of the same motion as the file drag, so the type alone keeps the basket
    // away.
    for (int i = 0; i < 6; ++i) {
        f.clock.setUptime(t += 0.05);
        drag({300, 300});
        f.clock.setUptime(t += 0.05);
        drag({360, 300});
    }
    EXPECT_FALSE(basketController->shown);
    EXPECT_EQ(shelfStore->payload, DragPayload::text);
}

TEST_F(NotchDrags, WithoutAShelfADragStillOpensTheShelfTabButNothingTakesTheDrop) {
    NotchController& c = f.start();
    // The drag hangs over the surface as the Part has it; the source hears a refusal.
    EXPECT_TRUE(c.model().dropTargetFor(true));
    EXPECT_FALSE(c.model().canTakeDrops());
    // The targeted drop area opens the panel by itself, with no press or pointer move before it.
    c.setRootDropTargeted(true);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.model().tab(), NotchTab::shelf);
    EXPECT_FALSE(c.model().acceptDrop({{{QStringLiteral("text/uri-list"), "file:///tmp/a.txt\r\n"}}}));
}

TEST_F(NotchDrags, DroppedFilesGoToTheShelfOnlyWhileItsTabShows) {
    NotchController& c = startWithShelf();
    EXPECT_TRUE(c.model().canTakeDrops());
    // The drop reaches the shelf whole, as the view hands it over.
    const DropData files{{{QStringLiteral("text/uri-list"), "file:///tmp/a.txt\r\n"},
                          {QStringLiteral("text/plain"), "/tmp/a.txt"}}};
    EXPECT_TRUE(c.model().acceptDroppedData({QStringLiteral("text/uri-list"), QStringLiteral("text/plain")},
                                            {QByteArray("file:///tmp/a.txt\r\n"), QByteArray("/tmp/a.txt")}));
    // Types and bytes come as two lists paired by position, which gives the same formats as the
    // DropData above.
    EXPECT_EQ(shelfStore->dropped.formats, files.formats);
    EXPECT_EQ(c.model().tab(), NotchTab::shelf);
    // The shelf can still refuse a drop, and its answer is what acceptDrop() returns.
    shelfStore->takesDrops = false;
    EXPECT_FALSE(c.model().acceptDrop(files));
    c.model().setTabs(TabPreferences({NotchTab::home}, NotchTab::home));
    EXPECT_FALSE(c.model().canTakeDrops());
    // Emptied first, so that a record still empty afterwards proves the shelf was not handed the
    // drop.
    shelfStore->dropped = {};
    EXPECT_FALSE(c.model().acceptDrop(files));
    EXPECT_TRUE(shelfStore->dropped.formats.isEmpty());
}

}  // namespace
}  // namespace orbly::test
