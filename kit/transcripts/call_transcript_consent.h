#pragma once

#include "kit/calls/call_context.h"
#include "kit/calls/call_transcript_activity.h"
#include "kit/transcripts/call_tap_plan.h"
#include "kit/transcripts/call_transcript_failure.h"
#include "kit/transcripts/call_transcript_gate.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace orbly {

// Why a transcription session ended.
enum class CallTranscriptStopReason {
    user,
    userDeleted,
    callEnded,
    callChanged,
    screenLocked,
    featureOff,
    managedDisabled,
    unsupportedSystem,
    failed,
};

inline constexpr std::array<CallTranscriptStopReason, 9> allCallTranscriptStopReasons{
    CallTranscriptStopReason::user,          CallTranscriptStopReason::userDeleted,
    CallTranscriptStopReason::callEnded,     CallTranscriptStopReason::callChanged,
    CallTranscriptStopReason::screenLocked,  CallTranscriptStopReason::featureOff,
    CallTranscriptStopReason::managedDisabled, CallTranscriptStopReason::unsupportedSystem,
    CallTranscriptStopReason::failed};

QString toString(CallTranscriptStopReason reason);
std::optional<CallTranscriptStopReason> callTranscriptStopReasonFromString(QStringView text);

// One running transcription.
struct CallTranscriptSession {
    QString id;  // upper-case UUID; also names the saved transcript
    CallContext call;
    CallTapPlan tapPlan;
    QDateTime startedAt;       // when the user confirmed
    QDateTime acknowledgedAt;  // the same moment
    bool noticeCopied = false;

    // The state given, `startedAt` in seconds since 2001 and the call's id.
    CallTranscriptActivity activity(CallTranscriptActivity::State state) const;

    bool operator==(const CallTranscriptSession&) const = default;
};

// The start-confirmation sheet.
struct CallTranscriptConsentForm {
    CallContext call;
    CallTapPlan tapPlan;
    bool acknowledged = false;  // the user ticked that everyone was told
    bool showsExplainer = false;
    bool noticeCopied = false;

    CallTranscriptConsentForm(CallContext call, CallTapPlan tapPlan, bool showsExplainer)
        : call(std::move(call)), tapPlan(std::move(tapPlan)), showsExplainer(showsExplainer) {}

    bool canStart() const { return acknowledged && !showsExplainer && tapPlan.canCapture(); }

    bool operator==(const CallTranscriptConsentForm&) const = default;
};

// The consent rules of call transcripts: a call may only be transcribed after the user
// confirmed it for that very call. One value; `handle` applies one event and returns the
// effects its owner carries out in order, after publishing the new value. An event that
// does not fit changes nothing and returns nothing. Call ids compare ignoring letter case.
class CallTranscriptConsent {
public:
    struct Phase {
        struct Idle {
            bool operator==(const Idle&) const = default;
        };
        struct Available {
            CallContext call;
            bool operator==(const Available&) const = default;
        };
        struct Confirming {
            CallTranscriptConsentForm form;
            bool operator==(const Confirming&) const = default;
        };
        struct Starting {
            CallTranscriptSession session;
            bool operator==(const Starting&) const = default;
        };
        struct Transcribing {
            CallTranscriptSession session;
            bool operator==(const Transcribing&) const = default;
        };
        struct Paused {
            CallTranscriptSession session;
            bool operator==(const Paused&) const = default;
        };

        std::variant<Idle, Available, Confirming, Starting, Transcribing, Paused> value;

        static Phase idle() { return {Idle{}}; }
        static Phase available(CallContext call) { return {Available{std::move(call)}}; }
        static Phase confirming(CallTranscriptConsentForm form) { return {Confirming{std::move(form)}}; }
        static Phase starting(CallTranscriptSession session) { return {Starting{std::move(session)}}; }
        static Phase transcribing(CallTranscriptSession session) { return {Transcribing{std::move(session)}}; }
        static Phase paused(CallTranscriptSession session) { return {Paused{std::move(session)}}; }

        bool operator==(const Phase&) const = default;
    };

    struct Event {
        struct GateChanged {
            CallTranscriptGate gate;
            bool operator==(const GateChanged&) const = default;
        };
        struct CallChanged {
            std::optional<CallContext> call;
            bool operator==(const CallChanged&) const = default;
        };
        struct OpenStart {
            CallTapPlan plan;
            bool operator==(const OpenStart&) const = default;
        };
        struct SetAcknowledged {
            bool acknowledged = false;
            bool operator==(const SetAcknowledged&) const = default;
        };
        struct ConfirmStart {
            QDateTime now;
            QString sessionID;
            bool operator==(const ConfirmStart&) const = default;
        };
        struct CaptureFailed {
            CallTranscriptFailure failure;
            bool operator==(const CaptureFailed&) const = default;
        };
        struct Stop {
            bool deleteTranscript = false;  // `delete` is a keyword
            bool operator==(const Stop&) const = default;
        };
        // The events without a payload.
        enum class Signal {
            callAudioEnded,
            explainerAcknowledged,
            noticeCopied,
            cancelStart,
            captureStarted,
            pause,
            resume,
            dismissOffer,
        };

        std::variant<GateChanged, CallChanged, OpenStart, SetAcknowledged, ConfirmStart, CaptureFailed, Stop, Signal>
            value;

