// The teleprompter's controller over a scripted recognition engine and frames the test
// drives with chosen time stamps.
#include "app/calls/teleprompter_controller.h"
#include "app/calls/teleprompter_text_view.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/dictation/mock_dictation_engine.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace orbly::test {
namespace {

// Nine words, so a position runs from 0 to 9 and the last word has index 8. The counts, times and
// targets below depend on that length.
const QString fox = QStringLiteral("the quick brown fox jumps over the lazy dog");

DictationEvent heard(const QString& text, bool isFinal = false) {
    return DictationEvent::segmentOf(DictationSegment(text, isFinal));
}

// Runs the event loop for several rounds, because handling one posted event may post the next. The
// mock engine's events reach the controller here, so a test can still act between a start and its
// first words.
void deliver() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class TeleprompterControllerTest : public ::testing::Test {
protected:
    // A controller over the current preferences; each start makes a mock engine that replays
    // `script` (or fails with `startError`).
    std::unique_ptr<TeleprompterController> make() {
        // The environment points at the fixture's settings and clock, and its lambdas capture the
        // fixture itself. The controller must therefore go before the fixture does, which holds as
        // long as a test keeps it in a local variable.
        TeleprompterController::Environment environment;
        environment.settings = &settings;
        environment.clock = &clock;
        environment.locale = DictationLocale(QStringLiteral("en-US"));
        environment.soundInput = [this] { return soundInput; };
        // The script and startError are read when an engine is made, not when make() is called. A
        // test can change either one between two starts of the same controller, and the next run
        // picks it up.
        environment.makeEngine = [this]() -> std::unique_ptr<DictationEngine> {
            ++engines;
            auto engine = std::make_unique<MockDictationEngine>(QStringLiteral("mock"), script,
                                                                std::vector<DictationEvent>{},
                                                                DictationAvailability{});
            engine->startError = startError;
            return engine;
        };
        auto controller = std::make_unique<TeleprompterController>(prefs, std::move(environment));
        // Frames need a view: without one, playing starts no link, as the last test shows.
        controller->attachView(&view);
        return controller;
    }
    // Frames from `from` every `step` seconds, `count` of them.
    static void frames(TeleprompterController& controller, double from, double step, int count) {
        // Each stamp is computed from the start instead of summed, so rounding does not build up.
        // The first frame after a start only sets the reference time, so `count` frames give count
        // - 1 steps.
        for (int i = 0; i < count; ++i) {
            controller.tick(from + step * i);
        }
    }

    CallNotesPreferences prefs;
    MemorySettingsStore settings;
    ManualClock clock{100};
    TeleprompterTextView view;
    std::vector<DictationEvent> script;
    // Empty means the engine starts normally.
    std::optional<DictationError> startError;
    platform::SoundInput soundInput = platform::SoundInput::available;
    // Engines made so far, which tells whether a start was tried at all and whether it was tried
    // again.
    int engines = 0;
};

// Voice pacing is on, so this also shows that the check for an empty script comes before any pacer
// or engine is made: the microphone is not touched for nothing.
TEST_F(TeleprompterControllerTest, AnEmptyScriptNeverPlays) {
    prefs.prompterVoicePaced = true;
    auto controller = make();
    EXPECT_TRUE(controller->isEmpty());
    controller->perform(TeleprompterCommand::togglePlay);
    EXPECT_FALSE(controller->isPlaying());
    EXPECT_FALSE(controller->hasLink());
    EXPECT_EQ(controller->pacer(), nullptr);
    EXPECT_EQ(engines, 0);
}

TEST_F(TeleprompterControllerTest, TimedPlaybackEndsAtTheWordCountAndStartsOverAtTheTop) {
    prefs.prompterWPM = 120;  // two words a second
    auto controller = make();
    controller->loadScript(fox);
    EXPECT_EQ(controller->totalSeconds(), 5);  // 9 words at 2 a second: 4.5, halves away from zero
    controller->perform(TeleprompterCommand::togglePlay);
    ASSERT_TRUE(controller->hasLink());
    // Each quarter second moves half a word. The first frame moves nothing and the next 18 cover
    // the nine words, so the end comes at stamp 14.5; the 21 frames left over must not push the
    // position past 9.
    frames(*controller, 10, 0.25, 40);
    EXPECT_EQ(controller->model().position(), 9);
    EXPECT_FALSE(controller->isPlaying());
    EXPECT_FALSE(controller->hasLink());
    // The 4.5 seconds played are cut down to whole seconds here, while the total was rounded up to
    // 5. Remaining is still 0 at the end, so it cannot be the difference of the two shown values,
    // which would be 1.
    EXPECT_EQ(controller->elapsedSeconds(), 4);
    EXPECT_EQ(controller->remainingSeconds(), 0);
    // Position 9 lies past the last word, so the highlight stays on index 8.
    EXPECT_EQ(view.highlighted(), 8);

    // Toggling at the end rewinds both position and elapsed time before playing; otherwise
    // playback would stop again at once.
    controller->perform(TeleprompterCommand::togglePlay);
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_EQ(controller->model().position(), 0);
    EXPECT_EQ(controller->elapsedSeconds(), 0);
    EXPECT_TRUE(controller->hasLink());
}

TEST_F(TeleprompterControllerTest, TheFirstFrameMovesNothingAndAStallAtMostAQuarterSecond) {
    prefs.prompterWPM = 120;
    auto controller = make();
    controller->loadScript(fox);
    controller->perform(TeleprompterCommand::togglePlay);
    controller->tick(50);
    EXPECT_EQ(controller->model().position(), 0);
    // Two seconds have passed but only 0.25 count, which at two words a second is half a word. A
    // frozen screen thus does not make the text leap ahead.
    controller->tick(52);
    EXPECT_DOUBLE_EQ(controller->model().position(), 0.5);
    EXPECT_DOUBLE_EQ(controller->model().elapsed(), 0.25);
    // Published values wait for a whole second.
    int changes = 0;
    // Connected only now, so that the signals of loading and starting are not counted. Elapsed
    // stands at 0.25; the next ticks bring it to 0.5, 0.75 and 1.0, and only the last changes the
    // shown second.
    QObject::connect(controller.get(), &TeleprompterController::changed, [&changes] { ++changes; });
    controller->tick(52.25);
    controller->tick(52.5);
    EXPECT_EQ(changes, 0);
    controller->tick(52.75);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->elapsedSeconds(), 1);
}

