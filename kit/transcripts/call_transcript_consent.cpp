/*
 * Runs the consent steps of a call transcript as a state machine. handle takes one event, changes
 * phase_ and returns a list of effects for the caller to carry out in order; nothing is captured
 * or shown from here. The usual path is idle, available, confirming, starting, transcribing and
 * back and forth to paused, and a session exists only in the last three. The gate and the current
 * call decide whether the machine rests in available or idle. Handlers must build their stop
 * effects before they replace phase_, because those effects are read from the session stored
 * inside it.
 */
#include "kit/transcripts/call_transcript_consent.h"

#include "kit/activities/activity_text.h"
#include "kit/foundation/qstring_text.h"

namespace orbly {

namespace {

using Phase = CallTranscriptConsent::Phase;
using Effect = CallTranscriptConsent::Effect;
using Event = CallTranscriptConsent::Event;

// Call ids are UUID texts, compared ignoring letter case.
QString callIDKey(const QString& id) {
    return text::uppercased(id);
}

bool sameCall(const CallContext& a, const CallContext& b) {
    return a.id == b.id || callIDKey(a.id) == callIDKey(b.id);
}

// There is no default case, so a compiler that checks enum switches can point out a blocker added
// later. The return after the switch covers values outside the enumerators.
CallTranscriptStopReason stopReason(CallTranscriptBlocker blocker) {
    switch (blocker) {
    case CallTranscriptBlocker::managedDisabled:
        return CallTranscriptStopReason::managedDisabled;
    case CallTranscriptBlocker::unsupportedSystem:
        return CallTranscriptStopReason::unsupportedSystem;
    case CallTranscriptBlocker::featureOff:
        return CallTranscriptStopReason::featureOff;
    case CallTranscriptBlocker::screenLocked:
    case CallTranscriptBlocker::noCall:  // a gate never gives it
        return CallTranscriptStopReason::screenLocked;
    }
    return CallTranscriptStopReason::screenLocked;
}

}  // namespace

QString toString(CallTranscriptStopReason reason) {
    switch (reason) {
    case CallTranscriptStopReason::user:
        return QStringLiteral("user");
    case CallTranscriptStopReason::userDeleted:
        return QStringLiteral("userDeleted");
    case CallTranscriptStopReason::callEnded:
        return QStringLiteral("callEnded");
    case CallTranscriptStopReason::callChanged:
        return QStringLiteral("callChanged");
    case CallTranscriptStopReason::screenLocked:
        return QStringLiteral("screenLocked");
    case CallTranscriptStopReason::featureOff:
        return QStringLiteral("featureOff");
    case CallTranscriptStopReason::managedDisabled:
        return QStringLiteral("managedDisabled");
    case CallTranscriptStopReason::unsupportedSystem:
        return QStringLiteral("unsupportedSystem");
    case CallTranscriptStopReason::failed:
        return QStringLiteral("failed");
    }
    // A value outside the enumerators gives a null string.
    return {};
}

std::optional<CallTranscriptStopReason> callTranscriptStopReasonFromString(QStringView text) {
    // Searches by way of toString, so the spellings live in one place. The match is exact,
    // including letter case.
    for (const auto reason : allCallTranscriptStopReasons) {
        if (text == toString(reason)) {
            return reason;
        }
    }
    return std::nullopt;
}

// The time given is the start of the session, and pausing or resuming does not change it.
CallTranscriptActivity CallTranscriptSession::activity(CallTranscriptActivity::State state) const {
    return {state, ActivityText::referenceSeconds(startedAt), call.id};
}

CallTranscriptConsent::CallTranscriptConsent(CallTranscriptGate gate, bool explainerSeen)
    : gate_(gate), explainerSeen_(explainerSeen) {}

// The pointer refers into phase_, so it is valid only until the next assignment to phase_. Callers
// that still need a value afterwards must copy it first.
const CallTranscriptSession* CallTranscriptConsent::session() const {
    if (const auto* starting = std::get_if<Phase::Starting>(&phase_.value)) {
        return &starting->session;
    }
    if (const auto* transcribing = std::get_if<Phase::Transcribing>(&phase_.value)) {
        return &transcribing->session;
    }
    if (const auto* paused = std::get_if<Phase::Paused>(&phase_.value)) {
        return &paused->session;
    }
    return nullptr;
}

// Being quiet only suppresses the offer. The phase stays available, and openStart does not look at
// the quiet list, so a silenced call can still be started by hand.
bool CallTranscriptConsent::shouldOffer() const {
    const auto* available = std::get_if<Phase::Available>(&phase_.value);
    return available && !isQuiet(available->call.id);
}

const CallTranscriptConsentForm* CallTranscriptConsent::form() const {
    const auto* confirming = std::get_if<Phase::Confirming>(&phase_.value);
    return confirming ? &confirming->form : nullptr;
}

std::optional<CallTranscriptActivity> CallTranscriptConsent::activity() const {
    const auto* current = session();
    if (!current) {
        return std::nullopt;
    }
    // Starting also counts as transcribing, in line with confirmStart, which turns the indicator
    // on before capture has begun.
    return current->activity(std::holds_alternative<Phase::Paused>(phase_.value)
                                 ? CallTranscriptActivity::State::paused
                                 : CallTranscriptActivity::State::transcribing);
}

std::optional<CallTranscriptBlocker> CallTranscriptConsent::blocker() const {
    // The gate's own reason wins over the missing call, so with the feature off and no call the
    // answer is the gate's blocker.
    if (const auto blocker = gate_.blocker()) {
        return blocker;
    }
    if (!call_) {
        return CallTranscriptBlocker::noCall;
    }
    return std::nullopt;
}

// Reads the current phase without changing it. With no session the list is empty, which lets
// callers ask unconditionally and also tell from the result whether a session was running.
std::vector<Effect> CallTranscriptConsent::stopEffects(bool save, CallTranscriptStopReason reason) const {
    const auto* current = session();
    if (!current) {
        return {};
    }
    std::vector<Effect> effects{Effect::stopCapture(current->id, save, reason), Effect::setIndicator(std::nullopt)};
    // The closing peek is left out when the transcript is not kept.
    if (save) {
        effects.push_back(Effect::peekEnded(current->activity(CallTranscriptActivity::State::ended)));
    }
    return effects;
}

// A silenced call rests in available too; it is shouldOffer that holds it back.
Phase CallTranscriptConsent::restingPhase() const {
    return gate_.isOpen() && call_ ? Phase::available(*call_) : Phase::idle();
}

void CallTranscriptConsent::silence(const QString& callID) {
    // Stored folded, as isQuiet looks it up. No handler here takes an id out again, so a silenced
    // call that comes back later is still quiet.
    quietCallIDs_.insert(callIDKey(callID));
}

bool CallTranscriptConsent::isQuiet(const QString& callID) const {
    return quietCallIDs_.contains(callIDKey(callID));
}

std::vector<Effect> CallTranscriptConsent::handle(const Event& event) {
    return std::visit(
        [this](const auto& e) -> std::vector<Effect> {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Event::GateChanged>) {
                return gateChanged(e.gate);
            } else if constexpr (std::is_same_v<E, Event::CallChanged>) {
                return callChanged(e.call);
            } else if constexpr (std::is_same_v<E, Event::OpenStart>) {
                return openStart(e.plan);
            } else if constexpr (std::is_same_v<E, Event::SetAcknowledged>) {
                // The tick is ignored while the explainer is showing, so consent cannot be given
                // before the explainer has been acknowledged.
                if (auto* confirming = std::get_if<Phase::Confirming>(&phase_.value);
                    confirming && !confirming->form.showsExplainer) {
                    confirming->form.acknowledged = e.acknowledged;
                }
                return {};
            } else if constexpr (std::is_same_v<E, Event::ConfirmStart>) {
                return confirmStart(e.now, e.sessionID);
            } else if constexpr (std::is_same_v<E, Event::CaptureFailed>) {
                // A failure without a session has nothing to stop and is only reported.
                if (!session()) {
                    return {Effect::report(e.failure)};
                }
                // What was captured so far is kept. The call is not silenced, so it can be offered
                // again after a failure.
                auto effects = endSession(true, CallTranscriptStopReason::failed, false);
                effects.push_back(Effect::report(e.failure));
                return effects;
            } else if constexpr (std::is_same_v<E, Event::Stop>) {
                const auto* current = session();
                if (!current) {
                    return {};
                }
                // Copied because endSession replaces phase_, and current points into it.
                const QString sessionID = current->id;
                auto effects = endSession(!e.deleteTranscript,
                                          e.deleteTranscript ? CallTranscriptStopReason::userDeleted
                                                             : CallTranscriptStopReason::user,
                                          true);
                // The deletion goes last, after the effect that stops the capture without saving,
                // so the transcript is no longer being written when it is removed.
                if (e.deleteTranscript) {
                    effects.push_back(Effect::deleteTranscript(sessionID));
                }
                return effects;
            } else {
                // What remains is the plain Signal enum. A new event type without its own branch
                // would land here and fail to compile unless it converts to Signal.
                return signal(e);
            }
        },
        event.value);
}

