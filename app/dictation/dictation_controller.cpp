#include "app/dictation/dictation_controller.h"

#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/shell/modifier_key_tap.h"
#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_live_text.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/dictation/dictation_run_setup.h"
#include "kit/dictation/dictation_ui_preferences.h"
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
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        return QStringLiteral("unknown");
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    return name;
}

QDateTime wallTime(double secondsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(secondsSince1970 * 1000), Qt::UTC);
}

}  // namespace

struct DictationController::Run {
    explicit Run(DictationRequest request) : request(std::move(request)) {}

    int id = 0;
    DictationRequest request;
    bool latched = false;
    std::shared_ptr<DictationTextSession> session;
    CompiledDictionary dictionary;
    std::optional<VoiceNoteDestination> voiceNote;
    std::optional<double> startedAt;
    std::optional<double> uptimeStart;
    std::optional<double> lastSpeechAt;
    bool pendingFinish = false;
    bool finishing = false;
    bool delivering = false;
    std::optional<DictationSafetyPolicy::Stop> stop;
};

FeatureType DictationController::featureType(std::function<std::unique_ptr<NotchFeature>()> make) {
    return {QStringLiteral("dictation"), [] { return defaultSettings(); }, std::move(make)};
}

QVariantMap DictationController::defaultSettings() {
    QVariantMap defaults = DictationUIPreferences::registrationDefaults();
    const QVariantMap settings = DictationSettings::registrationDefaults();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        defaults.insert(it.key(), it.value());
    }
    return defaults;
}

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

DictationController::~DictationController() {
    *self_ = nullptr;
    if (stopObservingPermissions_) {
        stopObservingPermissions_();
    }
}

std::function<void()> DictationController::weakly(std::function<void(DictationController&)> work) const {
    return [weak = std::weak_ptr<DictationController*>(self_), work = std::move(work)] {
        const auto self = weak.lock();
        if (self && *self) {
            work(**self);
        }
    };
}

void DictationController::attach(const FeatureEnvironment& environment) {
    env_ = environment;
    if (DictationHotKey* hotKey = services_.hotKey) {
        const std::weak_ptr<DictationController*> weak = self_;
        hotKey->onTrigger = [weak](bool pressed, bool voiceNote) {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->handleTrigger(pressed, voiceNote);
            }
        };
        hotKey->onEscape = [weak] {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->handleEscape();
            }
        };
    }
    if (services_.shortcutRecording) {
        QObject::connect(services_.shortcutRecording, &DictationShortcutRecording::recordingChanged, receiver_.get(),
                         [this](bool recording) { setShortcutRecording(recording); });
    }
    if (services_.keyTap) {
        const std::weak_ptr<DictationController*> weak = self_;
        services_.keyTap->onEvent = [weak](ModifierHoldDetector::Event event) {
            if (const auto self = weak.lock(); self && *self) {
                (*self)->handleModifierEvent(event);
            }
        };
    }
}

void DictationController::detach() {
    setEnabled(false);
    QObject::disconnect(services_.shortcutRecording, nullptr, receiver_.get(), nullptr);
    if (services_.hotKey) {
        services_.hotKey->teardown();
    }
    if (services_.card) {
        services_.card->close();
    }
    env_.reset();
}

void DictationController::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled) {
        applyTrigger(false);
        enabledReceiver_ = std::make_unique<QObject>();
        QObject::connect(&services_.settings, &SettingsStore::changed, enabledReceiver_.get(),
                         [this](const QStringList&) { applyTrigger(true); });
        if (services_.permissions.observe) {
            stopObservingPermissions_ = services_.permissions.observe([receiver = QPointer<QObject>(enabledReceiver_.get()),
                                                                       apply = weakly([](DictationController& self) {
                                                                           self.applyTrigger(false);
                                                                       })] {
                if (receiver) {
                    QMetaObject::invokeMethod(receiver, apply, Qt::QueuedConnection);
                }
            });
        }
        return;
    }
    stopRunNow();
    if (services_.hotKey) {
        services_.hotKey->update(std::nullopt, std::nullopt);
        services_.hotKey->unregisterEscape();
    }
    if (services_.keyTap) {
        services_.keyTap->stop();
    }
    enabledReceiver_.reset();
    if (stopObservingPermissions_) {
        stopObservingPermissions_();
        stopObservingPermissions_ = nullptr;
    }
    appliedTrigger_.reset();
    if (services_.card) {
        services_.card->close();
    }
    engineRelease_.next();
    engine_.reset();
}