TEST_F(TeleprompterControllerTest, VoiceModeEasesTowardWhatWasHeardAndStopsTheLinkThere) {
    prefs.prompterVoicePaced = true;
    script = {heard(QStringLiteral("the quick brown"))};
    auto controller = make();
    controller->loadScript(fox);
    controller->perform(TeleprompterCommand::togglePlay);
    EXPECT_TRUE(controller->listening());
    // Nothing heard yet: the screen is still.
    EXPECT_FALSE(controller->hasLink());
    deliver();
    // Three words heard give target 3, the position just after "brown", which is the next word to
    // be read.
    ASSERT_EQ(controller->target(), std::optional<double>(3));
    ASSERT_TRUE(controller->hasLink());

    controller->tick(1);
    EXPECT_EQ(controller->model().position(), 0);
    double expected = 0;
    int frame = 1;
    // The limit of 200 frames ends the loop if the target is never reached.
    while (controller->target() && frame < 200) {
        controller->tick(1 + frame / 60.0);
        // Each frame of a sixtieth of a second covers a ninth of the distance left: from 0 toward
        // 3 the position goes to 0.333, then 0.630, and so on, ever more slowly.
        expected += (3 - expected) / 9;
        // The frame that arrives clears the target and sets the position to exactly 3, so the
        // easing formula no longer applies to it.
        if (controller->target()) {
            EXPECT_NEAR(controller->model().position(), expected, 1e-9) << frame;
        }
        ++frame;
    }
    EXPECT_EQ(controller->model().position(), 3);
    // The final jump onto the target must be small: under 0.18 of a word, the distance at which a
    // frame's step falls below 0.02. The easing alone gets there after 24 steps, since 3 *
    // (8/9)^24 is about 0.178.
    EXPECT_LT(std::abs(3 - expected), 0.02 * 9);
    // Guards against the text jumping to the target in a few frames.
    EXPECT_GT(frame, 20);
    EXPECT_FALSE(controller->hasLink());
    // Only the link stops while there is nowhere to move; the run goes on and waits for more
    // words. Elapsed time stays at 0 because voice mode does not count it.
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_EQ(controller->elapsedSeconds(), 0);
}