std::vector<Effect> CallTranscriptConsent::gateChanged(const CallTranscriptGate& gate) {
    if (!gate.isOpen()) {
        // The stop effects come from the phase before the change.
        const auto reason = stopReason(gate.blocker().value_or(CallTranscriptBlocker::screenLocked));
        // A running session is saved, not discarded, when the gate closes. An open consent form
        // has no session, so it disappears without effects.
        auto effects = stopEffects(true, reason);
        gate_ = gate;
        phase_ = Phase::idle();
        // The non-empty list means a session was cut short; without one, a managed block is not
        // reported here.
        if (reason == CallTranscriptStopReason::managedDisabled && !effects.empty()) {
            effects.push_back(Effect::report(CallTranscriptFailure::blocked(CallTranscriptBlocker::managedDisabled)));
        }
        return effects;
    }
    gate_ = gate;
    // call_ is kept while the gate is closed, so reopening can go straight to available. A session
    // ended by the closing does not resume. Other phases are left alone, since an already open
    // gate may change too.
    if (std::holds_alternative<Phase::Idle>(phase_.value) && call_) {
        phase_ = Phase::available(*call_);
    }
    return {};
}

std::vector<Effect> CallTranscriptConsent::callChanged(const std::optional<CallContext>& call) {
    if (!call) {
        // Built while the ended call's session is still in phase_; clearing comes after.
        auto effects = stopEffects(true, CallTranscriptStopReason::callEnded);
        call_.reset();
        phase_ = Phase::idle();
        return effects;
    }
    if (!call_ || !sameCall(*call_, *call)) {
        // The old call's session is saved, and a form still open for it is dropped, so consent
        // given for one call does not carry over to the next.
        auto effects = stopEffects(true, CallTranscriptStopReason::callChanged);
        // Stored even with the gate closed, so that gateChanged can make this call available
        // later.
        call_ = call;
        phase_ = gate_.isOpen() ? Phase::available(*call) : Phase::idle();
        return effects;
    }

    // The same call with new details: every phase keeps its place.
    call_ = call;
    if (std::holds_alternative<Phase::Idle>(phase_.value)) {
        if (gate_.isOpen()) {
            phase_ = Phase::available(*call);
        }
        return {};
    }
    // The phase is edited in place through the reference, so a half-filled form keeps its ticks
    // and a session keeps its id and start.
    return std::visit(
        [&call](auto& p) -> std::vector<Effect> {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Phase::Idle>) {
                return {};
            } else if constexpr (std::is_same_v<P, Phase::Available>) {
                p.call = *call;
                return {};
            } else if constexpr (std::is_same_v<P, Phase::Confirming>) {
                p.form.call = *call;
                return {};
            } else {
                // Only the call details are replaced; the tap plan chosen at confirmation stays.
                p.session.call = *call;
                return {Effect::updateCapture(p.session)};
            }
        },
        phase_.value);
}

