/*
 * Checks how the controller ties the consent machine to the world around it. Calls from the bus,
 * settings, lock and sleep, timers and recorder callbacks go in as events; recorder starts and
 * stops, the indicator, the panel, the log and the saved list come out as effects. The fakes write
 * to one shared log, so comparing it checks the order of effects as well. Many results arrive on a
 * later turn of the event loop, which is why settle() stands between an action and its checks.
 */
#include "tests/app/transcripts/call_transcript_fixture.h"


#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

using Effect = CallTranscriptConsent::Effect;

class CallTranscriptControllerTest : public TranscriptFixture {};

// The consent is built from the settings on the first attach, so a setting written before it shows
// in the gate. Attaching prunes old transcripts but does not turn the feature on; that takes a
// separate setEnabled.
TEST_F(CallTranscriptControllerTest, AttachMakesTheConsentFromTheSettingsOnceAndLeavesTheFeatureOff) {
    settings.setValue(CallTranscriptPreferences::managedDisabledKey, true);
    controller->attach(environment());
    EXPECT_TRUE(controller->isStarted());
    EXPECT_EQ(model.controller(), controller.get());
    EXPECT_TRUE(model.consent().gate().managedDisabled);
    EXPECT_FALSE(model.consent().gate().featureEnabled);
    EXPECT_TRUE(model.consent().explainerSeen());
    EXPECT_EQ(panel->attaches, 1);
    EXPECT_EQ(log, (CallLog{"prune"}));

    // A second attach does nothing: the consent stays the value made first.
    settings.setValue(CallTranscriptPreferences::managedDisabledKey, false);
    log.clear();
    // Gives the consent a gate set by event instead of by the settings, then takes a snapshot. If
    // the second attach built the consent again, the comparison below would show it.
    controller->send(CallTranscriptConsent::Event::gateChanged(CallTranscriptGate{false, false, true, true}));
    const CallTranscriptConsent before = model.consent();
    controller->attach(environment());
    EXPECT_EQ(model.consent(), before);
    EXPECT_EQ(panel->attaches, 1);
    EXPECT_TRUE(log.empty());
}

// Follows one offer on the fake clock: 15 s pass, a wake and a changed version of the same call
// arrive, and 5 s more complete the 20. Had either event restarted the offer, it would still be
// showing then.
TEST_F(CallTranscriptControllerTest, OfferShowsOnceAndEndsTwentySecondsLaterWhileStillAvailable) {
    startFeature();
    setCall(makeCall(QStringLiteral("call-1")));
    EXPECT_EQ(phase(), "available");
    EXPECT_EQ(model.offerCallID(), QStringLiteral("call-1"));
    EXPECT_TRUE(panel->wanted);

    // A later event for the same call does not restart the offer's 20 s.
    timers.advance(15);
    controller->systemDidWake();
    controller->send(CallTranscriptConsent::Event::callChanged(makeCall(QStringLiteral("call-1"), QStringLiteral("Zoom 2"))));
    // Still the one task from the first offer; the later events scheduled none.
    EXPECT_EQ(timers.tasks.size(), 1u);
    timers.advance(5);
    // The call was made as "call-1" but is remembered in upper case, so look it up in that form.
    // Being on this list is what keeps the ended offer from coming back for the same call.
    EXPECT_TRUE(model.consent().quietCallIDs().contains(QStringLiteral("CALL-1")));
    EXPECT_FALSE(model.consent().shouldOffer());
}

