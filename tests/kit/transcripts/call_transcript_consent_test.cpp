/*
 * Drives the consent state machine for call transcripts by feeding it events and comparing the
 * effects it returns and the phase it lands in. A call behind an open gate becomes available,
 * opening the start shows a form, confirming moves to starting, and a report that capture started
 * moves to transcribing, from where it can pause, resume or end. The machine itself performs
 * nothing: stopping capture, setting the indicator or reporting a failure are returned as ordered
 * effects. The fixture's helpers replay this path in order, each building on the previous one.
 * Remaining tests cover failure texts, failure equality and the string forms of reasons and
 * blockers.
 */
#include "kit/transcripts/call_transcript_consent.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;
using Consent = CallTranscriptConsent;
using Effect = Consent::Effect;
using Event = Consent::Event;
using Phase = Consent::Phase;
using Effects = std::vector<Effect>;
using State = CallTranscriptActivity::State;
using Reason = CallTranscriptStopReason;

// The four flags are, in order, feature on, screen locked, disabled by management and system
// supported. Each closed gate below differs from the open one in a single flag, so the stop reason
// it yields can come from that flag only.
constexpr CallTranscriptGate kOpen{true, false, false, true};
constexpr CallTranscriptGate kLocked{true, true, false, true};
constexpr CallTranscriptGate kManaged{true, false, true, true};
constexpr CallTranscriptGate kFeatureOff{false, false, false, true};
constexpr CallTranscriptGate kUnsupported{true, false, false, false};

// The letters in this id matter: lower-casing it gives a different string for the same call, which
// several tests use. The second id has digits only and couldn't serve for that.
const QString kCallA = u"8F0E2C4A-1B3D-4E5F-8A9B-0C1D2E3F4A5B"_s;
const QString kCallB = u"11111111-2222-4333-8444-555555555555"_s;
const QString kSession = u"C0FFEE00-0000-4000-8000-000000000001"_s;
// 100 s after 2001-01-01 00:00:00 UTC.
const QDateTime kNow(QDate(2001, 1, 1), QTime(0, 1, 40), QTimeZone::utc());

// Only the id and the app name vary, so two calls with the same id but different names stand for
// one call whose details changed.
CallContext call(const QString& id, std::optional<QString> appName = u"Zoom"_s) {
    return CallContext(id, CallDetectionSource::callApp, u"us.zoom.xos"_s, std::move(appName), std::nullopt,
                       std::nullopt, QDateTime(QDate(2025, 3, 7), QTime(9, 0), QTimeZone::utc()), {42});
}

// A plan that can capture, as openStart demands before it shows a form.
const CallTapPlan kPlan = CallTapPlan::processes({42});

// Each helper returns a fresh machine by value, so a test can change its copy without affecting
// another.
class CallTranscriptConsentTest : public ::testing::Test {
protected:
    // The bundle is global and FailureTexts replaces it with a German one, so it is set again
    // before each test to keep message checks independent of the order they run in.
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    // Open gate, call A in progress, the explainer already seen.
    static Consent available() {
        // The second argument says the explainer was already seen; with false, the form would open
        // on the explainer and ignore the tick that confirming() sets.
        Consent consent(kOpen, true);
        consent.handle(Event::callChanged(call(kCallA)));
        return consent;
    }
    // Passing false leaves the form open but unticked, which confirmStart must refuse.
    static Consent confirming(bool acknowledged = true) {
        Consent consent = available();
        consent.handle(Event::openStart(kPlan));
        consent.handle(Event::setAcknowledged(acknowledged));
        return consent;
    }
    // The order is fixed: confirmStart needs an open, ticked form, and captureStarted only has an
    // effect once a session is starting.
    static Consent transcribing() {
        Consent consent = confirming();
        consent.handle(Event::confirmStart(kNow, kSession));
        consent.handle(Event::captureStarted());
        return consent;
    }
    // Both times are kNow and the notice flag is false, which is what a session has right after
    // transcribing().
    static CallTranscriptSession session(const CallContext& c = call(kCallA)) {
        return {kSession, c, kPlan, kNow, kNow, false};
    }
    // The 100 is the session's start in seconds since 2001-01-01 UTC: kNow is 00:01:40 on that
    // day, so 60 + 40.
    static CallTranscriptActivity activity(State state) { return {state, 100, kCallA}; }
    // The effects of an ending that keeps the transcript, in the order they must be returned: stop
    // and save, clear the indicator, then show the ended activity. Effects compare as a vector, so
    // a changed order fails.
    static Effects saveStop(Reason reason) {
        return {Effect::stopCapture(kSession, true, reason), Effect::setIndicator(std::nullopt),
                Effect::peekEnded(activity(State::ended))};
    }
};