std::vector<Effect> CallTranscriptConsent::openStart(const CallTapPlan& plan) {
    const auto* available = std::get_if<Phase::Available>(&phase_.value);
    if (available && gate_.isOpen()) {
        // The phase stays available, so the user can try again once a plan that can capture turns
        // up.
        if (!plan.canCapture()) {
            return {Effect::report(CallTranscriptFailure::noCallAudio())};
        }
        // The form copies the call before phase_ is overwritten, which matters because available
        // points into the old phase.
        phase_ = Phase::confirming(CallTranscriptConsentForm(available->call, plan, !explainerSeen_));
        return {};
    }
    // The this-> is needed because the new local already hides the method in its own initialiser.
    // While a form is open and nothing blocks, a repeated start falls through and does nothing.
    if (const auto blocker = this->blocker(); blocker && !session()) {
        return {Effect::report(CallTranscriptFailure::blocked(*blocker))};
    }
    return {};
}

std::vector<Effect> CallTranscriptConsent::confirmStart(const QDateTime& now, const QString& sessionID) {
    const auto* form = this->form();
    // All conditions are checked again, since the gate or the call may have changed while the form
    // was open. A second confirmation finds no form, because the phase is already starting, and so
    // cannot start two captures.
    if (!form || !form->canStart() || !gate_.isOpen() || !call_ || !sameCall(*call_, form->call)) {
        return {};
    }
    // Takes what it needs out of the form now; the form goes away when phase_ is replaced below.
    CallTranscriptSession session{sessionID, form->call, form->tapPlan, now, now, form->noticeCopied};
    // The indicator comes before the capture, so it is on from the first moment of recording. Both
    // effects are built before the session is moved into the phase.
    std::vector<Effect> effects{Effect::setIndicator(session.activity(CallTranscriptActivity::State::transcribing)),
                                Effect::startCapture(session)};
    phase_ = Phase::starting(std::move(session));
    return effects;
}

