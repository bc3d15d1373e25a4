/*
 * Runs a DictationController through whole dictation runs against the fakes of ControllerFixture
 * and checks what comes out: deliveries, peeks, the live activity, announcements and grabbed keys.
 * A test sets options and permissions, starts the controller, presses or holds the trigger, feeds
 * events into the engine's stream and then reads the run state. Time moves only as the tests move
 * the clock, so deadlines such as 8 s, 30 s or 600 s are checked just before and just after. Work
 * that the controller puts off is let through by settle(), so a check placed before settle()
 * proves that something happened at once.
 */
#include "tests/app/dictation/dictation_controller_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;
using Phase = DictationActivity::Phase;
using Kind = DictationError::Kind;

TEST(DictationControllerTest, AHeldShortcutDictatesAndHandsTheEngineTextOn) {
    ControllerFixture f;
    // With the mock no test code speaks: the two sentences checked below come from the engine
    // itself. Options like this one are set before start().
    f.useMock = true;
    f.start();
    EXPECT_TRUE(f.keys.registered().contains(DictationHotKey::triggerID)) << "the default shortcut is grabbed";

    f.press();
    // One second is long enough to count as a hold, so the run stays unlatched and the key-up ends
    // it. A 0.25 s press would latch it instead.
    f.advance(1.0);
    EXPECT_TRUE(f.bus.dictationActive());
    ASSERT_TRUE(f.lastActivity());
    EXPECT_EQ(f.lastActivity()->phase, Phase::listening());
    EXPECT_FALSE(f.lastActivity()->latched);
    EXPECT_TRUE(f.escapeGrabbed());
    EXPECT_EQ(f.reader.announced, QStringList{QStringLiteral("Dictation started")});

    f.release();
    f.settle();
    ASSERT_EQ(f.deliveredTexts.size(), 1u);
    EXPECT_TRUE(f.deliveredTexts[0].contains(QStringLiteral("Dictation is listening.")));
    EXPECT_TRUE(f.deliveredTexts[0].contains(QStringLiteral("That is all for now.")));
    EXPECT_FALSE(f.deliveries[0].voiceNote);
    EXPECT_FALSE(f.bus.dictationActive());
    // The run leaves one trace in each place: one delivery, one recent entry on the bus and one
    // peek naming where the text went. The live activity, the Escape grab and the run state must
    // all be gone by then.
    EXPECT_EQ(f.bus.recentDictations().size(), 1u);
    ASSERT_EQ(f.peeks.size(), 1u);
    EXPECT_EQ(f.peeks[0].phase, Phase::inserted(QStringLiteral("Editor")));
    EXPECT_FALSE(f.activities.back()) << "the live activity is cleared";
    EXPECT_FALSE(f.escapeGrabbed());
    EXPECT_FALSE(f.controller->runState());
    EXPECT_EQ(f.controller->machine().state, DictationTriggerMachine::State::idle());
}

// The stream ends normally here, but with no delivery there is no result to report, so the run
// closes without an inserted or failed peek.
TEST(DictationControllerTest, WithoutDeliveryAFinishedRunEndsWithoutAPhase) {
    ControllerFixture f;
    f.withDelivery = false;
    f.start();
    f.hold(1.0);
    f.engine->yield(DictationEvent::ready());
    f.settle();
    f.release();
    f.settle();
    EXPECT_FALSE(f.controller->runState());
    EXPECT_TRUE(f.peeks.empty());
}

TEST(DictationControllerTest, APressWhileAShortcutIsRecordedAndItsReleaseDoNothing) {
    ControllerFixture f;
    f.start();
    // The notice takes effect inside post(), with no settle() between it and the checks.
    // Suspending gives the trigger's registration back, so the keys typed for a new shortcut
    // cannot start a run.
    f.recording.post(true);
    EXPECT_TRUE(f.hotKey.suspended());
    EXPECT_FALSE(f.keys.registered().contains(DictationHotKey::triggerID));

    f.press();
    f.advance(1.0);
    f.release();
    f.settle();
    // The engine count shows that the press was not merely cancelled later: no run got as far as
    // making an engine. The idle trigger machine shows that no half-seen key-down is left over to
    // confuse the next press.
    EXPECT_EQ(f.enginesMade, 0);
    EXPECT_FALSE(f.controller->runState());
    EXPECT_EQ(f.controller->machine().state, DictationTriggerMachine::State::idle());

    f.recording.post(false);
    EXPECT_FALSE(f.hotKey.suspended());
    EXPECT_TRUE(f.keys.registered().contains(DictationHotKey::triggerID));
}