// Both conditions are needed and may arrive in either order; neither arrival returns an effect, so
// callers see the offer through the phase and shouldOffer().
TEST_F(CallTranscriptConsentTest, AnOpenGateAndACallMakeItAvailable) {
    Consent consent(kFeatureOff, false);
    EXPECT_EQ(consent.phase(), Phase::idle());
    EXPECT_FALSE(consent.call());

    EXPECT_EQ(consent.handle(Event::gateChanged(kOpen)), Effects{});
    EXPECT_EQ(consent.phase(), Phase::idle());
    EXPECT_EQ(consent.handle(Event::callChanged(call(kCallA))), Effects{});
    EXPECT_EQ(consent.phase(), Phase::available(call(kCallA)));
    EXPECT_TRUE(consent.shouldOffer());

    // A call seen behind a closed gate becomes available when the gate opens.
    Consent locked(kLocked, false);
    locked.handle(Event::callChanged(call(kCallA)));
    EXPECT_EQ(locked.phase(), Phase::idle());
    EXPECT_EQ(locked.handle(Event::gateChanged(kOpen)), Effects{});
    EXPECT_EQ(locked.phase(), Phase::available(call(kCallA)));
}

// Several obstacles can hold at once, and only the strongest is reported. Management comes before
// everything, an unsupported system before both a feature that is off and a locked screen, and a
// locked screen before a missing call. The combined gates in the table set several flags to pin
// this ranking.
TEST_F(CallTranscriptConsentTest, OpenStartReportsWhyItCannotStart) {
    const struct {
        const char* what;
        CallTranscriptGate gate;
        bool withCall;
        CallTranscriptBlocker blocker;
        const char* text;
    } cases[] = {
        {"no call", kOpen, false, CallTranscriptBlocker::noCall, "Transcripts are available during a call."},
        {"locked, with a call", kLocked, true, CallTranscriptBlocker::screenLocked,
         "Not available while the screen is locked."},
        {"locked, no call", kLocked, false, CallTranscriptBlocker::screenLocked,
         "Not available while the screen is locked."},
        {"feature off", kFeatureOff, true, CallTranscriptBlocker::featureOff,
         "Turn on Call Notes in Settings \u203A Jars to use transcripts."},
        {"unsupported before feature off", {false, true, false, false}, true,
         CallTranscriptBlocker::unsupportedSystem, "Call transcripts need PulseAudio or PipeWire."},
        {"managed before everything", {false, true, true, false}, false, CallTranscriptBlocker::managedDisabled,
         "Call transcripts are turned off by your organisation."},
    };
    for (const auto& c : cases) {
        Consent consent(c.gate, true);
        if (c.withCall) {
            consent.handle(Event::callChanged(call(kCallA)));
        }
        // A refused start must leave the whole machine as it was, so it is compared with a copy
        // taken beforehand and not just by its phase.
        const Consent before = consent;
        const Effects effects = consent.handle(Event::openStart(kPlan));
        ASSERT_EQ(effects, Effects{Effect::report(CallTranscriptFailure::blocked(c.blocker))}) << c.what;
        EXPECT_EQ(consent, before) << c.what;
        EXPECT_EQ(CallTranscriptFailure::blocked(c.blocker).message(), QString::fromUtf8(c.text)) << c.what;
    }
}

// The call itself is fine here, so the failure is reported but the offer stays, and the user can
// try again with another plan.
TEST_F(CallTranscriptConsentTest, APlanThatCapturesNothingReportsNoCallAudio) {
    Consent consent = available();
    EXPECT_EQ(consent.handle(Event::openStart(CallTapPlan::unavailable())),
              Effects{Effect::report(CallTranscriptFailure::noCallAudio())});
    EXPECT_TRUE(consent.isAvailable());
    EXPECT_FALSE(consent.form());
}