TEST_F(TeleprompterControllerTest, VoiceModeNeverStopsAtTheEnd) {
    prefs.prompterVoicePaced = true;
    // The words heard begin at the script's second word, yet the target is 5: the aligner finds
    // the place in the text instead of counting the words heard.
    script = {heard(QStringLiteral("over the lazy dog"))};
    auto controller = make();
    controller->loadScript(QStringLiteral("jumps over the lazy dog"));
    controller->perform(TeleprompterCommand::togglePlay);
    deliver();
    ASSERT_EQ(controller->target(), std::optional<double>(5));
    frames(*controller, 1, 0.1, 30);
    // Position 5 is the end of this script, where timed playback would have stopped. Here the run
    // keeps playing and listening.
    EXPECT_EQ(controller->model().position(), 5);
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_TRUE(controller->listening());
    EXPECT_EQ(controller->model().elapsed(), 0);
    EXPECT_EQ(controller->elapsedSeconds(), 0);
}

TEST_F(TeleprompterControllerTest, CommandsWriteTheirPreferencesAndExitWritesNothing) {
    struct Case {
        const char* name;
        TeleprompterCommand command;
        bool writes;
        std::int64_t wpm;
    };
    // The wpm column is the speed expected after the command. "Faster" at 220 stays at 220 but
    // still writes; "slower" takes off 10.
    const Case cases[] = {
        {"faster at the top", TeleprompterCommand::faster, true, 220},
        {"slower", TeleprompterCommand::slower, true, 210},
        {"bigger text", TeleprompterCommand::biggerText, true, 220},
        {"restart", TeleprompterCommand::restart, false, 220},
        {"exit", TeleprompterCommand::exit, false, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so a key found in it can only come from this case's command.
        MemorySettingsStore fresh;
        prefs.prompterWPM = 220;
        TeleprompterController::Environment environment;
        environment.settings = &fresh;
        TeleprompterController controller(prefs, std::move(environment));
        controller.loadScript(fox);
        // Playing before the command, so that the exit case can show the pause.
        controller.perform(TeleprompterCommand::togglePlay);
        bool pausedAtExit = false;
        int exits = 0;
        controller.onExit = [&] {
            ++exits;
            // Taken inside the callback, because exit must pause before it calls onExit; a check
            // after perform() could not tell the order.
            pausedAtExit = !controller.isPlaying();
        };
        controller.perform(c.command);
        EXPECT_EQ(controller.wpm(), c.wpm);
        // A command that changes one preference writes all three of these keys: bigger text stores
        // the speed and the mirror setting too.
        EXPECT_EQ(fresh.storedValue(CallNotesPreferences::prompterWPMKey).has_value(), c.writes);
        EXPECT_EQ(fresh.storedValue(CallNotesPreferences::prompterFontSizeKey).has_value(), c.writes);
        EXPECT_EQ(fresh.storedValue(CallNotesPreferences::prompterMirrorKey).has_value(), c.writes);
        if (c.writes) {
            EXPECT_EQ(fresh.storedValue(CallNotesPreferences::prompterWPMKey)->toLongLong(), c.wpm);
        }
        EXPECT_EQ(exits, c.command == TeleprompterCommand::exit ? 1 : 0);
        if (exits) {
            EXPECT_TRUE(pausedAtExit);
        }
    }
}

// A refused microphone where there is nothing to allow (no sound server, no source) says
// there is no microphone, not "Allow the microphone".
TEST_F(TeleprompterControllerTest, AMissingMicrophoneIsSaidAsSuch) {
    prefs.prompterVoicePaced = true;
    // The engine fails with the same error in all three cases. Only the sound input differs, so
    // the status text must be chosen from that.
    startError = DictationError::permissionDenied(SystemPermission::microphone);
    struct Case {
        platform::SoundInput input;
        QString status;
    };
    const Case cases[] = {
        {platform::SoundInput::noServer, QStringLiteral("No microphone: no sound server is running")},
        {platform::SoundInput::noSource, QStringLiteral("No microphone is connected")},
        {platform::SoundInput::available, QStringLiteral("Allow the microphone to dictate")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        soundInput = c.input;
        auto controller = make();
        controller->loadScript(fox);
        controller->perform(TeleprompterCommand::togglePlay);
        EXPECT_EQ(controller->voiceStatus(), c.status);
        EXPECT_TRUE(controller->voiceFailed());
    }
}

TEST_F(TeleprompterControllerTest, AStartFailureScrollsByTimeUntilVoicePacingIsSwitchedOffAndOn) {
    prefs.prompterVoicePaced = true;
    prefs.prompterWPM = 120;
    startError = DictationError::of(DictationError::Kind::localeUnavailable);
    auto controller = make();
    controller->loadScript(fox);
    controller->perform(TeleprompterCommand::togglePlay);
    EXPECT_TRUE(controller->voiceFailed());
    EXPECT_EQ(controller->voiceStatus(), startError->message());
    EXPECT_FALSE(controller->listening());
    // The link runs at once, since scrolling by time does not wait for words as voice mode does.
    ASSERT_TRUE(controller->hasLink());
    controller->tick(1);
    controller->tick(1.25);
    EXPECT_DOUBLE_EQ(controller->model().position(), 0.5);
    // The frames did not try the engine again; a failed start stays failed until the user switches
    // voice pacing.
    EXPECT_EQ(engines, 1);

    // Off clears the status; on again while playing tries the microphone again.
    controller->setVoicePaced(false);
    EXPECT_FALSE(controller->hasVoiceStatus());
    EXPECT_FALSE(controller->voiceFailed());
    EXPECT_FALSE(settings.storedValue(CallNotesPreferences::prompterVoicePacedKey).value_or(QVariant()).toBool());
    // Must come before voice pacing is switched on, which makes the new engine right away, without
    // another togglePlay.
    startError.reset();
    controller->setVoicePaced(true);
    EXPECT_EQ(engines, 2);
    EXPECT_TRUE(controller->listening());
    EXPECT_FALSE(controller->hasVoiceStatus());
}

TEST_F(TeleprompterControllerTest, AFailureWhileListeningFallsBackToTimeWithoutAStatus) {
    prefs.prompterVoicePaced = true;
    prefs.prompterWPM = 120;
    // Both events arrive before any frame: the words set a target, then the failure has to drop
    // it, or the text would go on easing toward a place that was heard.
    script = {heard(QStringLiteral("the quick")), DictationEvent::failed(DictationError::engine(QStringLiteral("gone")))};
    auto controller = make();
    controller->loadScript(fox);
    controller->perform(TeleprompterCommand::togglePlay);
    deliver();
    EXPECT_TRUE(controller->voiceFailed());
    // Unlike a failed start, a failure in mid-run gives no message; the text just goes on by time.
    EXPECT_FALSE(controller->hasVoiceStatus());
    EXPECT_FALSE(controller->listening());
    // The pacer is kept after the failure but no longer runs.
    EXPECT_FALSE(controller->pacer()->isRunning());
    EXPECT_FALSE(controller->target());
    ASSERT_TRUE(controller->hasLink());
    const double before = controller->model().position();
    controller->tick(1);
    controller->tick(1.25);
    EXPECT_DOUBLE_EQ(controller->model().position(), before + 0.5);
}

TEST_F(TeleprompterControllerTest, CancelledAndStaleEventsAreIgnored) {
    prefs.prompterVoicePaced = true;
    script = {DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled))};
    auto controller = make();
    controller->loadScript(fox);
    controller->perform(TeleprompterCommand::togglePlay);
    deliver();
    // The run has ended: not listening, and nothing to say.
    EXPECT_FALSE(controller->voiceFailed());
    EXPECT_FALSE(controller->hasVoiceStatus());
    EXPECT_FALSE(controller->listening());

    // A run paused before its words arrive: they never move the text.
    script = {heard(QStringLiteral("the quick brown fox"))};
    // Pausing first makes sure that the toggle starts a new run, with the new script, instead of
    // ending the present one.
    controller->pause();
    controller->perform(TeleprompterCommand::togglePlay);
    // The run's words are still queued at this point. When deliver() brings them, they belong to a
    // run that is over and must be dropped.
    controller->pause();
    deliver();
    EXPECT_FALSE(controller->target());
    EXPECT_EQ(controller->model().position(), 0);
    EXPECT_FALSE(controller->listening());
}