TEST(DictationControllerTest, SwitchingOffMidRunEndsItAtOnceWithoutDeliveryAndDropsTheEngine) {
    ControllerFixture f;
    f.start();
    f.press();
    f.settle();
    f.engine->yield(DictationEvent::ready());
    f.engine->speak(QStringLiteral("keep this"));
    f.settle();
    ASSERT_TRUE(f.controller->runState());

    // No settle() stands between this call and the next two checks, so both the run and the engine
    // must be dropped inside setEnabled(false).
    f.controller->setEnabled(false);
    EXPECT_FALSE(f.controller->runState()) << "ended at once, not when the stream answers";
    EXPECT_EQ(*f.enginesAlive, 0);
    // Gives anything still queued a chance to arrive. The text spoken before the switch-off must
    // not be delivered even then, and no peek may appear.
    f.settle();
    EXPECT_TRUE(f.deliveries.empty());
    EXPECT_TRUE(f.peeks.empty());
    EXPECT_FALSE(f.bus.dictationActive());
    EXPECT_TRUE(f.keys.registered().empty()) << "trigger and Escape released";
    EXPECT_GE(f.card->closes, 1);
}

TEST(DictationControllerTest, AWakeWithTheKeyAlreadyReleasedEndsTheHold) {
    // The two passes differ in what the controller learns on waking. Without a reading of the live
    // modifiers it still takes the key as held, so the second key-down is no new press and starts
    // nothing. With an empty set of flags it sees that the key is up, ends the hold, and the same
    // key-down starts a run.
    for (const bool checkOnWake : {false, true}) {
        ControllerFixture f;
        f.settings.setValue(DictationSettings::Keys::trigger, QStringLiteral("rightOption"));
        f.start();
        ASSERT_TRUE(f.keyTap.isRunning());
        std::optional<platform::ModifierFlags> live;
        if (checkOnWake) {
            live = platform::ModifierFlags{};
        }
        // The old controller goes first. A plain assignment would build the new one while the old
        // one still existed, and for that time both would be attached to the same fixture objects.
        f.controller = nullptr;
        f.controller = std::make_unique<DictationController>([&] {
            auto services = f.services();
            services.liveModifierFlags = [&live] { return live; };
            return services;
        }());
        FeatureEnvironment environment;
        environment.bus = &f.bus;
        f.controller->attach(environment);
        f.controller->setEnabled(true);

        f.tap.sendFlagsChanged(platform::ModifierFlags::option | platform::ModifierFlags::rightOption, 1);
        f.settle();
        ASSERT_TRUE(f.controller->runState()) << "right Alt held";
        f.controller->systemWillSleep();
        // The run itself ends on going to sleep, in both passes. What waking has to settle is only
        // whether the key still counts as held.
        EXPECT_FALSE(f.controller->runState());
        f.controller->systemDidWake();
        f.advance(1.0);

        // The key went up during sleep; the next hold must start a run.
        f.tap.sendFlagsChanged(platform::ModifierFlags::option | platform::ModifierFlags::rightOption, 2);
        f.settle();
        EXPECT_EQ(f.controller->runState().has_value(), checkOnWake) << checkOnWake;
    }
}

// An idle engine is kept for 30 s after a run and a new run calls off the pending release. The
// first run ends at 0 s and the second at about 20 s. At 49.5 s the first release would be long
// past due, yet the engine is there; at 50.5 s the second release has taken it.
TEST(DictationControllerTest, TheEngineServesRunsWithinThirtySecondsAndGoesAfter) {
    ControllerFixture f;
    f.start();
    f.press();
    f.settle();
    f.controller->handleEscape();
    f.settle();
    ASSERT_FALSE(f.controller->runState());
    // Pins the count at one, so that the same count after the second press means reuse and not a
    // late first creation.
    ASSERT_EQ(f.enginesMade, 1);

    f.advance(20);
    f.press();
    f.settle();
    EXPECT_EQ(f.enginesMade, 1) << "a run 20 s later uses the same engine";
    f.controller->handleEscape();
    f.settle();

    f.advance(29.5);
    EXPECT_TRUE(f.controller->hasEngine()) << "the first run's release was cancelled";
    f.advance(1.0);
    EXPECT_FALSE(f.controller->hasEngine());
    EXPECT_EQ(*f.enginesAlive, 0);
}

