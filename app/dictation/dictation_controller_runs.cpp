// The dictation controller's runs: from the request to the one place every run ends, with
// the safety timer and the idle engine's release.
#include "app/dictation/dictation_controller.h"

#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/shell/modifier_key_tap.h"
#include "kit/activities/activity_text.h"
#include "kit/activities/live_activity.h"
#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_live_text.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/dictation/dictation_run_setup.h"
#include "kit/dictation/dictation_ui_preferences.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/notch_message.h"
#include "platform/feedback/screen_reader.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <cxxabi.h>

#include <exception>
#include <typeinfo>

namespace orbly {

namespace {

using Action = DictationTriggerMachine::Action;
using Phase = DictationActivity::Phase;

// The printed name of the type of the exception being handled.
QString currentExceptionTypeName() {
    // The runtime gives null when no C++ exception is being handled, so a real name comes out just
    // when this is called inside a catch block, as beginEngine does.
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        return QStringLiteral("unknown");
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    // Demangling can fail, and then the raw mangled name is used instead. QString copies the
    // characters, which is why the malloc'd buffer can be freed right after; freeing null does
    // nothing.
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    return name;
}

// Converts seconds to whole milliseconds in UTC, cutting off the rest: 12.3456 becomes 12345 ms.
QDateTime wallTime(double secondsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(secondsSince1970 * 1000), Qt::UTC);
}

}  // namespace

// The state of one dictation, created by startRun and destroyed as a whole by endRun. Asynchronous
// callbacks therefore carry the id, not a pointer to the run, and check it with isCurrent before
// they touch anything here.
struct DictationController::Run {
    explicit Run(DictationRequest request) : request(std::move(request)) {}

    int id = 0;
    DictationRequest request;
    bool latched = false;
    std::shared_ptr<DictationTextSession> session;
    CompiledDictionary dictionary;
    std::optional<VoiceNoteDestination> voiceNote;
    DictationTarget target;
    // Set together with uptimeStart by the first ready event; until then no activity is published
    // and no safety timer runs. This one is calendar time for display, the other is uptime for the
    // deadlines.
    std::optional<double> startedAt;
    std::optional<double> uptimeStart;
    // Uptime of the last segment whose text wasn't blank. It moves the silence deadline of a
    // latched run.
    std::optional<double> lastSpeechAt;
    // A finish was asked for while the engine wasn't running yet. beginEngine passes it on once
    // the engine has started.
    bool pendingFinish = false;
    // Set by requestFinish and not taken back: from then on scheduleSafetyTimer and safetyCheck do
    // nothing for this run.
    bool finishing = false;
    // The text is with the delivery step, whose completion ends the run, so the end of the event
    // stream must not.
    bool delivering = false;
    // Why the safety check stopped the run, if it did. With noSpeech, a cancelled run ends with an
    // error rather than silently.
    std::optional<DictationSafetyPolicy::Stop> stop;
};

// self_ is a shared slot holding this pointer. Callbacks keep a weak reference to the slot, so
// they can outlive the controller and find out that it is gone.
DictationController::DictationController(Services services)
    : services_(std::move(services)), receiver_(std::make_unique<QObject>()),
      self_(std::make_shared<DictationController*>(this)) {
    machine_.tapThreshold = 0.25;
    if (!services_.resolveLocale) {
        services_.resolveLocale = [](const DictationSettings& settings) {
            return settings.language.resolveLocale({}, QLocale::system().uiLanguages(), std::nullopt, std::nullopt);
        };
    }
}

// The slot is nulled first: a callback that has already locked it, or one fired by the clean-up
// below, then sees null and returns.
DictationController::~DictationController() {
    *self_ = nullptr;
    if (stopObservingPermissions_) {
        stopObservingPermissions_();
    }
}