// While the explainer shows, the form takes neither a tick nor a confirmation, so nobody can
// consent before having read it.
TEST_F(CallTranscriptConsentTest, TheExplainerShowsOnceAndHidesTheForm) {
    Consent consent(kOpen, false);
    consent.handle(Event::callChanged(call(kCallA)));
    consent.handle(Event::openStart(kPlan));
    // Stops the test when there is no form, since the following lines dereference it.
    ASSERT_TRUE(consent.form());
    EXPECT_TRUE(consent.form()->showsExplainer);

    consent.handle(Event::setAcknowledged(true));
    EXPECT_FALSE(consent.form()->acknowledged) << "ignored while the explainer shows";
    EXPECT_EQ(consent.handle(Event::confirmStart(kNow, kSession)), Effects{});

    // The effect asks the caller to remember that the explainer was seen. It must be returned once
    // only, hence the empty result when the same event is repeated below.
    EXPECT_EQ(consent.handle(Event::explainerAcknowledged()), Effects{Effect::markExplainerSeen()});
    EXPECT_TRUE(consent.explainerSeen());
    EXPECT_FALSE(consent.form()->showsExplainer);
    EXPECT_EQ(consent.handle(Event::explainerAcknowledged()), Effects{});

    consent.handle(Event::setAcknowledged(true));
    consent.handle(Event::noticeCopied());
    EXPECT_TRUE(consent.form()->acknowledged);
    EXPECT_TRUE(consent.form()->noticeCopied);

    // Cancelling goes back to the offer without silencing the call; the next form has no
    // explainer and starts unticked.
    EXPECT_EQ(consent.handle(Event::cancelStart()), Effects{});
    EXPECT_TRUE(consent.shouldOffer());
    consent.handle(Event::openStart(kPlan));
    // Comparing the whole form proves that neither the tick nor the copied notice survived the
    // cancelled one; the false says that no explainer shows.
    EXPECT_EQ(*consent.form(), CallTranscriptConsentForm(call(kCallA), kPlan, false));
}

// A confirmation that arrives too late or too early must do nothing at all: no effect and no
// change of state. In two cases the form was ready, but the gate or the call changed before the
// confirmation came.
TEST_F(CallTranscriptConsentTest, ConfirmStartNeedsEverythingInPlace) {
    Consent afterGateClosed = confirming();
    afterGateClosed.handle(Event::gateChanged(kLocked));
    Consent afterAnotherCall = confirming();
    afterAnotherCall.handle(Event::callChanged(call(kCallB)));

    const struct {
        const char* what;
        Consent consent;
    } cases[] = {
        {"not acknowledged", confirming(false)},
        {"gate closed", afterGateClosed},
        {"another call", afterAnotherCall},
        {"no form", available()},
    };
    for (const auto& c : cases) {
        // The table is const and handle() changes the machine, so the event goes to a copy and the
        // original serves as the expected state.
        Consent consent = c.consent;
        EXPECT_EQ(consent.handle(Event::confirmStart(kNow, kSession)), Effects{}) << c.what;
        EXPECT_EQ(consent, c.consent) << c.what;
    }
}

// The session takes its id and start time from the event, and its call, plan and notice flag from
// the form.
TEST_F(CallTranscriptConsentTest, ConfirmingStartsASession) {
    Consent consent = confirming();
    consent.handle(Event::noticeCopied());
    const Effects effects = consent.handle(Event::confirmStart(kNow, kSession));

    CallTranscriptSession expected = session();
    expected.noticeCopied = true;
    // The indicator comes before the capture, so the user sees that transcription is on before any
    // audio is taken.
    EXPECT_EQ(effects, (Effects{Effect::setIndicator(activity(State::transcribing)), Effect::startCapture(expected)}));
    EXPECT_EQ(consent.phase(), Phase::starting(expected));
    // The activity already reads as transcribing while the phase is still starting; the two differ
    // until captureStarted arrives.
    EXPECT_EQ(consent.activity(), activity(State::transcribing));
    EXPECT_TRUE(consent.isActive());

    EXPECT_EQ(consent.handle(Event::captureStarted()), Effects{});
    EXPECT_EQ(consent.phase(), Phase::transcribing(expected));
    EXPECT_EQ(consent.handle(Event::captureStarted()), Effects{}) << "a late report changes nothing";
    EXPECT_EQ(consent.phase(), Phase::transcribing(expected));
}