// A short press of 0.25 s turns into a hands-free run: the key-up latches it instead of finishing.
// From then on the next key-down is the stop, and the key-up belonging to that key-down must be
// swallowed, or it could be taken as the end of another press.
TEST(DictationControllerTest, ATapLatchesAndTheNextKeyDownFinishes) {
    ControllerFixture f;
    f.start();
    f.hold(0.25);
    f.engine->yield(DictationEvent::ready());
    f.settle();
    ASSERT_TRUE(f.controller->runState());
    EXPECT_TRUE(f.controller->runState()->latched);
    EXPECT_TRUE(f.lastActivity()->latched);
    EXPECT_TRUE(f.reader.announced.contains(QStringLiteral("Hands-free. Press the key again to stop.")));
    EXPECT_EQ(f.engine->finishCount, 0);

    // Three seconds stay below the 8 s limit for a latched run without speech, so the run is still
    // there to receive the text.
    f.advance(3);
    f.engine->speak(QStringLiteral("hands free text"));
    f.press();
    f.settle();
    EXPECT_EQ(f.engine->finishCount, 1) << "finished on key-down";
    ASSERT_EQ(f.deliveredTexts.size(), 1u);
    // The engine spoke the words without a capital or a full stop. Both are added on the way to
    // the delivery.
    EXPECT_EQ(f.deliveredTexts[0], QStringLiteral("Hands free text."));

    f.release();
    f.settle();
    EXPECT_EQ(f.enginesMade, 1);
    EXPECT_EQ(f.engine->beginCount, 1) << "its key-up starts nothing";
    EXPECT_FALSE(f.controller->runState());
}

TEST(DictationControllerTest, AHoldReleasedBeforeReadyFinishesOnceStarted) {
    ControllerFixture f;
    f.settings.setValue(DictationSettings::Keys::liveText, true);
    // The engine takes the finish request but does not end its stream, which holds the run in its
    // finishing phase long enough to look at it.
    f.configureEngine = [](DrivenEngine& engine) { engine.finishes = false; };
    f.start();
    f.press();
    // Moves the clock without settling, so the start of the engine is still pending when the key
    // goes up. The 0.6 s make it a hold and not a tap, so the release asks for a finish, which has
    // to be remembered until there is something to finish.
    f.timers.clock->setUptime(f.timers.clock->uptime() + 0.6);
    f.release();
    ASSERT_TRUE(f.controller->runState());
    EXPECT_TRUE(f.controller->runState()->pendingFinish);

    f.settle();
    EXPECT_EQ(f.engine->finishCount, 1) << "stopped as soon as it started";
    // The ready event comes after the finish request. It must not take the phase back to listening
    // or bring up the live card, although live text is switched on.
    f.engine->yield(DictationEvent::ready());
    f.settle();
    ASSERT_TRUE(f.lastActivity());
    EXPECT_EQ(f.lastActivity()->phase, Phase::finishing());
    EXPECT_EQ(f.card->shows, 0) << "no live card for a run that is already finishing";
    EXPECT_TRUE(f.bus.dictationActive());
}

TEST(DictationControllerTest, TheLiveCardAndLiveTextFollowTheSetting) {
    ControllerFixture f;
    f.settings.setValue(DictationSettings::Keys::liveText, true);
    f.start();
    f.press();
    f.settle();
    f.engine->yield(DictationEvent::ready());
    // The false marks the words as not final, so they show up as volatile text and may still be
    // replaced.
    f.engine->speak(QStringLiteral("first words"), false);
    f.engine->yield(DictationEvent::levelOf(0.9));
    f.settle();
    EXPECT_EQ(f.card->shows, 1);
    EXPECT_EQ(f.live.liveText().volatileText, QStringLiteral("first words"));
    EXPECT_NE(f.live.bars(), DictationWaveform().bars) << "the level reached the bars";

    f.advance(1);
    f.release();
    f.settle();
    EXPECT_FALSE(f.card->live) << "hidden when the run finishes";
    EXPECT_TRUE(f.live.liveText().isEmpty());
    // A freshly made waveform gives the bars at rest. Comparing with it shows that the level of
    // this run does not linger into the next one.
    EXPECT_EQ(f.live.bars(), DictationWaveform().bars);
}