// Builds the run from the current settings, target and dictionary, then leaves the engine work to
// consumeEvents on the next event loop turn. Each early return resets the trigger machine, which
// would otherwise go on as if a run existed.
void DictationController::startRun() {
    if (!enabled_ || asleep_ || !env_ || services_.isScreenLocked()) {
        machine_.reset();
        return;
    }
    const DictationSettings settings = DictationSettings::load(services_.settings);
    // The permission check applies just while the set-up is unfinished. The states are refreshed
    // first, so a permission granted a moment ago in the system settings can count; if a required
    // one is still absent, the set-up opens instead of a run.
    if (!settings.setupCompleted && services_.permissions.status) {
        if (services_.permissions.refresh) {
            services_.permissions.refresh();
        }
        std::map<SystemPermission, DictationPermissionState> states;
        for (const SystemPermission permission : dictationPermissionSet) {
            states[permission] = services_.permissions.status(permission);
        }
        if (!DictationPermissionPlan(settings.trigger, services_.needsSpeechRecognition(), states).requiredGranted()) {
            services_.showSetup();
            machine_.reset();
            return;
        }
    }
    // Makes the token of a pending idle release stale, so the engine kept from the previous run
    // isn't dropped on that old schedule.
    engineRelease_.next();
    services_.runStarting();

    DictationTarget target = services_.captureTarget();
    // A reference into target, so it has to be read before target is moved into the run further
    // down.
    const DictationContext& context = target.context;
    CompiledDictionary dictionary = services_.compiledDictionary();
    const DictationLocale locale = services_.resolveLocale(settings);
    const DictationRequest request =
        DictationRunSetup::makeRequest(locale, context, dictionary, DictationOverrideStore::loadModeOverrides(services_.settings));

    DictationPipelineOptions options;
    options.spokenCommands = true;
    options.removeFillers = true;
    options.selfCorrection = true;
    options.numbers = true;
    options.toneRules = true;
    // The options take what they need from the dictionary here, before it is moved into the run.
    options.replacements = DictationRunSetup::replacements(dictionary);
    options.terms = dictionary.allTerms;
    // A shared pointer with an empty deleter: it doesn't own the clock, so services_.clock must
    // outlive whatever holds this pointer.
    const std::shared_ptr<const Clock> clock(&services_.clock, [](const Clock*) {});
    auto session = DictationTextSession::create(request, DictationTextPipeline(std::move(options)),
                                                services_.makeRefiner(request), clock, services_.scheduler);
    session->prewarm();

    std::optional<VoiceNoteDestination> voiceNote;
    // Without a pending trigger, for example when the run wasn't begun by a key, the destination
    // stays empty and the run is an ordinary dictation.
    if (pendingTrigger_ &&
        DictationRunSetup::isVoiceNote(settings, pendingTrigger_->voiceNoteHotKey, pendingTrigger_->held)) {
        voiceNote = settings.voiceNoteDestination;
    }

    auto run = std::make_unique<Run>(request);
    run->id = ++nextRunID_;
    // The machine may already be latched when the run starts; a later change arrives through
    // latchRun.
    run->latched = machine_.state.isLatched();
    run->session = std::move(session);
    run->dictionary = std::move(dictionary);
    run->voiceNote = voiceNote;
    run->target = std::move(target);
    run_ = std::move(run);

    // The engine outlives a run and is reused, so it is made just for the first run or after
    // releaseIdleEngine has dropped it. If it can't be made, consumeEvents ends the run with an
    // error.
    if (!engine_ && services_.makeEngine) {
        engine_ = services_.makeEngine();
    }
    // Escape is held for the length of the run; endRun gives it back.
    if (services_.hotKey) {
        services_.hotKey->registerEscape();
    }
    // Only the id is captured. If the run ends before the next turn, consumeEvents sees a
    // different or absent run and returns.
    const int id = run_->id;
    // The run task starts on the next turn, as a task of its own.
    QMetaObject::invokeMethod(receiver_.get(), weakly([id](DictationController& self) { self.consumeEvents(id); }),
                              Qt::QueuedConnection);
}

// Ids count up by one per run, so a late callback from run 3 is turned away both when no run is on
// and when run 4 has begun.
bool DictationController::isCurrent(int id) const { return run_ && run_->id == id; }

