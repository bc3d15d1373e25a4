// The call-transcript controller: its life with the hub, the gate, the events and their
// effects.
#include "app/transcripts/call_transcript_controller.h"

#include "app/shell/feature_bus.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/foundation/log_categories.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "platform/observers/system_events.h"

#include <QPointer>

#include <exception>

namespace orbly {

namespace {

using Consent = CallTranscriptConsent;
using Event = CallTranscriptConsent::Event;
using Effect = CallTranscriptConsent::Effect;

// A panel without a window: it keeps the user's wish and shows nothing.
class HeadlessPanel final : public CallTranscriptPanel {
public:
    void attach(NotchViewModel*) override {}
    void update() override {}
    // Since this is never true, togglePanel always takes its showing path with this panel and sets
    // the wish again.
    bool isVisible() const override { return false; }
    void orderOut() override {}
};

}  // namespace

// Prefix of the palette command ids and the key under which the extension is registered and
// removed, so all of these must use this one value.
const QString CallTranscriptController::extensionID = QStringLiteral("calltranscript");
const QString CallTranscriptController::tabID = QStringLiteral("transcript");
const QUrl CallTranscriptController::tabViewURL(QStringLiteral("qrc:/Orbly/App/transcripts/qml/CallTranscriptTabView.qml"));

CallTranscriptController::CallTranscriptController(Services services, CallTranscriptModel& model, QObject* parent)
    : QObject(parent), services_(std::move(services)), model_(model) {
    // The default must be in place before UnsavedTranscripts is made below, because that takes a
    // copy or reference of the scheduler at construction.
    if (!services_.schedule) {
        services_.schedule = mainThreadTimerScheduler();
    }
    gate_.systemSupported = services_.systemSupported;
    if (services_.store) {
        unsaved_ = std::make_unique<UnsavedTranscripts>(services_.store, services_.schedule);
        unsaved_->onSaved = [this](const TranscriptDocument& document) { unsavedSaved(document); };
    }
    if (services_.saved) {
        // The host's functions are kept by another object, so they hold a weak reference and
        // answer with nothing once the controller is gone.
        QPointer<CallTranscriptController> self(this);
        SavedTranscriptOperations::Host host;
        // Names a session only while recorder_ is set. A recorder that is still finishing in
        // stopping_ no longer counts as running.
        host.runningID = [self]() -> std::optional<QString> {
            if (!self || !self->recorder_) {
                return std::nullopt;
            }
            return self->recorder_->session().id;
        };
        // Goes through send like a user's stop, so the consent decides on the effects and the
        // phase stays in step with the recorder.
        host.stopAndDeleteRunning = [self] {
            if (self) {
                self->send(Event::stop(true));
            }
        };
        host.viewModel = [self]() -> NotchViewModel* { return self && self->env_ ? self->env_->model : nullptr; };
        host.attached = [self] { return self && self->env_.has_value(); };
        host.unsaved = [self](const QString& transcriptID) -> std::optional<TranscriptDocument> {
            if (!self || !self->unsaved_) {
                return std::nullopt;
            }
            return self->unsaved_->find(transcriptID);
        };
        services_.saved->setHost(std::move(host));
    }
}

// This and the four methods below only pass the request on to the saved-transcript operations;
// without that service they do nothing.
void CallTranscriptController::summarize(const QString& transcriptID) {
    if (services_.saved) {
        services_.saved->summarize(transcriptID);
    }
}

void CallTranscriptController::copyTranscript(const QString& transcriptID) {
    if (services_.saved) {
        services_.saved->copyTranscript(transcriptID);
    }
}

void CallTranscriptController::addToShelf(const QString& transcriptID) {
    if (services_.saved) {
        services_.saved->addToShelf(transcriptID);
    }
}

void CallTranscriptController::deleteTranscript(const QString& transcriptID) {
    if (services_.saved) {
        services_.saved->deleteTranscript(transcriptID);
    }
}

void CallTranscriptController::deleteAll() {
    if (services_.saved) {
        services_.saved->deleteAll();
    }
}

// detach runs here only if attach was not already undone, so the hub may detach first and destroy
// the controller later.
CallTranscriptController::~CallTranscriptController() {
    if (started_) {
        detach();
    }
}

// The hub's bus wins over the one given in the services, which serves before attach or when the
// hub brings none.
FeatureBus* CallTranscriptController::bus() const {
    if (env_ && env_->bus) {
        return env_->bus;
    }
    return services_.bus;
}

std::optional<CallContext> CallTranscriptController::currentCall() const {
    FeatureBus* b = bus();
    if (!b || !b->currentCall()) {
        return std::nullopt;
    }
    return *b->currentCall();
}

// Queues the call on this object's event loop. With this as the context, Qt drops the call if the
// controller is destroyed first, which is why queued functions may use the controller without
// checking it again.
void CallTranscriptController::later(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// Made on first use. A missing factory and a factory that answers null both end in a
// HeadlessPanel, so callers always get a panel; code that must not create one tests panel_
// instead.
CallTranscriptPanel& CallTranscriptController::panel() {
    if (!panel_) {
        if (services_.makePanel) {
            panel_ = services_.makePanel(model_);
        }
        if (!panel_) {
            panel_ = std::make_unique<HeadlessPanel>();
        }
    }
    return *panel_;
}

// The hub.

void CallTranscriptController::attach(const FeatureEnvironment& environment) {
    // A second attach without a detach between them would connect the observers twice.
    if (started_) {
        return;
    }
    started_ = true;
    env_ = environment;
    model_.setController(this);
    SettingsStore& settings = services_.settings;
    // Read before the consent is built, so that its first gate already holds the managed setting
    // and no gate event is needed for it.
    gate_.managedDisabled = CallTranscriptPreferences::isManagedDisabled(settings);
    const bool explainerSeen = settings.boolValue(CallTranscriptPreferences::explainerSeenKey);
    model_.setConsent(Consent(gate_, explainerSeen));
    panel().attach(env_->model);
    // The handles are kept so that detach can cut these connections while the controller lives on
    // and may be attached again.
    observers_.push_back(
        connect(&settings, &SettingsStore::changed, this, [this](const QStringList&) { handleDefaultsChange(); }));
    if (platform::SystemEvents* events = services_.systemEvents) {
        observers_.push_back(connect(events, &platform::SystemEvents::screenLocked, this, [this] {
            locked_ = true;
            refreshGate();
        }));
        observers_.push_back(connect(events, &platform::SystemEvents::screenUnlocked, this, [this] {
            locked_ = false;
            refreshGate();
        }));
    }
    if (services_.saved) {
        services_.saved->refreshRetention();
    }
}

void CallTranscriptController::detach() {
    // No stop event is sent here: the recorder is abandoned directly. Clearing recorder_ also
    // makes its remaining callbacks fail their isCurrent check.
    if (recorder_) {
        recorder_->abandon();
        recorder_.reset();
    }
    // The consent's effects do not run on this path, so the indicator has to be cleared by hand.
    if (env_ && env_->setActivity) {
        env_->setActivity(ActivitySource::callTranscript, std::nullopt);
    }
    disconnect(callSubscription_);
    callSubscription_ = {};
    lastCall_.reset();
    for (const auto& observer : observers_) {
        disconnect(observer);
    }
    observers_.clear();
    if (services_.saved) {
        services_.saved->stopRetentionTimer();
    }
    removeExtension();
    if (panel_) {
        // The wish goes first, so that an update set off by clearing the failure does not find the
        // panel still wanted.
        panel_->wanted = false;
    }
    model_.clearFailure();
    if (panel_) {
        panel_->orderOut();
    }
    started_ = false;
}

void CallTranscriptController::setEnabled(bool enabled) {
    // Writing to gate_ does not hide the change from refreshGate, because that compares with the
    // gate inside the consent and not with gate_.
    gate_.featureEnabled = enabled;
    if (!enabled) {
        // The subscription is cut before the gate closes, so no new call is delivered to a
        // disabled feature.
        disconnect(callSubscription_);
        callSubscription_ = {};
        lastCall_.reset();
        removeExtension();
        if (CallNotesTabHost* tabs = services_.tabs ? services_.tabs() : nullptr) {
            tabs->removeTab(tabID);
        }
        refreshGate();
    } else {
        subscribeToCall();
        if (PaletteExtensionRegistry* registry = services_.extensions ? services_.extensions() : nullptr) {
            // The registry keeps these functions, so they hold a weak reference: without the
            // controller the list is empty and no command runs.
            QPointer<CallTranscriptController> self(this);
            registry->registerExtension(
                {extensionID,
                 [self] { return self ? self->paletteItems() : QList<PaletteItem>{}; },
                 [self](const QString& id, const std::optional<QString>& argument) {
                     return self && self->runCommand(id, argument);
                 }});
        }
        installTab();
        // The gate is refreshed before the call is sent, so the consent judges the call with the
        // feature already enabled.
        refreshGate();
        // subscribeToCall has only queued its delivery. Sending the call here brings the phase up
        // to date before setEnabled returns; the queued event then repeats the same call.
        send(Event::callChanged(currentCall()));
    }
    if (services_.saved) {
        services_.saved->reloadSaved();
    }
}

void CallTranscriptController::systemWillSleep() {
    sleeping_ = true;
    refreshGate();
}

void CallTranscriptController::systemDidWake() {
    sleeping_ = false;
    refreshGate();
}

void CallTranscriptController::removeExtension() {
    if (PaletteExtensionRegistry* registry = services_.extensions ? services_.extensions() : nullptr) {
        registry->unregisterExtension(extensionID);
    }
}

void CallTranscriptController::subscribeToCall() {
    FeatureBus* b = bus();
    if (!b) {
        return;
    }
    // Dropping the old connection first keeps one call change from being delivered twice. The
    // reset of lastCall_ lets the current call through even if it equals the one before.
    disconnect(callSubscription_);
    lastCall_.reset();
    callSubscription_ = connect(b, &FeatureBus::currentCallChanged, this, [this] { deliverCall(currentCall()); });
    deliverCall(currentCall());
}

void CallTranscriptController::deliverCall(const std::optional<CallContext>& call) {
    // The bus may signal without a real change; a call equal to the last one delivered is dropped.
    if (lastCall_ && *lastCall_ == call) {
        return;
    }
    // Noted now and not when the queued call runs, so a repeated signal in between is dropped too.
    // Queuing keeps the consent's effects out of the bus's signal.
    lastCall_ = call;
    later([this, call] { handleCallChange(call); });
}

void CallTranscriptController::handleCallChange(const std::optional<CallContext>& call) {
    send(Event::callChanged(call));
}

// The gate and the settings.

void CallTranscriptController::refreshGate() {
    // Starts from gate_ so that systemSupported and featureEnabled carry over; the other two
    // conditions are worked out afresh each time.
    CallTranscriptGate next = gate_;
    // Sleep and lock are tracked apart and count as one. If the machine sleeps while locked and
    // then wakes, sleeping_ is false but locked_ still true, so the gate is unchanged and no event
    // goes out.
    next.screenLocked = sleeping_ || locked_;
    next.managedDisabled = CallTranscriptPreferences::isManagedDisabled(services_.settings);
    if (next == model_.consent().gate()) {
        return;
    }
    gate_ = next;
    send(Event::gateChanged(next));
}

void CallTranscriptController::handleDefaultsChange() {
    // Runs on every settings change, whichever key it was. Both the gate and the retention are
    // compared first, so unrelated changes cause no event and no retention run.
    refreshGate();
    const TranscriptRetention retention = CallTranscriptPreferences::retention(services_.settings);
    if (retention == model_.retention()) {
        return;
    }
    model_.setRetention(retention);
    if (services_.saved) {
        services_.saved->refreshRetention();
    }
}

// Events and effects.

void CallTranscriptController::send(const Event& event) {
    // The consent is changed as a copy and stored before its effects run. An effect that reads the
    // model, or leads to another send, then sees the new phase and not the old one.
    Consent consent = model_.consent();
    const std::vector<Effect> effects = consent.handle(event);
    model_.setConsent(std::move(consent));
    for (const Effect& effect : effects) {
        perform(effect);
    }
    afterEvent();
}

// Raises the offer once per call. offerCallID stays set while the call is available, even after a
// dismissal, so later events do not raise it again; the Idle phase clears it, and the same call
// can then be offered anew.
void CallTranscriptController::afterEvent() {
    const Consent& consent = model_.consent();
    const auto* available = std::get_if<Consent::Phase::Available>(&consent.phase().value);
    if (consent.shouldOffer() && available &&
        services_.settings.boolValue(CallTranscriptPreferences::offerOnCallStartKey)) {
        const QString callID = available->call.id;
        if (model_.offerCallID() != callID) {
            model_.setOfferCallID(callID);
            panel().wanted = true;
            panel().update();
            // Gives each offer its own number. If offer 1 for a call ends in Idle and the call
            // returns as offer 2, the first timer finds 2 instead of 1 and leaves the new offer
            // its full time.
            const std::uint64_t generation = ++offerGeneration_;
            QPointer<CallTranscriptController> self(this);
            services_.schedule(offerSeconds, [self, callID, generation] {
                if (self) {
                    self->dismissStaleOffer(callID, generation);
                }
            });
        }
    } else if (std::holds_alternative<Consent::Phase::Idle>(consent.phase().value)) {
        model_.setOfferCallID(std::nullopt);
    }
    // Runs after every event, as a phase change can alter what the panel shows even when its wish
    // stays the same.
    panel().update();
}

void CallTranscriptController::dismissStaleOffer(const QString& callID, std::uint64_t generation) {
    if (generation != offerGeneration_) {
        return;
    }
    // The user may have opened the start or the call may have changed in the meantime; then there
    // is no offer left to dismiss.
    const auto* available = std::get_if<Consent::Phase::Available>(&model_.consent().phase().value);
    if (available && available->call.id == callID) {
        send(Event::dismissOffer());
    }
}

void CallTranscriptController::perform(const Effect& effect) {
    std::visit(
        [this](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Effect::StartCapture>) {
                startCapture(value.session);
            } else if constexpr (std::is_same_v<T, Effect::UpdateCapture>) {
                updateCapture(value.session);
            } else if constexpr (std::is_same_v<T, Effect::StopCapture>) {
                stopCapture(value);
            } else if constexpr (std::is_same_v<T, Effect::DeleteTranscript>) {
                // The removal can finish after the controller is gone, so the reload checks for
                // it. It runs whether or not the removal succeeded.
                QPointer<CallTranscriptController> self(this);
                const auto reload = [self] {
                    if (self && self->services_.saved) {
                        self->services_.saved->reloadSaved();
                    }
                };
                if (services_.store) {
                    services_.store->remove(value.sessionID, [reload](bool) { reload(); });
                } else {
                    // With no store there is nothing to remove, but the saved list is still
                    // reloaded, after the current event has been handled.
                    later(reload);
                }
            } else if constexpr (std::is_same_v<T, Effect::SetIndicator>) {
                if (env_ && env_->setActivity) {
                    // An effect without an activity leaves this empty, which clears the indicator.
                    std::optional<LiveActivity> activity;
                    if (value.activity) {
                        activity = LiveActivity(*value.activity);
                    }
                    env_->setActivity(ActivitySource::callTranscript, activity);
                }
            } else if constexpr (std::is_same_v<T, Effect::PeekEnded>) {
                // When holdPeek answers true, the peek is not shown at this point.
                if (env_ && env_->peek && !holdPeek(LiveActivity(value.activity))) {
                    env_->peek(LiveActivity(value.activity), std::nullopt);
                }
            } else if constexpr (std::is_same_v<T, Effect::Report>) {
                report(value.failure);
            } else {
                switch (value) {
                case Effect::Signal::pauseCapture:
                    if (recorder_) {
                        recorder_->pause({});
                    }
                    break;
                case Effect::Signal::resumeCapture:
                    resumeCapture();
                    break;
                case Effect::Signal::markExplainerSeen:
                    services_.settings.setValue(CallTranscriptPreferences::explainerSeenKey, true);
                    break;
                }
            }
        },
        effect.value);
}

void CallTranscriptController::startCapture(const CallTranscriptSession& session) {
    // Without a factory, or when it answers null, recorder_ is empty and the start is reported as
    // an engine failure below.
    recorder_ = services_.makeRecorder ? services_.makeRecorder(session) : nullptr;
    model_.setLines({});
    clearNotices();
    QPointer<CallTranscriptController> self(this);
    if (!recorder_) {
        // This runs inside send's loop over the effects. A failure sent at once would be handled
        // before the remaining effects of the start, so it waits for the event loop.
        later([self] {
            if (self) {
                const auto failure = CallTranscriptFailure::engine(DictationError::engine(QStringLiteral("start")));
                qCCritical(lcCallTranscript).noquote() << QStringLiteral("start failed: %1").arg(failure.message());
                self->send(Event::captureFailed(failure));
            }
        });
        return;
    }
    CallTranscriptRecorder* current = recorder_.get();
    // By serial, not address: a later recorder may be made where a freed one was.
    const std::uint64_t serial = ++recorderSerial_;
    // False as soon as stopCapture moves the recorder away or detach clears it, and also once a
    // newer recorder has raised the serial. Late callbacks of an old session therefore cannot
    // touch a new one.
    const auto isCurrent = [self, serial] { return self && self->recorder_ && self->recorderSerial_ == serial; };
    current->onChange = [self, isCurrent] {
        if (isCurrent()) {
            self->model_.setLines(self->recorder_->recentTurns(recentFinalLines));
        }
    };
    current->onFailure = [self, isCurrent](const CallTranscriptFailure& failure) {
        if (isCurrent()) {
            self->send(Event::captureFailed(failure));
        }
    };
    current->onCaptureEvent = [self, isCurrent](CallAudioCapture::Event event) {
        if (isCurrent()) {
            self->handleCaptureEvent(event);
        }
    };
    current->onSaveProblem = [self, isCurrent](const std::optional<QString>& problem) {
        if (isCurrent()) {
            self->model_.setSaveProblem(problem);
        }
    };
    // The recorder may answer from within start, so the result is queued. isCurrent is asked when
    // the queued call runs, so a stop in between discards the result.
    const auto finish = [self, isCurrent](std::expected<void, CallTranscriptFailure> result) {
        if (!self) {
            return;
        }
        self->later([self, isCurrent, result] {
            if (!isCurrent()) {
                return;
            }
            if (result) {
                self->send(Event::captureStarted());
                return;
            }
            qCCritical(lcCallTranscript).noquote() << QStringLiteral("start failed: %1").arg(result.error().message());
            self->send(Event::captureFailed(result.error()));
        });
    };
    try {
        current->start(finish);
    } catch (const std::exception&) {
        // A thrown exception takes the same path as a reported failure, so the consent does not
        // stay in Starting.
        finish(std::unexpected(CallTranscriptFailure::engine(DictationError::engine(QStringLiteral("start")))));
    }
}

void CallTranscriptController::updateCapture(const CallTranscriptSession& session) {
    if (!recorder_) {
        return;
    }
    const CallTapPlan plan = planFor(session.call);
    // The plan is made afresh from the processes running now, but it is of use only to a recorder
    // that has a call feed.
    if (recorder_->hasCallFeed()) {
        recorder_->retarget(plan);
    }
}

CallTapPlan CallTranscriptController::planFor(const CallContext& call) const {
    const std::vector<AudioProcessInfo> processes =
        services_.audioProcesses ? services_.audioProcesses() : std::vector<AudioProcessInfo>{};
    return CallTapPlan::plan(call, processes, services_.ownPID, services_.ownBundleID);
}

void CallTranscriptController::stopCapture(const Effect::StopCapture& stop) {
    // A stop meant for another session must not end the running one.
    if (!recorder_ || recorder_->session().id != stop.sessionID) {
        return;
    }
    // Taken out of recorder_ before anything else, so its callbacks no longer count as current and
    // a new session can start while this one is still finishing.
    std::unique_ptr<CallTranscriptRecorder> stopped = std::move(recorder_);
    model_.setLines({});
    clearNotices();
    qCInfo(lcCallTranscript).noquote() << QStringLiteral("stop %1 save=%2 reason=%3")
                                              .arg(stop.sessionID, stop.save ? QStringLiteral("true") : QStringLiteral("false"),
                                                   toString(stop.reason));
    CallTranscriptRecorder* raw = stopped.get();
    // stopping_ owns the recorder until its stop has answered. raw was taken before the move,
    // since stopped is empty afterwards.
    stopping_.push_back({std::move(stopped), std::nullopt});
    QPointer<CallTranscriptController> self(this);
    raw->stop(stop.save, [self, raw](CallTranscriptRecorder::Stopped result) {
        if (!self) {
            return;
        }
        // Queued so that the recorder is not destroyed from inside its own callback.
        self->later([self, raw, result = std::move(result)] {
            std::optional<LiveActivity> peek;
            // raw serves only to find the entry. The entry keeps the recorder alive until here, so
            // no other recorder can have the same address.
            const auto held = std::ranges::find_if(self->stopping_, [raw](const auto& s) { return s.recorder.get() == raw; });
            if (held != self->stopping_.end()) {
                // The peek is copied out before the erase, which destroys the entry and the
                // recorder with it.
                peek = held->peek;
                self->stopping_.erase(held);
            }
            self->afterStop(result, peek);
        });
    });
}

void CallTranscriptController::resumeCapture() {
    if (!recorder_) {
        return;
    }
    QPointer<CallTranscriptController> self(this);
    CallTranscriptRecorder* current = recorder_.get();
    // Reads the serial without raising it, because a resume goes on with the same recorder.
    const std::uint64_t serial = recorderSerial_;
    const auto finish = [self, serial](std::expected<void, CallTranscriptFailure> result) {
        // Success needs no event here; only a failure is passed on, and only if the same recorder
        // is still current when the queued call runs.
        if (!self || result) {
            return;
        }
        self->later([self, serial, failure = result.error()] {
            if (self->recorder_ && self->recorderSerial_ == serial) {
                self->send(Event::captureFailed(failure));
            }
        });
    };
    try {
        current->resume(finish);
    } catch (const std::exception&) {
        finish(std::unexpected(CallTranscriptFailure::engine(DictationError::engine(QStringLiteral("resume")))));
    }
}

void CallTranscriptController::report(const CallTranscriptFailure& failure) {
    // Stays empty for failures that no permission explains. A failed tap carries none of its own
    // here, so it is tied to system audio recording.
    std::optional<SystemPermission> permission;
    if (failure.kind == CallTranscriptFailure::Kind::permissionDenied) {
        permission = failure.permission;
    } else if (failure.kind == CallTranscriptFailure::Kind::tapFailed) {
        permission = SystemPermission::systemAudioRecording;
    }
    model_.setFailure(failure.message(), permission);
    panel().wanted = true;
    panel().update();
}

void CallTranscriptController::handleCaptureEvent(CallAudioCapture::Event event) {
    switch (event) {
    case CallAudioCapture::Event::callProcessesGone:
        // Sent as an event, so the consent decides what the end of the call's audio means for the
        // session.
        send(Event::callAudioEnded());
        break;
    case CallAudioCapture::Event::callTrackSilent:
        // "No sound from the call yet" only while that holds: a call heard once may go quiet.
        model_.setCallSilent(!callHeard_);
        break;
    case CallAudioCapture::Event::microphoneLost:
    case CallAudioCapture::Event::microphoneBack:
        // The two events share this line: lost gives true and shows the notice, back gives false
        // and removes it.
        model_.setMicrophoneMissing(event == CallAudioCapture::Event::microphoneLost);
        break;
    case CallAudioCapture::Event::callTrackAudible:
        // Must be remembered, not just shown: with it set, a later callTrackSilent sets the notice
        // to false rather than true.
        callHeard_ = true;
        model_.setCallSilent(false);
        if (services_.systemAudioHeard) {
            services_.systemAudioHeard();
        }
        break;
    }
}

}  // namespace orbly