// The safety stops of hands-free and held runs.
TEST(DictationControllerTest, SafetyStops) {
    {
        // A 0.1 s press latches the run. Nothing is said, so it is still there after 7.9 s and
        // gone after 8.1 s. The engine is cancelled and not finished, as there is no text to wait
        // for, and the user sees the no-speech failure.
        SCOPED_TRACE("latched and silent for 8 s");
        ControllerFixture f;
        f.start();
        f.hold(0.1);
        f.engine->yield(DictationEvent::ready());
        f.settle();
        f.advance(7.9);
        EXPECT_TRUE(f.controller->runState());
        f.advance(0.2);
        EXPECT_FALSE(f.controller->runState());
        EXPECT_EQ(f.engine->cancelCount, 1);
        ASSERT_EQ(f.peeks.size(), 1u);
        EXPECT_EQ(f.peeks[0].phase, Phase::failed(DictationError::of(Kind::noSpeech)));
        EXPECT_TRUE(f.deliveries.empty());
    }
    {
        // Once something was said the limit is 60 s from the last segment. "one" at 5 s sets the
        // deadline to 65 s and "two" at 55 s moves it to 115 s. The run therefore lives at 114.9 s
        // and finishes at 115.1 s, this time with a delivery because there is text.
        SCOPED_TRACE("each segment moves the silence deadline to 60 s after it");
        ControllerFixture f;
        f.start();
        f.hold(0.1);
        f.engine->yield(DictationEvent::ready());
        f.settle();
        f.advance(5);
        f.engine->speak(QStringLiteral("one"));
        f.settle();
        f.advance(50);
        f.engine->speak(QStringLiteral("two"));
        f.engine->speak(QStringLiteral("   "));
        f.settle();
        f.advance(59.9);
        EXPECT_TRUE(f.controller->runState()) << "blank text is no speech";
        EXPECT_EQ(f.engine->finishCount, 0);
        f.advance(0.2);
        EXPECT_EQ(f.engine->finishCount, 1);
        ASSERT_EQ(f.deliveries.size(), 1u) << "silence finishes and delivers";
        EXPECT_FALSE(f.controller->runState());
    }
    {
        // The total length is capped whatever the user says. Nineteen steps of 30 s make 570 s,
        // 29.9 s more make 599.9 s, and the last 0.2 s cross the limit. The 30 s gaps stay under
        // the 60 s silence limit, so silence cannot be what ends the run.
        SCOPED_TRACE("600 s finishes a held run while it speaks");
        ControllerFixture f;
        f.start();
        f.press();
        f.settle();
        f.engine->yield(DictationEvent::ready());
        f.settle();
        for (int i = 0; i < 19; ++i) {
            f.advance(30);
            f.engine->speak(QStringLiteral("still talking"));
            f.settle();
        }
        f.advance(29.9);
        EXPECT_TRUE(f.controller->runState());
        f.advance(0.2);
        EXPECT_EQ(f.engine->finishCount, 1);
        EXPECT_EQ(f.deliveries.size(), 1u);
        // The key is still down when the cap ends the run, so its key-up arrives with no run to
        // finish and must not begin one.
        f.release();
        f.settle();
        EXPECT_EQ(f.engine->beginCount, 1) << "the key-up of the held key starts nothing";
    }
}

TEST(DictationControllerTest, TheSafetyTimerNeverFiresSoonerThanFiftyMilliseconds) {
    ControllerFixture f;
    f.start();
    f.hold(0.1);
    f.engine->yield(DictationEvent::ready());
    f.settle();
    // The deadlines count from this uptime, which the run has once it is ready. The 8.0 s delay
    // checked next is the no-speech limit.
    const double start = *f.controller->runState()->uptimeStart;
    ASSERT_DOUBLE_EQ(f.timerDelays.back(), 8.0);
    // The timer comes 10 ms before the no-speech deadline: it is armed again, for no less
    // than 50 ms.
    f.timers.clock->setUptime(start + 7.99);
    // Runs the newest timer task by hand, as if it had fired early. Only 10 ms are left, so the
    // new delay is raised to the 50 ms minimum, which keeps early timers from re-arming in a tight
    // loop.
    f.timerTasks.back()();
    EXPECT_DOUBLE_EQ(f.timerDelays.back(), DictationController::minimumTimerDelay);
    // The uptime is now 8.03 s, past the deadline, but the run lives on because the limit is
    // checked when the timer fires. That happens 50 ms after re-arming, within the next 0.02 s
    // step.
    f.advance(0.04);
    EXPECT_TRUE(f.controller->runState());
    f.advance(0.02);
    EXPECT_FALSE(f.controller->runState());
    EXPECT_EQ(f.peeks.back().phase, Phase::failed(DictationError::of(Kind::noSpeech)));
}

TEST(DictationControllerTest, ASecondReadyChangesNothing) {
    ControllerFixture f;
    f.start();
    f.press();
    f.settle();
    f.engine->yield(DictationEvent::ready());
    f.settle();
    const auto startedAt = f.controller->runState()->startedAt;
    const auto published = f.activities.size();
    // Moves the time on so that a start time taken again at the second ready would differ from the
    // first. With a still clock the check could not tell the two apart.
    f.timers.clock->advance(2);
    f.engine->yield(DictationEvent::ready());
    f.settle();
    EXPECT_EQ(f.controller->runState()->startedAt, startedAt);
    EXPECT_EQ(f.activities.size(), published);
    EXPECT_EQ(f.reader.announced.count(QStringLiteral("Dictation started")), 1);
}