void DictationController::systemWillSleep() {
    asleep_ = true;
    stopRunNow();
}

void DictationController::systemDidWake() {
    asleep_ = false;
    ModifierKeyTap* tap = services_.keyTap;
    if (!tap || !tap->isRunning()) {
        return;
    }
    const auto flags = services_.liveModifierFlags();
    if (!flags) {
        return;
    }
    // The tap's detector is its own; a copy tells whether the held key went up meanwhile,
    // and restarting the tap clears the hold it still believes in.
    ModifierHoldDetector detector = tap->detector();
    if (const auto event = detector.checkRelease(ModifierKeyTap::detectorFlags(*flags))) {
        const DictationTriggerKey key = *tap->key();
        tap->stop();
        tap->start(key);
        tap->onEvent(*event);
    }
}

void DictationController::applyTrigger(bool interactive) {
    if (!enabled_) {
        return;
    }
    const DictationSettings settings = DictationSettings::load(services_.settings);
    if (services_.hotKey) {
        services_.hotKey->update(settings.shortcut, settings.voiceNoteShortcut());
    }
    const bool changed = appliedTrigger_ != settings.trigger;
    appliedTrigger_ = settings.trigger;
    ModifierKeyTap* tap = services_.keyTap;
    if (!tap) {
        return;
    }
    if (settings.trigger == DictationTriggerKey::shortcut) {
        tap->stop();
        return;
    }
    const DictationPermissionState monitoring = services_.permissions.status
                                                    ? services_.permissions.status(SystemPermission::inputMonitoring)
                                                    : DictationPermissionState::granted;
    switch (monitoring) {
    case DictationPermissionState::granted:
        if (!tap->isRunning() || tap->key() != settings.trigger) {
            tap->start(settings.trigger);
        }
        break;
    case DictationPermissionState::notAsked:
        if (changed && interactive && services_.permissions.request) {
            services_.permissions.request(SystemPermission::inputMonitoring, [] {});
        } else {
            tap->stop();
        }
        break;
    default:
        tap->stop();
        break;
    }
    if (changed && interactive && settings.trigger == DictationTriggerKey::fn) {
        showFnKeyHints();
    }
}

void DictationController::showFnKeyHints() {
    SettingsStore& settings = services_.settings;
    const auto show = [this](const QString& title, const QString& subtitle, const QString& symbol) {
        if (!env_ || !env_->host) {
            return;
        }
        if (const auto message = NotchMessage::make(title, subtitle, symbol, 6.0)) {
            env_->host->showMessage(*message);
        }
    };
    if (!settings.boolValue(DictationUIPreferences::warnedCompetitorKey)) {
        if (const auto competitor = DictationCompetitors::runningCompetitor(services_.runningBundleIDs())) {
            settings.setValue(DictationUIPreferences::warnedCompetitorKey, true);
            show(*competitor + QStringLiteral(" also uses 🌐"), QStringLiteral("If both react, pick another dictation key."),
                 QStringLiteral("exclamationmark.triangle.fill"));
            return;
        }
    }
    if (!settings.boolValue(DictationUIPreferences::warnedFnUsageKey) && services_.fnKeyHasSystemAction()) {
        settings.setValue(DictationUIPreferences::warnedFnUsageKey, true);
        show(QStringLiteral("Set “Press 🌐 key to” to Do Nothing"), QStringLiteral("System Settings › Keyboard"),
             QStringLiteral("globe"));
    }
}

void DictationController::setShortcutRecording(bool recording) {
    if (recording == shortcutRecording_) {
        return;
    }
    shortcutRecording_ = recording;
    if (!services_.hotKey) {
        return;
    }
    if (recording) {
        services_.hotKey->suspend();
    } else {
        services_.hotKey->resume();
    }
}

void DictationController::handleTrigger(bool pressed, bool voiceNote) {
    if (!pressed) {
        handleAction(machine_.keyUp(uptime()));
        return;
    }
    if (shortcutRecording_) {
        return;
    }
    pendingTrigger_ = PendingTrigger{voiceNote, std::nullopt};
    handleAction(machine_.keyDown(uptime()));
    pendingTrigger_.reset();
}