void DictationController::consumeEvents(int id) {
    if (!isCurrent(id)) {
        return;
    }
    if (!engine_) {
        endRun(Phase::failed(DictationError::of(DictationError::Kind::unsupportedSystem)));
        return;
    }
    // Without a status service the microphone counts as granted, and any refusal is left to show
    // up in the later steps.
    const DictationPermissionState microphone = services_.permissions.status
                                                    ? services_.permissions.status(SystemPermission::microphone)
                                                    : DictationPermissionState::granted;
    switch (microphone) {
    case DictationPermissionState::granted:
        checkAvailability(id);
        return;
    // The answer to the permission request ends the run silently, whether it was yes or no. The
    // user has to trigger dictation again, since the key may have been released long before the
    // answer.
    case DictationPermissionState::notAsked:
        services_.permissions.request(SystemPermission::microphone, weakly([id](DictationController& self) {
                                          if (self.isCurrent(id)) {
                                              self.endRun(std::nullopt);
                                          }
                                      }));
        return;
    default:
        endRun(Phase::failed(DictationError::permissionDenied(SystemPermission::microphone)));
        return;
    }
}

// Asks the engine whether it can handle the run's locale and goes on to beginEngine, possibly
// after fetching assets. The answer may come after the run or the controller has gone, so both are
// checked before anything is used.
void DictationController::checkAvailability(int id) {
    const std::weak_ptr<DictationController*> weak = self_;
    engine_->availability(run_->request.locale, [weak, id](DictationAvailability availability) {
        const auto self = weak.lock();
        if (!self || !*self || !(*self)->isCurrent(id)) {
            return;
        }
        DictationController& controller = **self;
        using Kind = DictationAvailability::Kind;
        switch (availability.kind) {
        case Kind::available:
            controller.beginEngine(id);
            return;
        // Handled like the microphone: an unasked permission is requested and the run ends quietly
        // after the answer, while one already decided ends the run with an error.
        case Kind::needsPermission: {
            const SystemPermission permission = availability.permission;
            const auto& permissions = controller.services_.permissions;
            if (permissions.status && permissions.status(permission) == DictationPermissionState::notAsked) {
                permissions.request(permission, controller.weakly([id](DictationController& self) {
                    if (self.isCurrent(id)) {
                        self.endRun(std::nullopt);
                    }
                }));
            } else {
                controller.endRun(Phase::failed(DictationError::permissionDenied(permission)));
            }
            return;
        }
        // prepare can fail in two ways: by throwing, which is reported as assetsMissing, or
        // through its result, whose own error is passed on.
        case Kind::needsAssets:
            try {
                controller.engine_->prepare(controller.run_->request.locale,
                                            [weak, id](std::expected<void, DictationError> prepared) {
                                                const auto self = weak.lock();
                                                if (!self || !*self || !(*self)->isCurrent(id)) {
                                                    return;
                                                }
                                                if (prepared) {
                                                    (*self)->beginEngine(id);
                                                } else {
                                                    (*self)->endRun(Phase::failed(prepared.error()));
                                                }
                                            });
            } catch (...) {
                controller.endRun(Phase::failed(DictationError::of(DictationError::Kind::assetsMissing)));
            }
            return;
        case Kind::unsupportedLocale:
            controller.endRun(Phase::failed(DictationError::of(DictationError::Kind::localeUnavailable)));
            return;
        case Kind::unsupportedSystem:
            controller.endRun(Phase::failed(DictationError::of(DictationError::Kind::unsupportedSystem)));
            return;
        case Kind::failed:
            controller.endRun(Phase::failed(availability.error));
            return;
        }
    });
}

