// The first-use tour over a manual timeline, a fake welcome window and the real view model
// and feature bus: when it runs, which tip shows, what it stores and when it ends.
#include "app/onboarding/coach_card_model.h"
#include "app/onboarding/coach_controller.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/jar.h"
#include "kit/notch/orbly_defaults.h"
#include "tests/support/manual_scheduler.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orbly::onboarding {
namespace {

using Step = CoachStep;

// What a test compares of a shown message. The seconds are compared exactly, which works because
// 8, 4.5 and 4 have exact binary values.
struct Shown {
    QString title;
    QString symbol;
    double seconds;
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this through the namespace of Shown, so it must stay beside the type. With it a
// failed comparison prints readable tips.
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.title.toStdString() << " (" << shown.symbol.toStdString() << ", " << shown.seconds << " s)";
}

// The tips in full, text, symbol and duration, so a change to any of the three fails the tests
// that expect them.
const Shown hoverTip{QStringLiteral("Hover here"), QStringLiteral("cursorarrow.motionlines"), 8};
const Shown clickTip{QStringLiteral("Click the notch"), QStringLiteral("cursorarrow.click"), 8};
const Shown shakeTip{QStringLiteral("Shake while dragging to bring the basket anywhere"), QStringLiteral("hand.draw"),
                     4.5};
const Shown swipeTip{QStringLiteral("Swipe down on the notch to open"), QStringLiteral("hand.point.down"), 4};

// Runs one CoachController with its surroundings held in the fixture. Time moves only through the
// manual timeline, messages and pulses are recorded instead of shown, and the stored step lives in
// memory. A test sets up settings and bus first, starts the tour, and then advances the time to
// let the delayed work run.
class CoachControllerTest : public ::testing::Test {
protected:
    // Records each change of the stored step in order, whoever makes it, including the one a test
    // makes to set up its starting step.
    void SetUp() override {
        QObject::connect(&settings, &SettingsStore::changed, [this](const QStringList& keys) {
            if (keys.contains(QString(coachStepDefaultsKey))) {
                written.push_back(settings.integerValue(coachStepDefaultsKey));
            }
        });
    }

    // The welcome window stands in for the app's: shown once it was ever shown.
    void make() {
        // The environment holds addresses and lambdas that point into this fixture, so the fixture
        // has to outlive the controller made from it.
        CoachController::Environment environment;
        environment.settings = &settings;
        environment.bus = &bus;
        environment.schedule = timeline.scheduler();
        environment.hasBeenShown = [this] { return onboardingShown; };
        environment.isOnboardingVisible = [this] { return welcome.isVisible(); };
        environment.showMessage = [this](const NotchMessage& message) {
            shown.push_back({message.title(), message.symbol(), message.seconds()});
        };
        environment.pulse = [this] { ++pulses; };
        coach = std::make_unique<CoachController>(std::move(environment));
    }
    void start() {
        make();
        coach->start(model);
    }
    // Started at a stored step with the welcome window seen, past the first evaluation.
    void startRunningAt(Step step) {
        // The step and the flag must be in place before the start, because the controller reads
        // them to decide where to begin. The recorded writes are cleared last, so written holds
        // only what the tour does from here on.
        settings.setValue(coachStepDefaultsKey, qint64(rawValue(step)));
        onboardingShown = true;
        start();
        timeline.advance(CoachController::startDelay);
        written.clear();
    }
    // Advancing by 0 runs the work queued for the next turn without letting any real delay pass.
    void openPanel() {
        model.setPresentation(NotchPresentation::expanded);
        timeline.advance(0);
    }
    // Does not advance the time: the tests step through the delay after closing themselves.
    void closePanel() { model.setPresentation(NotchPresentation::collapsed); }
    // A window of the app closes (the welcome window or any other).
    void closeAWindow(QWindow& window) {
        // Shown first, because hiding a window that was never visible would not count as a close.
        window.show();
        window.hide();
    }
    Step stored() const { return static_cast<Step>(settings.integerValue(coachStepDefaultsKey)); }