        static Event gateChanged(CallTranscriptGate gate) { return {GateChanged{gate}}; }
        static Event callChanged(std::optional<CallContext> call) { return {CallChanged{std::move(call)}}; }
        static Event openStart(CallTapPlan plan) { return {OpenStart{std::move(plan)}}; }
        static Event setAcknowledged(bool acknowledged) { return {SetAcknowledged{acknowledged}}; }
        static Event confirmStart(QDateTime now, QString sessionID) {
            return {ConfirmStart{std::move(now), std::move(sessionID)}};
        }
        static Event captureFailed(CallTranscriptFailure failure) { return {CaptureFailed{std::move(failure)}}; }
        static Event stop(bool deleteTranscript) { return {Stop{deleteTranscript}}; }
        static Event callAudioEnded() { return {Signal::callAudioEnded}; }
        static Event explainerAcknowledged() { return {Signal::explainerAcknowledged}; }
        static Event noticeCopied() { return {Signal::noticeCopied}; }
        static Event cancelStart() { return {Signal::cancelStart}; }
        static Event captureStarted() { return {Signal::captureStarted}; }
        static Event pause() { return {Signal::pause}; }
        static Event resume() { return {Signal::resume}; }
        static Event dismissOffer() { return {Signal::dismissOffer}; }

        bool operator==(const Event&) const = default;
    };

    struct Effect {
        // Set up capture by the session's tap plan and transcribe into a new transcript
        // named by the session id.
        struct StartCapture {
            CallTranscriptSession session;
            bool operator==(const StartCapture&) const = default;
        };
        // The running session's call details changed (same call id).
        struct UpdateCapture {
            CallTranscriptSession session;
            bool operator==(const UpdateCapture&) const = default;
        };
        // Stop capture; with `save` the transcript is finished and kept, else it is not kept.
        struct StopCapture {
            QString sessionID;
            bool save = false;
            CallTranscriptStopReason reason = CallTranscriptStopReason::user;
            bool operator==(const StopCapture&) const = default;
        };
        struct DeleteTranscript {
            QString sessionID;
            bool operator==(const DeleteTranscript&) const = default;
        };
        // Show or replace the live activity; remove it when absent.
        struct SetIndicator {
            std::optional<CallTranscriptActivity> activity;
            bool operator==(const SetIndicator&) const = default;
        };
        // A short "ended" peek.
        struct PeekEnded {
            CallTranscriptActivity activity;
            bool operator==(const PeekEnded&) const = default;
        };
        // Show the failure's text.
        struct Report {
            CallTranscriptFailure failure;
            bool operator==(const Report&) const = default;
        };
        // The effects without a payload; markExplainerSeen persists "callTranscript.explainerSeen".
        enum class Signal { pauseCapture, resumeCapture, markExplainerSeen };

        std::variant<StartCapture, UpdateCapture, StopCapture, DeleteTranscript, SetIndicator, PeekEnded, Report,
                     Signal>
            value;

        static Effect startCapture(CallTranscriptSession session) { return {StartCapture{std::move(session)}}; }
        static Effect updateCapture(CallTranscriptSession session) { return {UpdateCapture{std::move(session)}}; }
        static Effect stopCapture(QString sessionID, bool save, CallTranscriptStopReason reason) {
            return {StopCapture{std::move(sessionID), save, reason}};
        }
        static Effect deleteTranscript(QString sessionID) { return {DeleteTranscript{std::move(sessionID)}}; }
        static Effect setIndicator(std::optional<CallTranscriptActivity> activity) {
            return {SetIndicator{std::move(activity)}};
        }
        static Effect peekEnded(CallTranscriptActivity activity) { return {PeekEnded{std::move(activity)}}; }
        static Effect report(CallTranscriptFailure failure) { return {Report{std::move(failure)}}; }
        static Effect pauseCapture() { return {Signal::pauseCapture}; }
        static Effect resumeCapture() { return {Signal::resumeCapture}; }
        static Effect markExplainerSeen() { return {Signal::markExplainerSeen}; }

        bool operator==(const Effect&) const = default;
    };

    // Idle, no call, no silenced calls.
    CallTranscriptConsent(CallTranscriptGate gate, bool explainerSeen);

    const Phase& phase() const { return phase_; }
    const CallTranscriptGate& gate() const { return gate_; }
    // The call in progress as last reported, whatever the phase.
    const std::optional<CallContext>& call() const { return call_; }
    bool explainerSeen() const { return explainerSeen_; }
    // Calls the user declined or ended a transcription of, as upper-case ids; only grows.
    const QSet<QString>& quietCallIDs() const { return quietCallIDs_; }

    // The session of starting, transcribing or paused.
    const CallTranscriptSession* session() const;
    bool isActive() const { return session() != nullptr; }
    bool isAvailable() const { return std::holds_alternative<Phase::Available>(phase_.value); }
    // Available, and the call was not silenced: the owner may show the unsolicited offer.
    bool shouldOffer() const;
    const CallTranscriptConsentForm* form() const;
    // Transcribing for starting and transcribing, paused for paused; else nothing.
    std::optional<CallTranscriptActivity> activity() const;
    // The gate's blocker; else noCall without a call.
    std::optional<CallTranscriptBlocker> blocker() const;

    std::vector<Effect> handle(const Event& event);

    bool operator==(const CallTranscriptConsent&) const = default;

private:
    std::vector<Effect> stopEffects(bool save, CallTranscriptStopReason reason) const;
    Phase restingPhase() const;
    void silence(const QString& callID);
    bool isQuiet(const QString& callID) const;

    std::vector<Effect> gateChanged(const CallTranscriptGate& gate);
    std::vector<Effect> callChanged(const std::optional<CallContext>& call);
    std::vector<Effect> openStart(const CallTapPlan& plan);
    std::vector<Effect> confirmStart(const QDateTime& now, const QString& sessionID);
    std::vector<Effect> endSession(bool save, CallTranscriptStopReason reason, bool silenceCall);
    std::vector<Effect> signal(Event::Signal signal);

    Phase phase_;
    CallTranscriptGate gate_;
    std::optional<CallContext> call_;
    bool explainerSeen_ = false;
    QSet<QString> quietCallIDs_;
};

}  // namespace orbly