TEST_F(TeleprompterControllerTest, ANewScriptReseedsTheAlignerAtTheClampedWord) {
    prefs.prompterVoicePaced = true;
    script = {heard(QStringLiteral("the quick brown fox jumps"))};
    auto controller = make();
    controller->loadScript(fox);
    controller->perform(TeleprompterCommand::togglePlay);
    deliver();
    // Enough frames to settle on exactly 5, the position the new scripts start from.
    frames(*controller, 1, 0.1, 30);
    ASSERT_EQ(controller->model().position(), 5);
    ASSERT_FALSE(controller->pacer()->transcript().isEmpty());

    // The same text still re-seeds; a shorter one clamps the position first.
    controller->loadScript(fox);
    // Loading keeps the reader's place but clears what was heard, so old words are not matched
    // against the new text.
    EXPECT_EQ(controller->pacer()->aligner().position, 5);
    EXPECT_TRUE(controller->pacer()->transcript().isEmpty());
    controller->loadScript(QStringLiteral("one two three"));
    // The position may stand at 3, the end of three words, but the aligner needs a word that
    // exists and so takes the last index, 2.
    EXPECT_EQ(controller->model().position(), 3);
    EXPECT_EQ(controller->pacer()->aligner().position, 2);
    // Three words give four entries, one more than the word count.
    EXPECT_EQ(view.wordY().size(), 4u);
}