// The timer for an offer cannot be assumed to be current when it fires. Ending the offer must have
// no effect on the first call if another call has taken its place or the user has already gone on
// to the confirmation.
TEST_F(CallTranscriptControllerTest, StaleOfferEndsDismissNothing) {
    struct Case {
        const char* name;
        std::function<void(TranscriptFixture&)> meanwhile;
        const char* phaseAfter;
    };
    const std::vector<Case> cases{
        {"another call came", [](TranscriptFixture& f) { f.bus.setCurrentCall(std::make_shared<const CallContext>(makeCall(QStringLiteral("call-2")))); },
         "available"},
        {"the user opened the confirmation", [](TranscriptFixture& f) { f.controller->openStart(); }, "confirming"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Timers, consent and the offered call id survive from the previous case. A leftover task
        // would fire in the advance below and blur which offer ended.
        timers.tasks.clear();
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
        model.setOfferCallID(std::nullopt);
        make();
        startFeature();
        setCall(makeCall(QStringLiteral("call-1")));
        c.meanwhile(*this);
        settle();
        timers.advance(orbly::CallTranscriptController::offerSeconds);
        EXPECT_EQ(phase(), c.phaseAfter);
        // If the stale end were acted on, the first call would be listed here and never offered
        // again, although nobody declined it.
        EXPECT_FALSE(model.consent().quietCallIDs().contains(QStringLiteral("CALL-1")));
    }
}

// On the fake clock the first offer starts at 0 and would end at 20. The call leaves at 10 and
// returns at 12, so the second offer ends at 32. The call id is the same both times, so comparing
// ids alone could not tell the two offers apart.
TEST_F(CallTranscriptControllerTest, AnOfferShownAgainGetsItsOwnTwentySeconds) {
    startFeature();
    const CallContext call = makeCall(QStringLiteral("call-1"));
    setCall(call);
    timers.advance(10);
    setCall(std::nullopt);
    EXPECT_FALSE(model.offerCallID());
    timers.advance(2);
    setCall(call);
    EXPECT_EQ(model.offerCallID(), QStringLiteral("call-1"));
    // The first offer's end comes while the second offer shows.
    timers.advance(8);
    // The clock is at 20 here, where the first offer's end falls due; the second has been up for 8
    // s.
    EXPECT_TRUE(model.consent().shouldOffer());
    // Moves the clock to 32, which is 20 s after the second offer appeared.
    timers.advance(12);
    EXPECT_FALSE(model.consent().shouldOffer());
}

// The setting governs the unasked offer and nothing else. The phase still becomes available, so
// the palette command and openStart, which the tab can use, lead to the confirmation as before.
TEST_F(CallTranscriptControllerTest, WithTheOfferOffNothingIsOfferedButPaletteAndTabStillStart) {
    settings.setValue(CallTranscriptPreferences::offerOnCallStartKey, false);
    startFeature();
    setCall(makeCall(QStringLiteral("call-1")));
    EXPECT_EQ(phase(), "available");
    EXPECT_FALSE(model.offerCallID());
    EXPECT_FALSE(panel->wanted);
    EXPECT_TRUE(timers.tasks.empty());

    EXPECT_TRUE(registry.run(QStringLiteral("calltranscript.start"), std::nullopt));
    EXPECT_EQ(phase(), "confirming");
    // Leaves the confirmation, so that the second way in is tried from the available phase again
    // and not from a form that is already open.
    controller->send(CallTranscriptConsent::Event::cancelStart());
    ASSERT_EQ(tabs.tabs.size(), 1u);
    controller->openStart();
    EXPECT_EQ(phase(), "confirming");
}

// Lock and sleep feed one gate flag, screenLocked, which is set while either holds. An event is
// sent when the combined value changes, not for each signal, so sleeping and waking behind a
// locked screen send nothing.
TEST_F(CallTranscriptControllerTest, LockAndSleepMakeOneGateEventBetweenThem) {
    startFeature();
    countGateEvents();
    struct Step {
        const char* name;
        std::function<void()> act;
        int gateEventsAfter;
        bool lockedAfter;
    };
    // The steps run in order on one controller and the counts add up: lock makes 1, sleep and wake
    // leave it at 1, unlock makes 2 and the last sleep makes 3.
    const std::vector<Step> steps{
        {"lock", [this] { Q_EMIT systemEvents.screenLocked(); }, 1, true},
        {"sleep while locked", [this] { controller->systemWillSleep(); }, 1, true},
        {"wake while locked", [this] { controller->systemDidWake(); }, 1, true},
        {"unlock", [this] { Q_EMIT systemEvents.screenUnlocked(); }, 2, false},
        {"sleep", [this] { controller->systemWillSleep(); }, 3, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(gateEvents(), step.gateEventsAfter);
        EXPECT_EQ(model.consent().gate().screenLocked, step.lockedAfter);
    }
}

// A settings change is compared with the values already held. A changed gate sends a gate event, a
// changed retention prunes, and an unrelated key does neither.
TEST_F(CallTranscriptControllerTest, SettingsChangesSendOnlyWhatChanged) {
    startFeature();
    countGateEvents();
    log.clear();
    struct Case {
        const char* name;
        QString key;
        QVariant value;
        int gateEventsAfter;
        CallLog logAfter;
        TranscriptRetention retention;
    };
    // The log is cleared once before the loop, so the expected logs add up. The single "prune" in
    // the third and fourth rows is the one from the second row, which shows that neither a
    // repeated value nor a gate change prunes again.
    const std::vector<Case> cases{
        {"neither gate nor retention", QStringLiteral("callTranscript.summaryEnabled"), true, 0, {},
         TranscriptRetention::month},
        {"retention", CallTranscriptPreferences::retentionDaysKey, 7, 0, {"prune"}, TranscriptRetention::week},
        {"the same retention again", CallTranscriptPreferences::retentionDaysKey, 7, 0, {"prune"},
         TranscriptRetention::week},
        {"the administrator's switch", CallTranscriptPreferences::managedDisabledKey, true, 1, {"prune"},
         TranscriptRetention::week},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setValue(c.key, c.value);
        EXPECT_EQ(gateEvents(), c.gateEventsAfter);
        EXPECT_EQ(log, c.logAfter);
        EXPECT_EQ(model.retention(), c.retention);
    }
    EXPECT_TRUE(model.consent().gate().managedDisabled);
}

// The recorder's start is left unanswered so that the time between asking and being answered can
// be looked at. In that time the phase is starting, and what the last transcription left in the
// model is already gone.
TEST_F(CallTranscriptControllerTest, StartCaptureMakesARecorderAndStartedFollowsTheStart) {
    prepareRecorder = [](FakeRecorder& made) { made.startAnswer.reset(); };
    startFeature();
    // Leftovers from an earlier transcription, put in by hand to show that a new start clears both
    // the lines and the silence flag.
    model.setLines({TranscriptTurn(Uuid::random(), TranscriptSpeaker::you, std::nullopt, QStringLiteral("old"), 0, 1,
                                   true, false)});
    model.setCallSilent(true);
    log.clear();
    startTranscribing();
    // The order matters: the indicator is up before the recorder exists, so no capture begins
    // without it.
    EXPECT_EQ(log, (CallLog{"indicator transcribing", "recorder for " + kSessionID.toStdString(), "start"}));
    EXPECT_EQ(phase(), "starting");
    EXPECT_TRUE(model.lines().empty());
    EXPECT_FALSE(model.callSilent());

    // Answers the held start with success. The answer is queued, so the phase does not move inside
    // this call.
    recorder->pendingStart({});
    EXPECT_EQ(phase(), "starting") << "the answer is handled on a later turn";
    settle();
    EXPECT_EQ(phase(), "transcribing");
}

// Covers a start that is refused and one that throws. Both take the same path: the failure is
// logged, kept in the model with its message, and shown in the panel, and the machine then ends
// the attempt and returns to available.
TEST_F(CallTranscriptControllerTest, AFailedStartIsLoggedReportedAndShown) {
    struct Case {
        const char* name;
        std::function<void(FakeRecorder&)> prepare;
        CallTranscriptFailure failure;
        std::optional<SystemPermission> permission;
    };
    // The permission column is the one the user is pointed to. A failed tap points to system audio
    // recording and a refused microphone to the microphone; the other two failures name none. A
    // thrown exception is reported as an engine error with the text "start".
    const std::vector<Case> cases{
        {"tap failed", [](FakeRecorder& r) { r.startAnswer = std::unexpected(CallTranscriptFailure::tapFailed(-50)); },
         CallTranscriptFailure::tapFailed(-50), SystemPermission::systemAudioRecording},
        {"microphone denied",
         [](FakeRecorder& r) {
             r.startAnswer = std::unexpected(CallTranscriptFailure::permissionDenied(SystemPermission::microphone));
         },
         CallTranscriptFailure::permissionDenied(SystemPermission::microphone), SystemPermission::microphone},
        {"start threw", [](FakeRecorder& r) { r.throwOnStart = true; },
         CallTranscriptFailure::engine(DictationError::engine(QStringLiteral("start"))), std::nullopt},
        {"no call audio", [](FakeRecorder& r) { r.startAnswer = std::unexpected(CallTranscriptFailure::noCallAudio()); },
         CallTranscriptFailure::noCallAudio(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptLogTrap trap;
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
        model.clearFailure();
        prepareRecorder = c.prepare;
        make();
        startFeature();
        // Starting the feature or taking a call may already have asked for the panel, so the wish
        // is cleared to tie the later check to the failure.
        panel->wanted = false;
        startTranscribing();
        // The machine ends the attempt, which stops the recorder it just made.
        EXPECT_EQ(trap.lines, (std::vector<std::string>{"start failed: " + c.failure.message().toStdString(),
                                                        "stop " + kSessionID.toStdString() + " save=true reason=failed"}));
        EXPECT_EQ(model.failure(), c.failure.message());
        EXPECT_EQ(model.failurePermission(), c.permission);
        EXPECT_TRUE(panel->wanted);
        EXPECT_EQ(controller->recorder(), nullptr) << "the machine stopped the attempt";
        EXPECT_EQ(phase(), "available");
    }
}

// Whoever ends the transcription, the recorder is stopped with saving on and the log names the
// reason. Turning the feature off also removes the palette extension and the tab; a lock or a
// user's stop leaves both in place.
TEST_F(CallTranscriptControllerTest, StopsEndTheRecorderWithTheirReason) {
    struct Case {
        const char* name;
        std::function<void(TranscriptFixture&)> act;
        std::string logLine;
        bool extensionAndTabGone;
    };
    const std::vector<Case> cases{
        {"jar off", [](TranscriptFixture& f) { f.controller->setEnabled(false); },
         "stop " + kSessionID.toStdString() + " save=true reason=featureOff", true},
        {"screen locked", [](TranscriptFixture& f) { Q_EMIT f.systemEvents.screenLocked(); },
         "stop " + kSessionID.toStdString() + " save=true reason=screenLocked", false},
        {"user stop", [](TranscriptFixture& f) { f.controller->send(CallTranscriptConsent::Event::stop(false)); },
         "stop " + kSessionID.toStdString() + " save=true reason=user", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
        make();
        startFeature();
        startTranscribing();
        ASSERT_EQ(phase(), "transcribing");
        // Set up after the start, so it catches the stop line alone.
        TranscriptLogTrap trap;
        log.clear();
        c.act(*this);
        settle();
        EXPECT_EQ(trap.lines, (std::vector<std::string>{c.logLine}));
        EXPECT_EQ(controller->recorder(), nullptr);
        EXPECT_TRUE(contains(log, "stop save"));
        EXPECT_TRUE(contains(log, "indicator cleared"));
        EXPECT_TRUE(contains(log, "peek ended"));
        EXPECT_TRUE(contains(log, "recorder gone")) << "kept only until its stop answered";
        EXPECT_EQ(registry.extensions().empty(), c.extensionAndTabGone);
        EXPECT_EQ(tabs.tabs.empty(), c.extensionAndTabGone);
    }
}

// The saved-transcript operations learn the running transcription and end it through the
// consent machine, which deletes it.
TEST_F(CallTranscriptControllerTest, SavedOperationsSeeAndStopTheRunningTranscription) {
    // The operations reach the controller through these three hooks, which are in place before it
    // attaches. An empty one would throw when called, so they are checked first.
    ASSERT_TRUE(saved->host.runningID && saved->host.stopAndDeleteRunning && saved->host.attached);
    EXPECT_FALSE(saved->host.attached());
    startFeature();
    EXPECT_TRUE(saved->host.attached());
    EXPECT_EQ(saved->host.runningID(), std::nullopt);
    startTranscribing();
    EXPECT_EQ(saved->host.runningID(), kSessionID);
    log.clear();
    // Goes through the consent machine and not straight to the recorder, so the phase, the
    // recorder and the stored transcript end together: the recorder discards, and the stored entry
    // is then removed.
    saved->host.stopAndDeleteRunning();
    settle();
    EXPECT_EQ(phase(), "available");
    EXPECT_TRUE(contains(log, "stop discard"));
    EXPECT_TRUE(contains(log, "remove " + kSessionID.toStdString()));
    EXPECT_EQ(saved->host.runningID(), std::nullopt);
    // The views reach the operations through the controller.
    QMetaObject::invokeMethod(controller.get(), "deleteAll");
    EXPECT_TRUE(contains(log, "delete all"));
}

// A stop carries the id of the session it is meant for, and the controller compares it with the
// recorder's. The test makes the two disagree and expects the recorder to go on running without a
// log line.
TEST_F(CallTranscriptControllerTest, AStopForAnotherSessionDoesNothing) {
    startFeature();
    startTranscribing();
    ASSERT_NE(recorder, nullptr);
    // A consent value running another session than the recorder's.
    CallTranscriptConsent other(model.consent().gate(), true);
    // Walks a separate consent value through the full path to a running session: call,
    // confirmation, acknowledgement, start under a different id, capture started.
    other.handle(Event::callChanged(makeCall(QStringLiteral("call-1"))));
    other.handle(Event::openStart(CallTapPlan::processes({kCallPID})));
    other.handle(Event::setAcknowledged(true));
    other.handle(Event::confirmStart(QDateTime(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC),
                                     QStringLiteral("0F0F0F0F-0000-4000-8000-000000000000")));
    other.handle(Event::captureStarted());
    ASSERT_NE(other.session(), nullptr);
    // Swaps the value in behind the controller's back. The controller keeps its recorder for the
    // first session while the machine now believes in the other.
    model.setConsent(other);
    TranscriptLogTrap trap;
    log.clear();
    controller->send(Event::stop(false));
    settle();
    EXPECT_NE(controller->recorder(), nullptr);
    EXPECT_FALSE(contains(log, "stop save"));
    EXPECT_TRUE(trap.lines.empty());
}

// Checks the work that follows a stop and its order. A saved transcript is summarized, if that is
// on, before the list is reloaded and tidied. A deleted one is removed instead and is not
// summarized, even with summaries on.
TEST_F(CallTranscriptControllerTest, AfterAStopTheSavedListFollows) {
    struct Case {
        const char* name;
        bool deleteTranscript;
        bool summaries;
        CallLog after;
        bool lastSaved;
    };
    const std::string id = kSessionID.toStdString();
    const std::vector<Case> cases{
        // First: the model's saved map only grows over the cases.
        {"deleted", true, true, {"stop discard", "remove " + id, "reload", "reload", "tidy"}, false},
        {"saved, summaries off", false, false, {"stop save", "reload", "tidy"}, true},
        {"saved, summaries on", false, true, {"stop save", "summarize " + id, "reload", "tidy"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
        settings.setValue(CallTranscriptPreferences::summaryEnabledKey, c.summaries);
        make();
        // Gives the fake a document for the same session and call, so that a saving stop has
        // something to hand back. lastSaved is then looked up by that call's id.
        prepareRecorder = [](FakeRecorder& r) {
            const QDateTime at(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC);
            const CallTranscriptSession session{kSessionID, makeCall(QStringLiteral("call-1")),
                                                CallTapPlan::processes({kCallPID}), at, at, false};
            r.savedDocument = TranscriptDocument(session, DictationLocale(u"en-US"), Calendar::current());
        };
        startFeature();
        startTranscribing();
        log.clear();
        controller->send(CallTranscriptConsent::Event::stop(c.deleteTranscript));
        settle();
        // The log also holds entries about the indicator, the peek and the recorder's release.
        // They are left out here so that the comparison covers the order of the saving steps
        // alone.
        CallLog relevant;
        for (const std::string& entry : log) {
            if (entry.starts_with("stop") || entry.starts_with("summarize") || entry.starts_with("remove") ||
                entry == "reload" || entry == "tidy") {
                relevant.push_back(entry);
            }
        }
        EXPECT_EQ(relevant, c.after);
        EXPECT_EQ(model.lastSaved().contains(QStringLiteral("call-1")), c.lastSaved);
        model.setConsent(CallTranscriptConsent(CallTranscriptGate{}, true));
    }
}

// Callbacks are bound to the recorder they came from. The first part shows them taking effect for
// the current recorder, the second shows the same callbacks ignored once another recorder has
// taken its place.
TEST_F(CallTranscriptControllerTest, RecorderCallbacksCountOnlyForTheCurrentRecorder) {
    startFeature();
    startTranscribing();
    // The fixture's pointer moves on to the newest recorder, so the one under test is kept by its
    // own name.
    FakeRecorder* first = recorder;
    ASSERT_NE(first, nullptr);
    const std::vector<TranscriptTurn> heard{
        TranscriptTurn(Uuid::random(), TranscriptSpeaker::call, std::nullopt, QStringLiteral("hello"), 0, 1, true, false)};
    // change() carries no turns with it, so they have to be on the fake before it is called.
    first->turns = heard;
    first->change();
    EXPECT_EQ(model.lines(), first->turns);
    EXPECT_TRUE(contains(log, "recent 20"));

    first->captureEvent(CallAudioCapture::Event::callTrackSilent);
    EXPECT_TRUE(model.callSilent());
    log.clear();
    // Sound on the call track proves that system audio may be recorded, so besides clearing the
    // silence flag this event records the permission as granted.
    first->captureEvent(CallAudioCapture::Event::callTrackAudible);
    EXPECT_FALSE(model.callSilent());
    EXPECT_EQ(log, (CallLog{"system audio granted"}));

    // A failure during a running transcription ends it. After the settle below, first must not be
    // used, since the controller no longer holds that recorder.
    first->fail(CallTranscriptFailure::engine(DictationError::engine(QStringLiteral("lost"))));
    settle();
    EXPECT_EQ(controller->recorder(), nullptr);
    EXPECT_EQ(phase(), "available");
    EXPECT_TRUE(model.lines().empty());

    // A recorder still draining after its stop is no longer listened to, also once the
    // next transcription runs.
    prepareRecorder = [](FakeRecorder& r) { r.holdStop = true; };
    startTranscribing();
    FakeRecorder* stale = recorder;
    controller->send(CallTranscriptConsent::Event::stop(false));
    settle();
    // The unanswered stop is what keeps the old recorder alive, and it makes the pointer valid for
    // the callbacks sent below.
    ASSERT_TRUE(stale->pendingStop) << "still alive, its stop unanswered";
    prepareRecorder = nullptr;
    startTranscribing();
    ASSERT_EQ(phase(), "transcribing");
    ASSERT_NE(controller->recorder(), nullptr);
    log.clear();
    // Sends the old recorder's callbacks one after another. If one got through, it would show in
    // the lines, the silence flag, the failure, the log or the phase, and callProcessesGone would
    // end the new transcription.
    stale->turns = heard;
    stale->change();
    stale->captureEvent(CallAudioCapture::Event::callTrackSilent);
    stale->captureEvent(CallAudioCapture::Event::callTrackAudible);
    stale->captureEvent(CallAudioCapture::Event::callProcessesGone);
    stale->fail(CallTranscriptFailure::noCallAudio());
    settle();
    EXPECT_TRUE(model.lines().empty());
    EXPECT_FALSE(model.callSilent());
    EXPECT_FALSE(model.failure());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(phase(), "transcribing");
    // Answering the stop, here with no document, releases the old recorder. Do not touch stale
    // after this.
    stale->pendingStop(std::nullopt);
    settle();
    EXPECT_TRUE(contains(log, "recorder gone"));
}

// The call's processes disappearing counts as the end of the call, not as a failure: the recorder
// is stopped with saving on.
TEST_F(CallTranscriptControllerTest, CallProcessesGoneEndsTheTranscription) {
    startFeature();
    startTranscribing();
    recorder->captureEvent(CallAudioCapture::Event::callProcessesGone);
    settle();
    EXPECT_EQ(controller->recorder(), nullptr);
    EXPECT_TRUE(contains(log, "stop save"));
}

// Pause takes effect at once, while the answer to resume is handled later. A resume that fails is
// shown to the user like a failed start and ends the recorder, but it does not write the "start
// failed" line.
TEST_F(CallTranscriptControllerTest, PauseAndResumeReachTheRecorderAndAFailedResumeEndsIt) {
    startFeature();
    startTranscribing();
    recorder->resumeAnswer = std::unexpected(CallTranscriptFailure::noCallAudio());
    TranscriptLogTrap trap;
    log.clear();
    controller->send(CallTranscriptConsent::Event::pause());
    EXPECT_EQ(phase(), "paused");
    controller->send(CallTranscriptConsent::Event::resume());
    settle();
    // Entry 1 lies between the two recorder calls and is left unchecked; the test fixes just that
    // pause comes first and resume after it.
    EXPECT_EQ(log.at(0), "pause");
    EXPECT_EQ(log.at(2), "resume");
    EXPECT_EQ(controller->recorder(), nullptr);
    EXPECT_EQ(model.failure(), CallTranscriptFailure::noCallAudio().message());
    for (const std::string& line : trap.lines) {
        EXPECT_FALSE(line.starts_with("start failed")) << "a failed resume is not logged";
    }
}

// A change to the running call makes the controller pass the tap plan to the recorder again, even
// when the plan comes out the same. With no call feed there is nothing to point elsewhere, so the
// recorder is left alone.
TEST_F(CallTranscriptControllerTest, UpdateCaptureRetargetsTheCallSide) {
    startFeature();
    startTranscribing();
    ASSERT_TRUE(recorder->retargets.empty());
    // Same call id with a different second value. An equal call would be dropped as a repeat and
    // would never reach the recorder.
    CallContext moved = makeCall(QStringLiteral("call-1"), QStringLiteral("Zoom Meeting"));
    setCall(moved);
    ASSERT_EQ(recorder->retargets.size(), 1u);
    EXPECT_EQ(recorder->retargets.front(), CallTapPlan::processes({kCallPID}));

    // From here the recorder has no call side, so the next change must leave the count at one.
    recorder->callFeed = false;
    setCall(makeCall(QStringLiteral("call-1"), QStringLiteral("Zoom Webinar")));
    EXPECT_EQ(recorder->retargets.size(), 1u);
}

// Detaching does not wait for a stop: the recorder is abandoned, with no stop entry in the log,
// and let go at once. The indicator is cleared after the recorder is gone, so it does not go out
// while capture may still run.
TEST_F(CallTranscriptControllerTest, DetachWhileTranscribingAbandonsAndClearsTheIndicator) {
    startFeature();
    startTranscribing();
    model.setFailure(QStringLiteral("shown"));
    log.clear();
    controller->detach();
    EXPECT_EQ(log, (CallLog{"abandon", "recorder gone", "indicator cleared", "retention timer stopped"}));
    EXPECT_EQ(controller->recorder(), nullptr);
    EXPECT_FALSE(controller->isStarted());
    // Together with the lock signal sent at the end, this shows that detach drops its observers; a
    // leftover one would change the gate.
    EXPECT_EQ(controller->observerCount(), 0u);
    EXPECT_TRUE(registry.extensions().empty());
    EXPECT_FALSE(panel->wanted);
    EXPECT_FALSE(model.failure());
    EXPECT_EQ(tabs.tabs.size(), 1u) << "detach keeps the tab";

    // Nothing reaches it any more.
    Q_EMIT systemEvents.screenLocked();
    EXPECT_FALSE(model.consent().gate().screenLocked);
}

// Counts consentChanged to see how often a bus value gets through: 1 for the new call, still 1 for
// an equal one, 2 when the call ends. Calls are compared by value, not by pointer.
TEST_F(CallTranscriptControllerTest, TheBusSubscriptionDropsRepeatsAndHandlesEachValueLater) {
    startFeature();
    int published = 0;
    QObject::connect(&model, &CallTranscriptModel::consentChanged, [&published] { ++published; });
    const CallContext call = makeCall(QStringLiteral("call-1"));
    bus.setCurrentCall(std::make_shared<const CallContext>(call));
    // The setter returns before the controller has handled the value, so code that sets a call
    // must let the loop run before it reads the phase.
    EXPECT_EQ(published, 0) << "handled after a queued hop";
    settle();
    EXPECT_EQ(published, 1);
    // An equal value in a new object is no change.
    bus.setCurrentCall(std::make_shared<const CallContext>(call));
    settle();
    EXPECT_EQ(published, 1);
    bus.setCurrentCall(nullptr);
    settle();
    EXPECT_EQ(published, 2);
    EXPECT_EQ(phase(), "idle");
    EXPECT_FALSE(model.offerCallID()) << "cleared when idle";
}

// Attaching alone leaves the feature off, so a call that is already on the bus is picked up by
// setEnabled. It is sent directly, without the queued hop that later bus values take, which is why
// no settle() comes before the first check.
TEST_F(CallTranscriptControllerTest, EnablingPicksUpACallInProgress) {
    bus.setCurrentCall(std::make_shared<const CallContext>(makeCall(QStringLiteral("call-1"))));
    controller->attach(environment());
    controller->setEnabled(true);
    EXPECT_EQ(phase(), "available") << "the present call is sent at once";
    EXPECT_TRUE(controller->isSubscribed());
    // Runs whatever the new subscription has queued; hearing of the same call again must not
    // disturb the phase.
    settle();
    EXPECT_EQ(phase(), "available");
}

}  // namespace
}  // namespace orbly::testing