void DictationController::beginEngine(int id) {
    // Starts out holding an error just so that the variable can be declared outside the try block;
    // begin replaces it or throws.
    std::expected<DictationEventStream, DictationError> stream = std::unexpected(DictationError{});
    try {
        stream = engine_->begin(run_->request);
    } catch (...) {
        endRun(Phase::failed(DictationError::engine(currentExceptionTypeName())));
        return;
    }
    if (!stream) {
        endRun(Phase::failed(stream.error()));
        return;
    }
    // Passes on a finish that requestFinish could only note down. It is queued, so the consumers
    // below are attached in this turn before the engine is told to finish, and the closing events
    // have somewhere to go.
    if (run_->pendingFinish) {
        QMetaObject::invokeMethod(receiver_.get(), weakly([](DictationController& self) {
                                      if (self.engine_) {
                                          self.engine_->finish([] {});
                                      }
                                  }),
                                  Qt::QueuedConnection);
    }
    const std::weak_ptr<DictationController*> weak = self_;
    stream->consume(
        [weak, id](const DictationEvent& event) {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->handleEvent(id, event);
            }
        },
        [weak, id] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->streamEnded(id);
            }
        });
}

// Turns engine events into run state, display and the run's end. endRun destroys the run that the
// local reference points to, so nothing may use `run` after a call to it.
void DictationController::handleEvent(int id, const DictationEvent& event) {
    if (!isCurrent(id)) {
        return;
    }
    Run& run = *run_;
    // The session takes the event before the switch, so the transcript read for the live text
    // already contains the segment.
    run.session->handle(event);
    using Kind = DictationEvent::Kind;
    switch (event.kind) {
    case Kind::level:
        if (services_.liveState) {
            services_.liveState->pushLevel(event.level, uptime());
        }
        break;
    case Kind::segment:
        // Blank segments don't count as speech, otherwise they would keep pushing back the silence
        // limit.
        if (event.segment && !event.segment->text.trimmed().isEmpty()) {
            run.lastSpeechAt = uptime();
            // The deadline of a run that isn't latched doesn't depend on speech, so its timer
            // needs no change here.
            if (run.latched) {
                scheduleSafetyTimer();
            }
        }
        if (services_.liveState && services_.settings.boolValue(DictationUIPreferences::liveTextKey)) {
            services_.liveState->setLiveText(DictationLiveText(run.session->transcript(), liveTextLength));
        }
        break;
    case Kind::failed:
        // A cancelled engine is not an error to show, with one exception: when the safety check
        // cancelled because nobody spoke, the user is told so.
        if (event.error.kind != DictationError::Kind::cancelled) {
            endRun(Phase::failed(event.error));
        } else if (run.stop == DictationSafetyPolicy::Stop::noSpeech) {
            endRun(Phase::failed(DictationError::of(DictationError::Kind::noSpeech)));
        } else {
            endRun(std::nullopt);
        }
        break;
    case Kind::ready:
        // A repeated ready event is ignored, so the start times, and with them the hard cap, stay
        // those of the first.
        if (run.startedAt) {
            break;
        }
        run.startedAt = secondsSinceReferenceDate(services_.clock.now());
        run.uptimeStart = uptime();
        if (env_ && env_->bus && !env_->bus->dictationActive()) {
            env_->bus->setDictationActive(true, wallTime(services_.clock.now()));
        }
        if (services_.liveState) {
            services_.liveState->reset();
        }
        // If the key was released before the engine was ready, the activity goes straight to
        // finishing and the live card isn't opened.
        publishActivity(run.pendingFinish ? Phase::finishing() : Phase::listening());
        if (!run.pendingFinish && services_.card && services_.settings.boolValue(DictationUIPreferences::liveTextKey)) {
            services_.card->showLive();
        }
        scheduleSafetyTimer();
        announce(QStringLiteral("Dictation started"));
        break;
    case Kind::finished: {
        // Set before deliver is called, because the stream may end while delivery is still at work
        // and streamEnded would then end the run.
        run.delivering = true;
        if (!services_.deliver) {
            endRun(std::nullopt);
            break;
        }
        const std::weak_ptr<DictationController*> weak = self_;
        DictationDeliveryRequest request{run.id, run.session, run.dictionary, run.voiceNote, run.startedAt};
        request.target = run.target;
        // The context the run's text was shaped for.
        request.target.context = run.request.context;
        request.stop = run.stop;
        // Lets the delivery ask, at any later point, whether its run is still the current one; a
        // cancelled or replaced run answers false.
        request.isCurrent = [weak, id] {
            const auto self = weak.lock();
            return self && *self && (*self)->isCurrent(id);
        };
        // The completion ends the run with the phase it was given. It is ignored once the run has
        // ended some other way, so it can't end a newer run.
        services_.deliver(std::move(request), [weak, id](std::optional<Phase> phase) {
            if (const auto self = weak.lock(); self && *self && (*self)->isCurrent(id)) {
                (*self)->endRun(std::move(phase));
            }
        });
        break;
    }
    }
}