TEST_F(TeleprompterControllerTest, LaterSettingsDoNotReachAnExistingController) {
    // Loaded from an empty store, so the controller gets the defaults checked below. The values
    // written afterwards all differ from them, so any that leaked through would show.
    prefs = CallNotesPreferences::load(settings);
    auto controller = make();
    settings.setValue(CallNotesPreferences::prompterWPMKey, 200);
    settings.setValue(CallNotesPreferences::prompterFontSizeKey, 36.0);
    settings.setValue(CallNotesPreferences::prompterMirrorKey, true);
    settings.setValue(CallNotesPreferences::prompterVoicePacedKey, true);
    EXPECT_EQ(controller->wpm(), 140);
    EXPECT_EQ(controller->fontSize(), 30);
    EXPECT_FALSE(controller->mirrored());
    EXPECT_FALSE(controller->voicePaced());
}

TEST_F(TeleprompterControllerTest, WithoutAViewNoLinkRuns) {
    // Built directly, because make() would attach the view.
    TeleprompterController controller(prefs);
    controller.loadScript(fox);
    controller.perform(TeleprompterCommand::togglePlay);
    // Playing and having a link are separate states: the run is on, though no frames can come yet.
    EXPECT_TRUE(controller.isPlaying());
    EXPECT_FALSE(controller.hasLink());
    // The view's arrival starts it.
    controller.attachView(&view);
    EXPECT_TRUE(controller.hasLink());
}

}  // namespace
}  // namespace orbly::test