std::vector<Effect> CallTranscriptConsent::endSession(bool save, CallTranscriptStopReason reason, bool silenceCall) {
    const auto* current = session();
    if (!current) {
        return {};
    }
    auto effects = stopEffects(save, reason);
    if (silenceCall) {
        // Must run before phase_ is replaced, while current still points at the session.
        silence(current->call.id);
    }
    phase_ = restingPhase();
    return effects;
}

std::vector<Effect> CallTranscriptConsent::signal(Event::Signal signal) {
    switch (signal) {
    case Event::Signal::callAudioEnded:
        // call_ stays set here, unlike when the call itself goes away. Silencing keeps the same
        // call from being offered again at once.
        return endSession(true, CallTranscriptStopReason::callEnded, true);
    case Event::Signal::explainerAcknowledged: {
        auto* confirming = std::get_if<Phase::Confirming>(&phase_.value);
        if (!confirming || !confirming->form.showsExplainer) {
            return {};
        }
        // Hiding the explainer is what lets SetAcknowledged take effect from now on.
        confirming->form.showsExplainer = false;
        const bool wasSeen = explainerSeen_;
        explainerSeen_ = true;
        // The effect is sent only on the first acknowledgement, so the mark is not requested again
        // for a form that showed the explainer anyway.
        return wasSeen ? std::vector<Effect>{} : std::vector<Effect>{Effect::markExplainerSeen()};
    }
    case Event::Signal::noticeCopied:
        if (auto* confirming = std::get_if<Phase::Confirming>(&phase_.value)) {
            // confirmStart copies this flag into the session, so copying the notice after the
            // start is not recorded.
            confirming->form.noticeCopied = true;
        }
        return {};
    case Event::Signal::cancelStart:
        if (const auto* confirming = std::get_if<Phase::Confirming>(&phase_.value)) {
            // Cancelling does not silence the call, so it is offered again unless it was already
            // quiet.
            phase_ = Phase::available(confirming->form.call);
        }
        return {};
    case Event::Signal::captureStarted:
        // A late signal, for a session that has already been stopped, finds another phase and is
        // ignored. No effects are needed, since the indicator is on already.
        if (const auto* starting = std::get_if<Phase::Starting>(&phase_.value)) {
            phase_ = Phase::transcribing(starting->session);
        }
        return {};
    case Event::Signal::pause:
        // Applies only once capture has started; a pause during starting is dropped, not
        // remembered.
        if (const auto* transcribing = std::get_if<Phase::Transcribing>(&phase_.value)) {
            // Copied out so that it can feed the effects and then move into the new phase.
            auto session = transcribing->session;
            std::vector<Effect> effects{Effect::pauseCapture(),
                                        Effect::setIndicator(session.activity(CallTranscriptActivity::State::paused))};
            phase_ = Phase::paused(std::move(session));
            return effects;
        }
        return {};
    case Event::Signal::resume:
        // A closed gate blocks resuming, so the session stays paused and no effects go out.
        if (const auto* paused = std::get_if<Phase::Paused>(&phase_.value); paused && gate_.isOpen()) {
            auto session = paused->session;
            std::vector<Effect> effects{
                Effect::resumeCapture(),
                Effect::setIndicator(session.activity(CallTranscriptActivity::State::transcribing))};
            phase_ = Phase::transcribing(std::move(session));
            return effects;
        }
        return {};
    case Event::Signal::dismissOffer:
        if (const auto* available = std::get_if<Phase::Available>(&phase_.value)) {
            // The phase does not change; the dismissal shows only through shouldOffer.
            silence(available->call.id);
        }
        return {};
    }
    return {};
}

}  // namespace orbly