void DictationController::handleModifierEvent(ModifierHoldDetector::Event event) {
    switch (event) {
    case ModifierHoldDetector::Event::pressed:
        if (shortcutRecording_) {
            return;
        }
        pendingTrigger_ = PendingTrigger{false, services_.currentModifiers()};
        handleAction(machine_.keyDown(uptime()));
        pendingTrigger_.reset();
        break;
    case ModifierHoldDetector::Event::released:
        handleAction(machine_.keyUp(uptime()));
        break;
    case ModifierHoldDetector::Event::abort:
        handleAction(machine_.cancel());
        break;
    }
}

void DictationController::handleEscape() { handleAction(machine_.cancel()); }

void DictationController::handleAction(Action action) {
    switch (action) {
    case Action::none:
        break;
    case Action::start:
        startRun();
        break;
    case Action::latch:
        latchRun();
        break;
    case Action::finish:
        requestFinish();
        break;
    case Action::cancel:
        cancelRun();
        break;
    }
}

void DictationController::startRun() {
    if (!enabled_ || asleep_ || !env_ || services_.isScreenLocked()) {
        machine_.reset();
        return;
    }
    const DictationSettings settings = DictationSettings::load(services_.settings);
    if (!settings.setupCompleted && services_.permissions.status) {
        if (services_.permissions.refresh) {
            services_.permissions.refresh();
        }
        std::map<SystemPermission, DictationPermissionState> states;
        for (const SystemPermission permission : dictationPermissionSet) {
            states[permission] = services_.permissions.status(permission);
        }
        if (!DictationPermissionPlan(settings.trigger, false, states).requiredGranted()) {
            services_.showSetup();
            machine_.reset();
            return;
        }
    }
    engineRelease_.next();

    const DictationContext context = services_.captureContext();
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
    options.replacements = DictationRunSetup::replacements(dictionary);
    options.terms = dictionary.allTerms;
    // Linux has no on-device language model: no run refines.
    const std::shared_ptr<const Clock> clock(&services_.clock, [](const Clock*) {});
    auto session = DictationTextSession::create(request, DictationTextPipeline(std::move(options)), nullptr, clock,
                                                services_.scheduler);
    session->prewarm();

    std::optional<VoiceNoteDestination> voiceNote;
    if (pendingTrigger_ &&
        DictationRunSetup::isVoiceNote(settings, pendingTrigger_->voiceNoteHotKey, pendingTrigger_->held)) {
        voiceNote = settings.voiceNoteDestination;
    }

    auto run = std::make_unique<Run>(request);
    run->id = ++nextRunID_;
    run->latched = machine_.state.isLatched();
    run->session = std::move(session);
    run->dictionary = std::move(dictionary);
    run->voiceNote = voiceNote;
    run_ = std::move(run);

    if (!engine_ && services_.makeEngine) {
        engine_ = services_.makeEngine();
    }
    if (services_.hotKey) {
        services_.hotKey->registerEscape();
    }
    const int id = run_->id;
    // The run task starts on the next turn, as a task of its own.
    QMetaObject::invokeMethod(receiver_.get(), weakly([id](DictationController& self) { self.consumeEvents(id); }),
                              Qt::QueuedConnection);
}

bool DictationController::isCurrent(int id) const { return run_ && run_->id == id; }

void DictationController::consumeEvents(int id) {
    if (!isCurrent(id)) {
        return;
    }
    if (!engine_) {
        endRun(Phase::failed(DictationError::of(DictationError::Kind::unsupportedSystem)));
        return;
    }
    const DictationPermissionState microphone = services_.permissions.status
                                                    ? services_.permissions.status(SystemPermission::microphone)
                                                    : DictationPermissionState::granted;
    switch (microphone) {
    case DictationPermissionState::granted:
        checkAvailability(id);
        return;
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
        }
    });
}