TEST(DictationControllerTest, EscapeCancelsARunAndIsFreeAfterIt) {
    ControllerFixture f;
    f.start();
    // Escape is free before the run and free again after it. The controller holds the key only
    // while there is a run to cancel, so that other programs get it the rest of the time.
    EXPECT_FALSE(f.escapeGrabbed());
    f.press();
    f.settle();
    f.engine->yield(DictationEvent::ready());
    f.settle();
    ASSERT_TRUE(f.escapeGrabbed());

    ASSERT_TRUE(f.keys.press(HotKeySpec{DictationHotKey::escapeKeyCode, {}}));
    f.settle();
    EXPECT_FALSE(f.controller->runState());
    EXPECT_EQ(f.engine->cancelCount, 1);
    EXPECT_TRUE(f.peeks.empty()) << "a cancel shows nothing";
    EXPECT_TRUE(f.reader.announced.contains(QStringLiteral("Dictation cancelled")));
    EXPECT_FALSE(f.escapeGrabbed());
    // With the grab gone, the same key press finds no one registered for it and reports false.
    EXPECT_FALSE(f.keys.press(HotKeySpec{DictationHotKey::escapeKeyCode, {}}));
}

TEST(DictationControllerTest, EventsOfAnEndedRunAreIgnored) {
    ControllerFixture f;
    // Keeps the first run's stream open after its cancel, so that it can still send events into
    // the time of the second run.
    f.configureEngine = [](DrivenEngine& engine) { engine.cancelEndsStream = false; };
    f.start();
    f.press();
    f.settle();
    f.engine->yield(DictationEvent::ready());
    f.settle();
    // A copy of the first run's continuation. It still reaches the old stream when the second run
    // has opened its own.
    auto stale = *f.engine->continuation;
    f.controller->systemWillSleep();
    f.controller->systemDidWake();
    f.settle();
    ASSERT_FALSE(f.controller->runState());

    f.press();
    f.settle();
    ASSERT_TRUE(f.controller->runState());
    // The second run has its own number, which shows that it is a new run and not the first one
    // carried over the sleep.
    EXPECT_EQ(f.controller->runState()->id, 2);
    const auto published = f.activities.size();
    stale.yield(DictationEvent::ready());
    stale.yield(DictationEvent::segmentOf(DictationSegment(QStringLiteral("old"), true, std::nullopt, std::nullopt)));
    // Of the three late events this is the most harmful one: taken as the current run's, it would
    // end a run whose key is still held.
    stale.yield(DictationEvent::finished());
    f.settle();
    EXPECT_TRUE(f.controller->runState()) << "the current run goes on";
    EXPECT_FALSE(f.controller->runState()->startedAt) << "the old run's ready does not start this one";
    EXPECT_EQ(f.activities.size(), published);
    EXPECT_TRUE(f.deliveries.empty());
}