// Catches a stream that closes without a finished or failed event, which would otherwise leave the
// run open. After a failed event the run is already gone and the id check stops here.
void DictationController::streamEnded(int id) {
    if (isCurrent(id) && !run_->delivering) {
        endRun(std::nullopt);
    }
}

void DictationController::latchRun() {
    if (!run_) {
        return;
    }
    run_->latched = true;
    publishActivity(Phase::listening());
    // Latching adds the silence limits to the deadline, so the timer set for the hard cap alone
    // has to be worked out again.
    scheduleSafetyTimer();
    announce(QStringLiteral("Hands-free. Press the key again to stop."));
}

// Asks for the remaining text and leaves the run open; it ends later through the finished event
// and delivery, a failure or the end of the stream.
void DictationController::requestFinish() {
    if (!run_) {
        machine_.reset();
        return;
    }
    run_->finishing = true;
    // Drops the pending safety timer, so a limit reached while the last words are processed can't
    // stop the run.
    safetyTimer_.next();
    if (run_->startedAt) {
        publishActivity(Phase::finishing());
    }
    if (services_.card && services_.card->showsLive()) {
        services_.card->hide();
    }
    // A running engine is told to finish on the next turn. Otherwise the wish is kept on the run
    // until beginEngine has started the engine.
    if (engine_ && engine_->isRunning()) {
        QMetaObject::invokeMethod(receiver_.get(), weakly([](DictationController& self) {
                                      if (self.engine_) {
                                          self.engine_->finish([] {});
                                      }
                                  }),
                                  Qt::QueuedConnection);
    } else {
        run_->pendingFinish = true;
    }
}

// With a running engine the run isn't ended here: the engine's cancelled event or the end of its
// stream does that. Before the engine runs no such event would come, so endRun is called directly.
void DictationController::cancelRun() {
    if (!run_) {
        machine_.reset();
        return;
    }
    if (engine_ && engine_->isRunning()) {
        engine_->cancel();
    } else {
        endRun(run_->stop == DictationSafetyPolicy::Stop::noSpeech
                   ? std::optional(Phase::failed(DictationError::of(DictationError::Kind::noSpeech)))
                   : std::nullopt);
    }
    announce(QStringLiteral("Dictation cancelled"));
}

// Ends the run at once instead of waiting for the engine's events. The stop reason is cleared
// first, so a cancelled event raised during cancel can't turn this into a no-speech error.
void DictationController::stopRunNow() {
    if (!run_) {
        return;
    }
    run_->stop.reset();
    if (engine_ && engine_->isRunning()) {
        engine_->cancel();
    }
    endRun(std::nullopt);
}

// The common end of a run, also usable when none is left. Without a phase it just cleans up; with
// one it also logs and shows the result, and announces a failure.
void DictationController::endRun(std::optional<Phase> phase) {
    std::optional<double> startedAt;
    if (run_) {
        // Copied out before the run is destroyed, because the closing peek still needs it.
        startedAt = run_->startedAt;
        run_->session->cancel();
        run_.reset();
    }
    machine_.reset();
    safetyTimer_.next();
    if (services_.hotKey) {
        services_.hotKey->unregisterEscape();
    }
    const double now = services_.clock.now();
    if (env_ && env_->bus) {
        env_->bus->setDictationActive(false,
                                      wallTime(now));
    }
    if (env_ && env_->setActivity) {
        env_->setActivity(ActivitySource::dictation, std::nullopt);
    }
    if (services_.card && services_.card->showsLive()) {
        services_.card->hide();
    }
    if (services_.liveState) {
        services_.liveState->reset();
    }
    // The engine is kept for a while, so another dictation started soon after can reuse it.
    scheduleEngineRelease();
    if (!phase) {
        return;
    }
    qCInfo(lcDictation).noquote() << "run ended:" << ActivityText::peekDetail(LiveActivity(DictationActivity{*phase, 0, false}));
    if (phase->kind == Phase::Kind::failed) {
        announce(phase->error.message());
    }
    if (env_ && env_->peek) {
        // A run that failed before it was ready has no start time, so the current time stands in.
        DictationActivity activity{*phase, startedAt.value_or(secondsSinceReferenceDate(now)), false};
        env_->peek(LiveActivity(activity), std::nullopt);
    }
}