    MemorySettingsStore settings;
    FeatureBus bus;
    testing::ManualScheduler timeline;
    NotchViewModel model{NotchViewModel::Services{}};
    QWindow welcome;
    bool onboardingShown = false;
    std::vector<Shown> shown;
    int pulses = 0;
    std::vector<std::int64_t> written;
    // Declared last and therefore destroyed first, while the settings, the bus, the timeline and
    // the model it refers to still exist.
    std::unique_ptr<CoachController> coach;
};

TEST_F(CoachControllerTest, FirstLaunchWaitsForTheWelcomeWindowThenShowsTheHoverTipOnce) {
    // The start itself chooses the hover step and stores it; running and showing tips come later.
    start();
    EXPECT_EQ(coach->state().step, Step::hover);
    EXPECT_EQ(stored(), Step::hover);
    timeline.advance(CoachController::startDelay);
    // The first evaluation is over, but the welcome window has never been shown, so the tour does
    // not begin.
    EXPECT_FALSE(coach->isRunning());
    EXPECT_TRUE(shown.empty());

    // The welcome window opens: shown, on screen; the tour stays silent.
    onboardingShown = true;
    welcome.show();
    // Ending call mode asks for a new evaluation, as the call mode test shows. This one comes
    // while the welcome window is on screen and must be turned down.
    bus.setCallModeActive(true);
    bus.setCallModeActive(false);
    timeline.advance(1);
    EXPECT_FALSE(coach->isRunning());
    EXPECT_TRUE(shown.empty());

    welcome.hide();
    // Stops just short of the delay and then completes it, which pins both that nothing comes
    // early and that the tip comes on time.
    timeline.advance(CoachController::windowClosedDelay - 0.1);
    EXPECT_TRUE(shown.empty());
    timeline.advance(0.1);
    EXPECT_TRUE(coach->isRunning());
    EXPECT_EQ(shown, std::vector<Shown>{hoverTip});
    EXPECT_EQ(pulses, 1);

    // At most once per run, however often it is evaluated again.
    QWindow other;
    closeAWindow(other);
    timeline.advance(1);
    bus.setCallModeActive(true);
    bus.setCallModeActive(false);
    timeline.advance(1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(pulses, 1);
    // Showing the tip does not complete the step; only what the user does moves the tour on.
    EXPECT_EQ(coach->state().step, Step::hover);
}

TEST_F(CoachControllerTest, MinimalModeAsksForAClick) {
    // Set before the start, as the tip is chosen when it is shown.
    settings.setValue(OrblyDefaults::minimalMode, true);
    startRunningAt(Step::hover);
    EXPECT_EQ(shown, std::vector<Shown>{clickTip});
}

TEST_F(CoachControllerTest, TheStoredStepDecidesWhereTheTourStarts) {
    // An invalid QVariant stands for no stored value at all.
    struct Case {
        const char* name;
        QVariant stored;
        bool onboardingShown;
        Step step;
    };
    // Whole numbers outside 0 to 3 end the tour, even when the welcome window was not seen. A
    // value that is no whole number counts as nothing stored: 1.5 is not cut down to 1 (drop) but
    // gives hover, and the text "1" gives done. With nothing stored the welcome flag decides,
    // since someone who saw the window before has no need of the tour.
    const std::vector<Case> cases{
        {"above the steps", qint64(7), false, Step::done},
        {"below the steps", qint64(-1), false, Step::done},
        {"a step", qint64(2), true, Step::gestures},
        {"a whole double", 1.0, true, Step::drop},
        {"a fraction", 1.5, false, Step::hover},
        {"text is not a number", QStringLiteral("1"), true, Step::done},
        {"nothing, welcome seen", QVariant(), true, Step::done},
        {"nothing, welcome not seen", QVariant(), false, Step::hover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case has written its step back, so it is removed; otherwise the cases with
        // nothing stored would find it.
        settings.remove(coachStepDefaultsKey);
        if (c.stored.isValid()) {
            settings.setValue(coachStepDefaultsKey, c.stored);
        }
        onboardingShown = c.onboardingShown;
        shown.clear();
        start();
        EXPECT_EQ(coach->state().step, c.step);
        // Written back as a whole number.
        EXPECT_EQ(settings.value(coachStepDefaultsKey), QVariant::fromValue<qint64>(rawValue(c.step)));
        // Started a second time before the first evaluation. For the done cases this must not set
        // the tour running either.
        coach->start(model);
        timeline.advance(CoachController::startDelay);
        if (c.step == Step::done) {
            // Done observes nothing and shows nothing.
            EXPECT_FALSE(coach->isRunning());
            openPanel();
            // Counted up from the current value, because the bus is shared by all cases and only a
            // rise counts as a drop.
            bus.setShelfItemCount(bus.shelfItemCount() + 1);
            EXPECT_EQ(coach->state().step, Step::done);
            EXPECT_TRUE(shown.empty());
            closePanel();
        }
        // Destroyed before the next case changes the settings, so the old controller does not take
        // part in it.
        coach.reset();
    }
}

// Goes through the whole tour: opening the panel leads from hover (0) to drop (1), a file on the
// shelf to gestures (2), and a used gesture to done (3).
TEST_F(CoachControllerTest, TheTourMovesForwardAndStoresEachStep) {
    startRunningAt(Step::hover);
    ASSERT_TRUE(coach->isRunning());
    openPanel();
    EXPECT_EQ(coach->state().step, Step::drop);
    // The empty shelf's tab is selected for the drop.
    EXPECT_EQ(model.tab(), NotchTab::shelf);
    // Opening the panel again does not move it back or on.
    closePanel();
    openPanel();
    EXPECT_EQ(coach->state().step, Step::drop);
    bus.setShelfItemCount(1);
    EXPECT_EQ(coach->state().step, Step::gestures);
    // The panel is still open, so the gesture tips are due but held back until it closes.
    EXPECT_TRUE(coach->tipPending());
    coach->send(CoachEvent::gestureUsed);
    EXPECT_EQ(coach->state().step, Step::done);
    EXPECT_FALSE(coach->isRunning());
    // Each step was stored once and in order; opening the panel again wrote nothing.
    EXPECT_EQ(written, (std::vector<std::int64_t>{1, 2, 3}));
    // Done is final and ignores every later event.
    coach->send(CoachEvent::skipped);
    bus.setShelfItemCount(2);
    EXPECT_EQ(written.size(), 3u);
}

TEST_F(CoachControllerTest, WithoutTheShelfJarOpeningThePanelEndsTheTour) {
    // This is a copy: the model changes only when the layout is handed back by setJars. It happens
    // before the start, so the tour begins without the shelf.
    JarLayout layout = model.jars();
    layout.setEnabled(false, Jar::shelf);
    model.setJars(layout);
    startRunningAt(Step::hover);
    EXPECT_FALSE(coach->state().shelfEnabled);
    openPanel();
    // With no shelf to drop on, the drop and gesture steps are both passed over.
    EXPECT_EQ(coach->state().step, Step::done);
    EXPECT_EQ(stored(), Step::done);
}

TEST_F(CoachControllerTest, TheShelfJarIsFollowedWhileTheTourRuns) {
    startRunningAt(Step::hover);
    JarLayout layout = model.jars();
    layout.setEnabled(false, Jar::shelf);
    model.setJars(layout);
    EXPECT_FALSE(coach->state().shelfEnabled);
    // Only followed: the step moves at the next event.
    EXPECT_EQ(coach->state().step, Step::hover);
    openPanel();
    EXPECT_EQ(coach->state().step, Step::done);
}

TEST_F(CoachControllerTest, ADropInTheHoverStepGoesStraightToTheGestures) {
    // Two files lie on the shelf before the start. They are the count to compare with, not a drop.
    bus.setShelfItemCount(2);
    startRunningAt(Step::hover);
    // A removal is no drop.
    bus.setShelfItemCount(1);
    EXPECT_EQ(coach->state().step, Step::hover);
    // From 1 back to 2 is a drop although the count only returns to where it began: each change is
    // compared with the count before it, not with the one at the start.
    bus.setShelfItemCount(2);
    EXPECT_EQ(coach->state().step, Step::gestures);
    EXPECT_EQ(stored(), Step::gestures);
}

TEST_F(CoachControllerTest, NothingCountsBeforeTheTourRuns) {
    start();
    // Not running yet (the first evaluation is 1.5 s away): a drop is only counted.
    bus.setShelfItemCount(1);
    // Only the next turn is run here, not the start delay, so the tour is still waiting and an
    // opened panel must not complete the hover step.
    openPanel();
    EXPECT_EQ(coach->state().step, Step::hover);
}

TEST_F(CoachControllerTest, CallModeHoldsTheTipsAndItsEndEvaluatesAgain) {
    bus.setCallModeActive(true);
    settings.setValue(coachStepDefaultsKey, qint64(0));
    onboardingShown = true;
    start();
    timeline.advance(CoachController::startDelay);
    // The tour runs during call mode and could still follow events; only its tips are withheld.
    EXPECT_TRUE(coach->isRunning());
    EXPECT_TRUE(shown.empty());
    bus.setCallModeActive(false);
    EXPECT_TRUE(shown.empty());
    // On the next turn.
    timeline.advance(0);
    EXPECT_EQ(shown, std::vector<Shown>{hoverTip});
}

TEST_F(CoachControllerTest, CallModeStopsTheSecondGestureTip) {
    startRunningAt(Step::gestures);
    ASSERT_EQ(shown, std::vector<Shown>{shakeTip});
    // Call mode begins between the two tips of a pair. The second is dropped, and the pair does
    // not count as shown.
    bus.setCallModeActive(true);
    timeline.advance(CoachController::secondGestureTipDelay);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(coach->state().gestureTipShows, 0);
}

TEST_F(CoachControllerTest, TheGestureTipsShowInPairsAndEndTheTourAfterTwo) {
    startRunningAt(Step::gestures);
    EXPECT_EQ(shown, std::vector<Shown>{shakeTip});
    EXPECT_FALSE(coach->tipPending());
    timeline.advance(CoachController::secondGestureTipDelay);
    EXPECT_EQ(shown, (std::vector<Shown>{shakeTip, swipeTip}));
    // A pair is counted when its second tip appears, not at the first.
    EXPECT_EQ(coach->state().gestureTipShows, 1);
    QWindow other;
    closeAWindow(other);
    // The two delays follow one another: the closed window leads to an evaluation, which shows the
    // first tip and starts the wait for the second. This completes the second pair, four tips in
    // all, and the tour ends by itself.
    timeline.advance(CoachController::windowClosedDelay + CoachController::secondGestureTipDelay);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_EQ(coach->state().step, Step::done);
    EXPECT_EQ(stored(), Step::done);
}

TEST_F(CoachControllerTest, AnOpenPanelSkipsTheSecondGestureTipUncounted) {
    startRunningAt(Step::gestures);
    ASSERT_EQ(shown.size(), 1u);
    // Opened while the second tip is waiting for its delay.
    openPanel();
    timeline.advance(CoachController::secondGestureTipDelay);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(coach->state().gestureTipShows, 0);
    // Nothing is pending any more: closing the panel brings nothing back.
    closePanel();
    timeline.advance(CoachController::collapsedDelay + CoachController::secondGestureTipDelay);
    EXPECT_EQ(shown.size(), 1u);
    // The next evaluation shows the pair again.
    QWindow other;
    closeAWindow(other);
    timeline.advance(CoachController::windowClosedDelay + CoachController::secondGestureTipDelay);
    // The pair starts from its first tip again, which is why the shake tip is there twice, and
    // only the completed pair is counted.
    EXPECT_EQ(shown, (std::vector<Shown>{shakeTip, shakeTip, swipeTip}));
    EXPECT_EQ(coach->state().gestureTipShows, 1);
}

TEST_F(CoachControllerTest, TheGestureTipsFollowTheDropOnceThePanelCloses) {
    startRunningAt(Step::drop);
    openPanel();
    bus.setShelfItemCount(1);
    ASSERT_EQ(coach->state().step, Step::gestures);
    // The step has moved on, but the panel is open and no tip may appear over it.
    EXPECT_TRUE(shown.empty());
    closePanel();
    // As with the welcome window, the time stops just before the delay ends and then completes it.
    timeline.advance(CoachController::collapsedDelay - 0.1);
    EXPECT_TRUE(shown.empty());
    timeline.advance(0.1);
    EXPECT_EQ(shown, std::vector<Shown>{shakeTip});
}

TEST_F(CoachControllerTest, TheDropCardShowsForTheEmptyShelfDuringTheDropStep) {
    startRunningAt(Step::hover);
    CoachCardModel card(*coach);
    EXPECT_FALSE(card.showsDropCard());
    EXPECT_EQ(card.hint(), QStringLiteral("Drag any file from the Desktop up here"));
    int changes = 0;
    // Counts the notifications, so the checks below also show that one change is announced once
    // and not repeated.
    QObject::connect(&card, &CoachCardModel::showsDropCardChanged, [&] { ++changes; });
    openPanel();
    EXPECT_TRUE(card.showsDropCard());
    EXPECT_EQ(changes, 1);
    // A drop replaces it with the shelf and moves on.
    bus.setShelfItemCount(1);
    EXPECT_FALSE(card.showsDropCard());
    EXPECT_EQ(coach->state().step, Step::gestures);
    EXPECT_EQ(changes, 2);
}

TEST_F(CoachControllerTest, TheCardsSkipEndsTheTour) {
    startRunningAt(Step::drop);
    CoachCardModel card(*coach);
    // The card model answers yes without the panel ever being opened: the drop step and the empty
    // shelf are enough.
    ASSERT_TRUE(card.showsDropCard());
    card.skip();
    EXPECT_EQ(coach->state().step, Step::done);
    EXPECT_FALSE(coach->isRunning());
    EXPECT_FALSE(card.showsDropCard());
    // Skipping goes from drop (1) straight to done (3); the gestures step is never stored.
    EXPECT_EQ(written, std::vector<std::int64_t>{3});
    // The observations went with it.
    openPanel();
    bus.setShelfItemCount(3);
    QWindow other;
    closeAWindow(other);
    timeline.advance(5);
    EXPECT_EQ(written.size(), 1u);
    EXPECT_TRUE(shown.empty());
    // A card that outlives the tour shows nothing.
    coach.reset();
    // The card was built on a controller that no longer exists, so it has to notice this itself;
    // skipping must then do nothing.
    EXPECT_FALSE(card.showsDropCard());
    card.skip();
}

// In both cases the shelf with its drop card cannot come up: the mirror is on, or there is no
// shelf tab. Switching tabs would be pointless then.
TEST_F(CoachControllerTest, TheShelfTabIsSelectedOnlyWhenItCanShowTheCard) {
    struct Case {
        const char* name;
        std::function<void(NotchViewModel&)> arrange;
    };
    const std::vector<Case> cases{
        {"the mirror is on", [](NotchViewModel& model) { model.setMirrorOn(true); }},
        {"the shelf tab is hidden",
         [](NotchViewModel& model) {
             model.setTabs(TabPreferences({NotchTab::home, NotchTab::timers}, NotchTab::home));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A model of its own for each case, so the mirror switched on in the first does not carry
        // over into the second.
        NotchViewModel local{NotchViewModel::Services{}};
        c.arrange(local);
        settings.setValue(coachStepDefaultsKey, qint64(0));
        onboardingShown = true;
        make();
        coach->start(local);
        timeline.advance(CoachController::startDelay);
        // Set by hand, because openPanel works on the fixture's model and not on this one.
        local.setPresentation(NotchPresentation::expanded);
        timeline.advance(0);
        // The step moves on as usual; only the change of tab is left out.
        EXPECT_EQ(coach->state().step, Step::drop);
        EXPECT_EQ(local.tab(), NotchTab::home);
        // The controller was started on the local model, which ends with this round, so it has to
        // go first.
        coach.reset();
    }
}

}  // namespace
}  // namespace orbly::onboarding