// How runs that cannot start end.
TEST(DictationControllerTest, FailuresBeforeTheEngineRuns) {
    using Availability = DictationAvailability;
    // Each row sets the permissions and the engine's answers and states how the press must end. A
    // permission not asked yet is requested and the run ends quietly, since the system's prompt
    // takes over. One that is denied or restricted is not requested again and gives a failure
    // peek. Errors of the dictation kind pass through unchanged, while other exceptions become
    // missing assets during preparation or an engine error naming the exception type at the start.
    const struct Case {
        const char* name;
        DictationPermissionState microphone;
        DictationPermissionState speech;
        Availability availability;
        std::function<void(DrivenEngine&)> configure;
        std::optional<Phase> phase;  // nothing: ends without a peek
        std::vector<SystemPermission> requested;
        // True where the engine is expected to open its event stream, which tells a run that got
        // through from one stopped on the way.
        bool begins;
    } cases[] = {
        {"microphone not asked", DictationPermissionState::notAsked, DictationPermissionState::granted,
         Availability::of(Availability::Kind::available), {}, std::nullopt, {SystemPermission::microphone}, false},
        {"microphone denied", DictationPermissionState::denied, DictationPermissionState::granted,
         Availability::of(Availability::Kind::available), {},
         Phase::failed(DictationError::permissionDenied(SystemPermission::microphone)), {}, false},
        {"microphone restricted", DictationPermissionState::restricted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::available), {},
         Phase::failed(DictationError::permissionDenied(SystemPermission::microphone)), {}, false},
        {"engine asks for a permission not asked", DictationPermissionState::granted,
         DictationPermissionState::notAsked, Availability::needsPermission(SystemPermission::speechRecognition), {},
         std::nullopt, {SystemPermission::speechRecognition}, false},
        {"engine asks for a denied permission", DictationPermissionState::granted, DictationPermissionState::denied,
         Availability::needsPermission(SystemPermission::speechRecognition), {},
         Phase::failed(DictationError::permissionDenied(SystemPermission::speechRecognition)), {}, false},
        {"assets prepared", DictationPermissionState::granted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::needsAssets), {}, std::nullopt, {}, true},
        {"assets fail with a dictation error", DictationPermissionState::granted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::needsAssets),
         [](DrivenEngine& e) { e.prepareError = DictationError::of(Kind::localeUnavailable); },
         Phase::failed(DictationError::of(Kind::localeUnavailable)), {}, false},
        {"assets fail otherwise", DictationPermissionState::granted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::needsAssets), [](DrivenEngine& e) { e.prepareThrows = true; },
         Phase::failed(DictationError::of(Kind::assetsMissing)), {}, false},
        {"unsupported locale", DictationPermissionState::granted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::unsupportedLocale), {},
         Phase::failed(DictationError::of(Kind::localeUnavailable)), {}, false},
        {"unsupported system", DictationPermissionState::granted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::unsupportedSystem), {},
         Phase::failed(DictationError::of(Kind::unsupportedSystem)), {}, false},
        {"start fails with a dictation error", DictationPermissionState::granted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::available),
         [](DrivenEngine& e) { e.beginError = DictationError::of(Kind::microphoneBusy); },
         Phase::failed(DictationError::of(Kind::microphoneBusy)), {}, false},
        {"start fails otherwise", DictationPermissionState::granted, DictationPermissionState::granted,
         Availability::of(Availability::Kind::available), [](DrivenEngine& e) { e.beginThrows = true; },
         Phase::failed(DictationError::engine(QStringLiteral("std::runtime_error"))), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        f.statuses[SystemPermission::microphone] = c.microphone;
        f.statuses[SystemPermission::speechRecognition] = c.speech;
        // The engine is made on the press, so the row's answers are handed over as a hook that has
        // to be in place before it. The row is captured by reference and outlives the fixture.
        f.configureEngine = [&c](DrivenEngine& engine) {
            engine.availabilityResult = c.availability;
            if (c.configure) {
                c.configure(engine);
            }
        };
        f.start();
        f.press();
        f.settle();
        EXPECT_EQ(f.requested, c.requested);
        EXPECT_EQ(f.engine->continuation.has_value(), c.begins);
        // The row that gets through leaves its run going, so the checks for an ended run below do
        // not apply to it.
        if (c.begins) {
            EXPECT_EQ(f.engine->prepareCount, 1);
            EXPECT_TRUE(f.controller->runState());
            continue;
        }
        EXPECT_FALSE(f.controller->runState());
        // A failed start must also reset the trigger machine, though the key is still down.
        // Otherwise the next press would meet a machine that still thinks it is in a run.
        EXPECT_EQ(f.controller->machine().state, DictationTriggerMachine::State::idle());
        EXPECT_FALSE(f.escapeGrabbed());
        if (c.phase) {
            ASSERT_EQ(f.peeks.size(), 1u);
            EXPECT_EQ(f.peeks[0].phase, *c.phase);
            // The failure is spoken as well as shown, with the same message, so a screen reader
            // user learns why nothing started.
            EXPECT_EQ(f.reader.announced.back(), c.phase->error.message());
        } else {
            EXPECT_TRUE(f.peeks.empty());
        }
    }
}

TEST(DictationControllerTest, EngineErrorsAndStreamEnds) {
    {
        SCOPED_TRACE("an engine error ends the run with it");
        ControllerFixture f;
        f.start();
        f.press();
        f.settle();
        f.engine->yield(DictationEvent::ready());
        // The error goes out as the last event of the stream and reaches the peek unchanged, text
        // included.
        f.engine->end(DictationEvent::failed(DictationError::engine(QStringLiteral("sphinx#3"))));
        f.settle();
        ASSERT_EQ(f.peeks.size(), 1u);
        EXPECT_EQ(f.peeks[0].phase, Phase::failed(DictationError::engine(QStringLiteral("sphinx#3"))));
    }
    {
        SCOPED_TRACE("a stream that ends without finished");
        ControllerFixture f;
        f.start();
        f.press();
        f.settle();
        // Closes the stream with neither a finished nor a failed event. The run must not hang
        // waiting for one; it ends without a peek, as there is no error to show.
        f.engine->continuation->finish();
        f.settle();
        EXPECT_FALSE(f.controller->runState());
        EXPECT_TRUE(f.peeks.empty());
    }
}