// Does nothing before the first ready event, since the activity carries the start time.
void DictationController::publishActivity(Phase phase) {
    if (!run_ || !run_->startedAt || !env_ || !env_->setActivity) {
        return;
    }
    env_->setActivity(ActivitySource::dictation,
                      LiveActivity(DictationActivity{std::move(phase), *run_->startedAt, run_->latched}));
}

// Sets one timer for the earliest deadline and makes the previous one stale, even when it then
// returns without a new timer. Say the start is 100, hardCap 300, silenceLimit 20 and the last
// speech 150: a latched run is due at min(400, 170) = 170, an unlatched one at 400. At uptime 160
// the latched delay is 10 seconds.
void DictationController::scheduleSafetyTimer() {
    const Generation::Token token = safetyTimer_.next();
    if (!run_ || !run_->uptimeStart || run_->finishing) {
        return;
    }
    const Run& run = *run_;
    double deadline = *run.uptimeStart + safety_.hardCap;
    if (run.latched) {
        // Until the first words the quiet limit counts from the start with noSpeechLimit,
        // afterwards from the last speech with silenceLimit.
        const double quiet = run.lastSpeechAt ? *run.lastSpeechAt + safety_.silenceLimit
                                              : *run.uptimeStart + safety_.noSpeechLimit;
        deadline = std::min(deadline, quiet);
    }
    // A deadline that has already passed gives a negative difference; the lower bound also keeps
    // safetyCheck from rescheduling itself in a tight loop.
    const double delay = std::max(deadline - uptime(), minimumTimerDelay);
    services_.scheduler(delay, weakly([token](DictationController& self) {
                            if (self.safetyTimer_.isCurrent(token)) {
                                self.safetyCheck();
                            }
                        }));
}

void DictationController::safetyCheck() {
    if (!run_ || !run_->uptimeStart || run_->finishing) {
        return;
    }
    const auto stop = safety_.evaluate(uptime(), *run_->uptimeStart, run_->latched, run_->lastSpeechAt);
    // The policy has the last word. If the timer fired before a limit was really reached, a new
    // one is set for the time left.
    if (!stop) {
        scheduleSafetyTimer();
        return;
    }
    // The reason has to be on the run before the action is carried out, because cancelRun and the
    // cancelled event read it to choose between an error and a silent end.
    run_->stop = stop;
    handleAction(machine_.stop(*stop == DictationSafetyPolicy::Stop::noSpeech));
}

void DictationController::scheduleEngineRelease() {
    const Generation::Token token = engineRelease_.next();
    services_.scheduler(engineIdleRelease, weakly([token](DictationController& self) {
                            if (self.engineRelease_.isCurrent(token)) {
                                self.releaseIdleEngine();
                            }
                        }));
}

// The token already filters out old timers; the check for a run keeps an engine in use from being
// destroyed in any case.
void DictationController::releaseIdleEngine() {
    if (!run_) {
        engine_.reset();
    }
}

void DictationController::announce(const QString& text) {
    if (services_.screenReader) {
        services_.screenReader->announce(text);
    }
}

// A copy of the run's state at this moment, empty when no run is on. It doesn't follow later
// changes.
std::optional<DictationController::RunState> DictationController::runState() const {
    if (!run_) {
        return std::nullopt;
    }
    return RunState{run_->id,          run_->latched,    run_->finishing,    run_->pendingFinish, run_->startedAt,
                    run_->uptimeStart, run_->lastSpeechAt, run_->stop, run_->voiceNote};
}

}  // namespace orbly