// Both directions return the capture effect first and the indicator second, and keep the same
// session. A second pause returns nothing, so the capture isn't paused twice.
TEST_F(CallTranscriptConsentTest, PauseAndResume) {
    Consent consent = transcribing();
    EXPECT_EQ(consent.handle(Event::pause()),
              (Effects{Effect::pauseCapture(), Effect::setIndicator(activity(State::paused))}));
    EXPECT_EQ(consent.phase(), Phase::paused(session()));
    EXPECT_EQ(consent.activity(), activity(State::paused));
    EXPECT_EQ(consent.handle(Event::pause()), Effects{});

    EXPECT_EQ(consent.handle(Event::resume()),
              (Effects{Effect::resumeCapture(), Effect::setIndicator(activity(State::transcribing))}));
    EXPECT_EQ(consent.phase(), Phase::transcribing(session()));

    // Once the gate closed there is nothing to resume.
    consent.handle(Event::pause());
    // Closing the gate ends even a paused session, so the resume that follows finds none and the
    // phase stays idle.
    consent.handle(Event::gateChanged(kLocked));
    EXPECT_EQ(consent.handle(Event::resume()), Effects{});
    EXPECT_EQ(consent.phase(), Phase::idle());
}

// After a stop by the user, a deletion or the end of the call's audio, the machine doesn't offer
// the same call again. A failed capture wasn't the user's choice, so there the offer returns.
TEST_F(CallTranscriptConsentTest, EndingASessionSilencesTheCallUnlessCaptureFailed) {
    const auto failure = CallTranscriptFailure::tapFailed(-50);
    const struct {
        const char* what;
        Event event;
        Effects effects;
        bool offered;
    } cases[] = {
        {"stop", Event::stop(false), saveStop(Reason::user), false},
        {"stop and delete", Event::stop(true),
         {Effect::stopCapture(kSession, false, Reason::userDeleted), Effect::setIndicator(std::nullopt),
          Effect::deleteTranscript(kSession)},
         false},
        {"call audio ended", Event::callAudioEnded(), saveStop(Reason::callEnded), false},
        {"capture failed", Event::captureFailed(failure),
         [&] {
             // The failure report comes last, after the stop and indicator effects that a saved
             // ending shares.
             auto effects = saveStop(Reason::failed);
             effects.push_back(Effect::report(failure));
             return effects;
         }(),
         true},
    };
    for (const auto& c : cases) {
        // Each ending must give the same effects whether the session was running or paused.
        for (const bool paused : {false, true}) {
            Consent consent = transcribing();
            if (paused) {
                consent.handle(Event::pause());
            }
            EXPECT_EQ(consent.handle(c.event), c.effects) << c.what;
            // A silenced call is still available: the user can start again by hand, and only the
            // unprompted offer is gone.
            EXPECT_EQ(consent.phase(), Phase::available(call(kCallA))) << c.what;
            EXPECT_TRUE(consent.isAvailable());
            EXPECT_EQ(consent.shouldOffer(), c.offered) << c.what;
            EXPECT_FALSE(consent.isActive());
            // The same event is sent again now that no session exists. The stopping ones return
            // nothing, but a capture failure is still reported so that it doesn't get lost.
            EXPECT_EQ(consent.handle(c.event), c.event == Event::captureFailed(failure)
                                                   ? Effects{Effect::report(failure)}
                                                   : Effects{})
                << c.what << ": without a session";
        }
    }

    Consent dismissed = available();
    // Dismissing silences the call in the same way as stopping does, without a session having
    // existed.
    EXPECT_EQ(dismissed.handle(Event::dismissOffer()), Effects{});
    EXPECT_TRUE(dismissed.isAvailable());
    EXPECT_FALSE(dismissed.shouldOffer());
    // Ids compare ignoring letter case.
    dismissed.handle(Event::callChanged(call(kCallA.toLower(), u"Zoom call"_s)));
    EXPECT_FALSE(dismissed.shouldOffer());
    // The set keeps the id as it was first spelled; the lower-case spelling neither replaces it
    // nor adds a second entry.
    EXPECT_EQ(dismissed.quietCallIDs(), QSet<QString>{kCallA});
}