TEST(DictationControllerTest, RunsAreRefusedWhereTheyCannotStart) {
    {
        SCOPED_TRACE("screen locked");
        ControllerFixture f;
        // The lock check is one of the services given at construction, so the controller is built
        // anew with it and then attached and switched on by hand instead of through start().
        f.controller = std::make_unique<DictationController>([&] {
            auto services = f.services();
            services.isScreenLocked = [] { return true; };
            return services;
        }());
        FeatureEnvironment environment;
        environment.bus = &f.bus;
        f.controller->attach(environment);
        f.controller->setEnabled(true);
        f.press();
        f.settle();
        EXPECT_FALSE(f.controller->runState());
        EXPECT_EQ(f.controller->machine().state, DictationTriggerMachine::State::idle());
    }
    {
        SCOPED_TRACE("set-up not completed with the microphone missing");
        ControllerFixture f;
        // Until set-up is completed, a missing permission opens the set-up instead of a failure
        // peek. The check comes before the engine is made, hence the count of zero.
        f.settings.setValue(DictationSettings::Keys::setupCompleted, false);
        f.statuses[SystemPermission::microphone] = DictationPermissionState::denied;
        f.start();
        f.press();
        f.settle();
        EXPECT_FALSE(f.controller->runState());
        EXPECT_EQ(f.setupShown, 1);
        EXPECT_EQ(f.enginesMade, 0);
    }
    {
        // The on-device engine without its model: the run would fail, so set-up shows.
        SCOPED_TRACE("set-up not completed with speech recognition restricted for the on-device engine");
        ControllerFixture f;
        f.settings.setValue(DictationSettings::Keys::setupCompleted, false);
        f.statuses[SystemPermission::speechRecognition] = DictationPermissionState::restricted;
        // Makes the chosen engine depend on speech recognition. The restricted state then counts
        // as missing, just as a denied microphone does above.
        f.needsSpeech = true;
        f.start();
        f.press();
        f.settle();
        EXPECT_FALSE(f.controller->runState());
        EXPECT_EQ(f.setupShown, 1);
        EXPECT_EQ(f.enginesMade, 0);
    }
    {
        SCOPED_TRACE("asleep");
        ControllerFixture f;
        f.start();
        // No wake follows, so the press falls into the sleep and must be ignored.
        f.controller->systemWillSleep();
        f.press();
        f.settle();
        EXPECT_FALSE(f.controller->runState());
    }
}

TEST(DictationControllerTest, TheVoiceNoteChordMakesAVoiceNoteRun) {
    ControllerFixture f;
    f.settings.setValue(DictationSettings::Keys::voiceNotes, true);
    f.start();
    EXPECT_TRUE(f.keys.registered().contains(DictationHotKey::voiceNoteID));
    // The first argument is the key going down, the second picks the voice-note chord. The call
    // goes straight to the controller; that the chord is grabbed is checked just before.
    f.controller->handleTrigger(true, true);
    f.settle();
    ASSERT_TRUE(f.controller->runState());
    EXPECT_EQ(f.controller->runState()->voiceNote, VoiceNoteDestination::notes);
}

// The modifier key needs a tap, and the tap needs input monitoring. It runs only when that is
// granted. The permission is requested only if it was not asked before and the user has just
// picked the key, so launching or re-enabling never brings up a prompt.
TEST(DictationControllerTest, TheModifierTriggerFollowsInputMonitoring) {
    const struct {
        DictationPermissionState monitoring;
        bool interactive;
        bool tapRuns;
        bool asked;
    } cases[] = {
        {DictationPermissionState::granted, false, true, false},
        {DictationPermissionState::notAsked, false, false, false},
        {DictationPermissionState::notAsked, true, false, true},
        {DictationPermissionState::denied, true, false, false},
    };
    for (const auto& c : cases) {
        ControllerFixture f;
        f.statuses[SystemPermission::inputMonitoring] = c.monitoring;
        f.start();
        if (c.interactive) {
            // The user picks the key: the store's change signal applies it.
            f.settings.setValue(DictationSettings::Keys::trigger, QStringLiteral("rightOption"));
        } else {
            // Switched off, the controller does not treat the change as the user's choice.
            // Switching it on again then applies the stored key the way a launch does.
            f.controller->setEnabled(false);
            f.settings.setValue(DictationSettings::Keys::trigger, QStringLiteral("rightOption"));
            f.controller->setEnabled(true);
        }
        f.settle();
        EXPECT_EQ(f.keyTap.isRunning(), c.tapRuns) << static_cast<int>(c.monitoring) << c.interactive;
        EXPECT_EQ(f.requested.size(), c.asked ? 1u : 0u) << static_cast<int>(c.monitoring) << c.interactive;
        EXPECT_TRUE(f.keys.registered().contains(DictationHotKey::triggerID)) << "the shortcut stays live";
    }
}