void DictationController::beginEngine(int id) {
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

void DictationController::handleEvent(int id, const DictationEvent& event) {
    if (!isCurrent(id)) {
        return;
    }
    Run& run = *run_;
    run.session->handle(event);
    using Kind = DictationEvent::Kind;
    switch (event.kind) {
    case Kind::level:
        if (services_.liveState) {
            services_.liveState->pushLevel(event.level, uptime());
        }
        break;
    case Kind::segment:
        if (event.segment && !event.segment->text.trimmed().isEmpty()) {
            run.lastSpeechAt = uptime();
            if (run.latched) {
                scheduleSafetyTimer();
            }
        }
        if (services_.liveState && services_.settings.boolValue(DictationUIPreferences::liveTextKey)) {
            services_.liveState->setLiveText(DictationLiveText(run.session->transcript(), liveTextLength));
        }
        break;
    case Kind::failed:
        if (event.error.kind != DictationError::Kind::cancelled) {
            endRun(Phase::failed(event.error));
        } else if (run.stop == DictationSafetyPolicy::Stop::noSpeech) {
            endRun(Phase::failed(DictationError::of(DictationError::Kind::noSpeech)));
        } else {
            endRun(std::nullopt);
        }
        break;
    case Kind::ready:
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
        publishActivity(run.pendingFinish ? Phase::finishing() : Phase::listening());
        if (!run.pendingFinish && services_.card && services_.settings.boolValue(DictationUIPreferences::liveTextKey)) {
            services_.card->showLive();
        }
        scheduleSafetyTimer();
        announce(QStringLiteral("Dictation started"));
        break;
    case Kind::finished: {
        run.delivering = true;
        if (!services_.deliver) {
            endRun(std::nullopt);
            break;
        }
        DictationDeliveryRequest request{run.id, run.session, run.dictionary, run.voiceNote, run.startedAt};
        services_.deliver(std::move(request), [weak = std::weak_ptr<DictationController*>(self_),
                                               id](std::optional<Phase> phase) {
            if (const auto self = weak.lock(); self && *self && (*self)->isCurrent(id)) {
                (*self)->endRun(std::move(phase));
            }
        });
        break;
    }
    }
}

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
    scheduleSafetyTimer();
    announce(QStringLiteral("Hands-free. Press the key again to stop."));
}

void DictationController::requestFinish() {
    if (!run_) {
        machine_.reset();
        return;
    }
    run_->finishing = true;
    safetyTimer_.next();
    if (run_->startedAt) {
        publishActivity(Phase::finishing());
    }
    if (services_.card && services_.card->showsLive()) {
        services_.card->hide();
    }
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

void DictationController::endRun(std::optional<Phase> phase) {
    std::optional<double> startedAt;
    if (run_) {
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
    scheduleEngineRelease();
    if (!phase) {
        return;
    }
    if (phase->kind == Phase::Kind::failed) {
        announce(phase->error.message());
    }
    if (env_ && env_->peek) {
        DictationActivity activity{*phase, startedAt.value_or(secondsSinceReferenceDate(now)), false};
        env_->peek(LiveActivity(activity), std::nullopt);
    }
}

void DictationController::publishActivity(Phase phase) {
    if (!run_ || !run_->startedAt || !env_ || !env_->setActivity) {
        return;
    }
    env_->setActivity(ActivitySource::dictation,
                      LiveActivity(DictationActivity{std::move(phase), *run_->startedAt, run_->latched}));
}

void DictationController::scheduleSafetyTimer() {
    const Generation::Token token = safetyTimer_.next();
    if (!run_ || !run_->uptimeStart || run_->finishing) {
        return;
    }
    const Run& run = *run_;
    double deadline = *run.uptimeStart + safety_.hardCap;
    if (run.latched) {
        const double quiet = run.lastSpeechAt ? *run.lastSpeechAt + safety_.silenceLimit
                                              : *run.uptimeStart + safety_.noSpeechLimit;
        deadline = std::min(deadline, quiet);
    }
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
    if (!stop) {
        scheduleSafetyTimer();
        return;
    }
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

std::optional<DictationController::RunState> DictationController::runState() const {
    if (!run_) {
        return std::nullopt;
    }
    return RunState{run_->id,          run_->latched,    run_->finishing,    run_->pendingFinish, run_->startedAt,
                    run_->uptimeStart, run_->lastSpeechAt, run_->stop, run_->voiceNote};
}

}  // namespace orbly