// The gate's blocker maps to the stop reason of the same name, and each of these endings saves the
// transcript.
TEST_F(CallTranscriptConsentTest, ClosingTheGateEndsTheSessionAndKeepsItsTranscript) {
    const struct {
        CallTranscriptGate gate;
        Reason reason;
    } cases[] = {
        {kLocked, Reason::screenLocked},
        {kFeatureOff, Reason::featureOff},
        {kUnsupported, Reason::unsupportedSystem},
        {kManaged, Reason::managedDisabled},
    };
    for (const auto& c : cases) {
        Consent consent = transcribing();
        Effects expected = saveStop(c.reason);
        // Being disabled by management is the one closure that also tells the user why; the other
        // three end the session without a report.
        if (c.reason == Reason::managedDisabled) {
            expected.push_back(Effect::report(CallTranscriptFailure::blocked(CallTranscriptBlocker::managedDisabled)));
        }
        EXPECT_EQ(consent.handle(Event::gateChanged(c.gate)), expected) << toString(c.reason).toStdString();
        EXPECT_EQ(consent.phase(), Phase::idle());
        EXPECT_EQ(consent.gate(), c.gate);
        // The call is remembered behind the closed gate, which lets it become available again once
        // the gate opens.
        EXPECT_TRUE(consent.call());

        // Without a session: nothing to stop, nothing reported, still idle.
        Consent offered = available();
        EXPECT_EQ(offered.handle(Event::gateChanged(c.gate)), Effects{});
        EXPECT_EQ(offered.phase(), Phase::idle());
    }
}

// Whether a session survives a change depends on the call's id alone, compared without letter
// case.
TEST_F(CallTranscriptConsentTest, CallChangesKeepOrEndTheSession) {
    // The same call with new details: the session stays, with the new call.
    Consent consent = transcribing();
    // Both id spelling and name differ, so this passes only if the ids are compared without case
    // and the new details are taken over.
    const CallContext renamed = call(kCallA.toLower(), u"Zoom Meeting"_s);
    CallTranscriptSession updated = session(renamed);
    // A running capture is told about the new details instead of being stopped and restarted, so
    // the session keeps its id and start time.
    EXPECT_EQ(consent.handle(Event::callChanged(renamed)), Effects{Effect::updateCapture(updated)});
    EXPECT_EQ(consent.phase(), Phase::transcribing(updated));
    EXPECT_EQ(consent.session()->id, kSession);
    EXPECT_EQ(consent.session()->startedAt, kNow);

    // In the form, the form's call follows.
    Consent form = confirming();
    // No capture exists yet, so nothing is returned, and the tick stays because consent was given
    // for this same call.
    EXPECT_EQ(form.handle(Event::callChanged(renamed)), Effects{});
    EXPECT_EQ(form.form()->call, renamed);
    EXPECT_TRUE(form.form()->acknowledged);

    // Another call ends the session and is offered.
    Consent other = transcribing();
    EXPECT_EQ(other.handle(Event::callChanged(call(kCallB))), saveStop(Reason::callChanged));
    EXPECT_EQ(other.phase(), Phase::available(call(kCallB)));
    EXPECT_TRUE(other.shouldOffer());
    // A session ended by a change of call doesn't silence the old one, which can be offered again
    // if it returns.
    EXPECT_TRUE(other.quietCallIDs().isEmpty());

    // The call ends.
    Consent ended = transcribing();
    // The end of the call saves the transcript with the same reason as the end of its audio, but
    // leaves the machine idle since no call is left to offer.
    EXPECT_EQ(ended.handle(Event::callChanged(std::nullopt)), saveStop(Reason::callEnded));
    EXPECT_EQ(ended.phase(), Phase::idle());
    EXPECT_FALSE(ended.call());
    EXPECT_EQ(ended.blocker(), CallTranscriptBlocker::noCall);
}