TEST(DictationControllerTest, TheFnKeyHintsShowOncePerUserAndOnlyOnTheUsersChange) {
    ControllerFixture f;
    f.settings.setValue(DictationSettings::Keys::trigger, QStringLiteral("fn"));
    // Both reasons for a hint are present from the start: a running program known to use Fn, and
    // an Fn key that already has an action. The identifier comes from the list itself, so the test
    // does not depend on its entries.
    f.running = {QStringLiteral("org.example.editor"), DictationCompetitors::known().front().bundleID};
    f.fnHasAction = true;
    f.start();
    EXPECT_TRUE(f.host.messages.empty()) << "nothing at launch";

    const auto choose = [&f](const char* trigger) {
        f.settings.setValue(DictationSettings::Keys::trigger, QString::fromLatin1(trigger));
    };
    // Moves away from Fn first, because storing the value it already has would be no change. The
    // program conflict is shown on the first change to Fn and the usage hint on the second; the
    // third has nothing left to show.
    choose("shortcut");
    choose("fn");
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].title(), DictationCompetitors::known().front().name + QStringLiteral(" also uses Fn"));
    EXPECT_EQ(f.host.messages[0].symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_DOUBLE_EQ(f.host.messages[0].seconds(), 6.0);

    choose("shortcut");
    choose("fn");
    ASSERT_EQ(f.host.messages.size(), 2u) << "the Fn usage hint on a later change";
    EXPECT_EQ(f.host.messages[1].subtitle(), QStringLiteral("In the desktop's keyboard settings"));

    choose("shortcut");
    choose("fn");
    EXPECT_EQ(f.host.messages.size(), 2u) << "each hint once";
}

TEST(DictationControllerTest, AGrantLaterStartsTheTapThroughThePermissionChange) {
    ControllerFixture f;
    f.settings.setValue(DictationSettings::Keys::trigger, QStringLiteral("rightOption"));
    f.statuses[SystemPermission::inputMonitoring] = DictationPermissionState::denied;
    f.start();
    EXPECT_FALSE(f.keyTap.isRunning());
    f.statuses[SystemPermission::inputMonitoring] = DictationPermissionState::granted;
    ASSERT_EQ(f.permissionObservers.size(), 1u);
    // Plays the permission change by hand. The observer only schedules the work, so the tap is
    // still off right after the call and starts once settle() has let the work run.
    f.permissionObservers[0]();
    EXPECT_FALSE(f.keyTap.isRunning()) << "applied on a later turn";
    f.settle();
    EXPECT_TRUE(f.keyTap.isRunning());
}

TEST(DictationControllerTest, HandlersHandedOutDoNothingOnceTheControllerIsGone) {
    ControllerFixture f;
    f.start();
    f.press();
    f.settle();
    // Destroys the controller in the middle of a run. The hot key and the key tap still hold the
    // handlers it gave them, so each handler has to notice that its controller is gone.
    f.controller.reset();
    f.hotKey.onTrigger(true, false);
    f.hotKey.onEscape();
    f.keyTap.onEvent(ModifierHoldDetector::Event::pressed);
    // Sixty seconds take in the 8 s no-speech limit and the 30 s engine release, so timers armed
    // by the run also come due without a controller. The one engine counted below is from the
    // press before.
    f.advance(60);
    EXPECT_EQ(f.enginesMade, 1);
    EXPECT_EQ(*f.enginesAlive, 0);
}

TEST(DictationControllerTest, DefaultsAreTheUnionWithTheSettingsValues) {
    const QVariantMap defaults = DictationController::defaultSettings();
    const QVariantMap settings = DictationSettings::registrationDefaults();
    // Settings must come through with their exact values, while the interface preferences below
    // are only checked for presence. If both had the same key, the settings value would have to
    // win.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        EXPECT_EQ(defaults.value(it.key()), it.value()) << it.key().toStdString();
    }
    for (const QString& key : DictationUIPreferences::registrationDefaults().keys()) {
        EXPECT_TRUE(defaults.contains(key)) << key.toStdString();
    }
    // The name and the defaults belong to the type itself, so a factory that makes nothing is
    // enough here.
    const FeatureType type = DictationController::featureType([] { return nullptr; });
    EXPECT_EQ(type.name, QStringLiteral("dictation"));
    EXPECT_EQ(type.defaultSettings(), defaults);
}

}  // namespace
}  // namespace orbly