// Asking to start while a session runs is not a failure, so no blocker is reported and the session
// is untouched.
TEST_F(CallTranscriptConsentTest, OpenStartDuringASessionReportsNothing) {
    Consent consent = transcribing();
    // Sending the gate it already has must not end or restart the session, which the phase check
    // at the end confirms.
    consent.handle(Event::gateChanged(kOpen));
    EXPECT_EQ(consent.handle(Event::openStart(kPlan)), Effects{});
    EXPECT_EQ(consent.phase(), Phase::transcribing(session()));
}

// Microphone and system audio have their own texts, and another permission gets a general one.
// Neither the status code -50 nor the engine's own detail shows up in the message.
TEST_F(CallTranscriptConsentTest, FailureTexts) {
    const struct {
        CallTranscriptFailure failure;
        const char* text;
    } cases[] = {
        {CallTranscriptFailure::permissionDenied(SystemPermission::microphone),
         "Allow the microphone in system settings to transcribe your side."},
        {CallTranscriptFailure::permissionDenied(SystemPermission::systemAudioRecording),
         "Allow system audio recording in system settings to transcribe the call."},
        {CallTranscriptFailure::permissionDenied(SystemPermission::accessibility),
         "A permission is missing. Check Settings \u203A Calls."},
        {CallTranscriptFailure::tapFailed(-50),
         "Couldn't capture the call's audio. Check system audio recording in system settings."},
        {CallTranscriptFailure::engine(DictationError::engine(u"pocketsphinx: no model"_s)), "Dictation failed"},
        {CallTranscriptFailure::engine(DictationError::of(DictationError::Kind::microphoneBusy)), "Mic busy"},
        {CallTranscriptFailure::unsupportedSystem(), "Call transcripts need PulseAudio or PipeWire."},
        {CallTranscriptFailure::noCallAudio(), "Couldn't find the call's audio."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.message(), QString::fromUtf8(c.text));
    }

    // Translations come from the "CallTranscript" table.
    L10n::setBundle(std::make_shared<L10nBundle>(
        QStringLiteral("de"), QLocale(QLocale::German),
        [](const QString&, const QString& table) -> std::optional<L10nBundle::Table> {
            // Answering for one table only means the German text can appear only if the message is
            // looked up in that table.
            if (table != u"CallTranscript") {
                return std::nullopt;
            }
            return L10nBundle::Table{{u"Couldn't find the call's audio."_s, u"Kein Anrufton gefunden."_s}};
        }));
    EXPECT_EQ(CallTranscriptFailure::noCallAudio().message(), u"Kein Anrufton gefunden."_s);
}

// Equality covers the code, permission or blocker as well as the kind, which the effect
// comparisons above rely on to tell one report from another.
TEST_F(CallTranscriptConsentTest, FailuresCompareTheirPayload) {
    EXPECT_EQ(CallTranscriptFailure::tapFailed(1), CallTranscriptFailure::tapFailed(1));
    EXPECT_NE(CallTranscriptFailure::tapFailed(1), CallTranscriptFailure::tapFailed(2));
    EXPECT_NE(CallTranscriptFailure::permissionDenied(SystemPermission::microphone),
              CallTranscriptFailure::permissionDenied(SystemPermission::systemAudioRecording));
    EXPECT_NE(CallTranscriptFailure::blocked(CallTranscriptBlocker::noCall),
              CallTranscriptFailure::blocked(CallTranscriptBlocker::featureOff));
    EXPECT_NE(CallTranscriptFailure::noCallAudio(), CallTranscriptFailure::unsupportedSystem());
}

// Each value must survive the trip to its string and back. Since the loops run over the lists of
// all values, one added there is checked without changing this test.
TEST_F(CallTranscriptConsentTest, RawValues) {
    for (const auto reason : allCallTranscriptStopReasons) {
        EXPECT_EQ(callTranscriptStopReasonFromString(toString(reason)), reason);
    }
    for (const auto blocker : allCallTranscriptBlockers) {
        EXPECT_EQ(callTranscriptBlockerFromString(toString(blocker)), blocker);
    }
    EXPECT_EQ(toString(Reason::userDeleted), u"userDeleted");
    // Parsing is strict about letter case, unlike the comparison of call ids, and gives no value
    // for an unknown string.
    EXPECT_EQ(callTranscriptStopReasonFromString(u"UserDeleted"), std::nullopt);
}

}  // namespace
}  // namespace orbly
