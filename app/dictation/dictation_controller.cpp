/*
 * Turns key input into run control and keeps the input sources in step with the settings,
 * permissions and sleep. Hot keys, the modifier tap, Escape and commands feed the trigger machine,
 * and the action it answers with goes through handleAction to start, latch, finish or cancel a
 * run. attach wires the handlers, setEnabled switches the sources on and off, and applyTrigger
 * brings them up to date whenever settings or permissions change. detach disables the feature
 * first, so a run is stopped while the environment is still there.
 */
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

#include <QLocale>
#include <QTimer>

namespace orbly {

namespace {

using Action = DictationTriggerMachine::Action;
using Phase = DictationActivity::Phase;

}  // namespace

FeatureType DictationController::featureType(std::function<std::unique_ptr<NotchFeature>()> make) {
    return {QStringLiteral("dictation"), [] { return defaultSettings(); }, std::move(make)};
}

QVariantMap DictationController::defaultSettings() {
    QVariantMap defaults = DictationUIPreferences::registrationDefaults();
    const QVariantMap settings = DictationSettings::registrationDefaults();
    // QVariantMap::insert replaces the value of a key already present, so where both maps have a
    // key the dictation settings win.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        defaults.insert(it.key(), it.value());
    }
    return defaults;
}

// The check happens when the returned function is called, not when it is made, so it can be stored
// or queued past the controller's life and then does nothing.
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
    // This handler can capture `this` directly because receiver_ is the connection's context
    // object: the connection ends with it. The plain function handlers have no such tie and check
    // the weak cell themselves.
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
    // Set before the rest because applyTrigger returns at once while enabled_ is false.
    enabled_ = enabled;
    if (enabled) {
        // Not interactive: this records the current key in appliedTrigger_ without a permission
        // prompt or Fn hints. Those wait until a settings change picks a different key.
        applyTrigger(false);
        enabledReceiver_ = std::make_unique<QObject>();
        QObject::connect(&services_.settings, &SettingsStore::changed, enabledReceiver_.get(),
                         [this](const QStringList&) { applyTrigger(true); });
        // A permission change is queued on enabledReceiver_ rather than handled inside the
        // notification. Qt drops queued calls to a destroyed object, so none arrives after the
        // feature is switched off.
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
        services_.enabledChanged(true);
        return;
    }
    // The order matters: the run ends first, then its inputs go, then the settings and permission
    // listeners, and the engine last.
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
    // Forgets the key, so the next enable applies it as new.
    appliedTrigger_.reset();
    if (services_.card) {
        services_.card->close();
    }
    // Moves the generation on, so a token taken for an earlier idle release is no longer current.
    engineRelease_.next();
    engine_.reset();
    services_.enabledChanged(false);
}

void DictationController::systemWillSleep() {
    // Set first, so that whatever willSleep or the stopped run leads to already sees asleep() as
    // true.
    asleep_ = true;
    services_.willSleep();
    stopRunNow();
}

// Makes up for a key release that was lost in sleep. Without it the tap would go on believing the
// key is held, and a hold-to-talk press would have no matching release.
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
        // The key is copied before stop() because start() needs it again. The event is then passed
        // on by hand, as the restarted tap knows nothing of the old hold; through onEvent it
        // reaches handleModifierEvent like any other.
        const DictationTriggerKey key = *tap->key();
        tap->stop();
        tap->start(key);
        tap->onEvent(*event);
    }
}

// `interactive` is true only for a settings change; enabling and permission changes pass false and
// so neither prompt nor show hints. An empty appliedTrigger_ counts as changed.
void DictationController::applyTrigger(bool interactive) {
    if (!enabled_) {
        return;
    }
    const DictationSettings settings = DictationSettings::load(services_.settings);
    if (services_.hotKey) {
        services_.hotKey->update(settings.shortcut, settings.voiceNoteShortcut());
    }
    const bool changed = appliedTrigger_ != settings.trigger;
    // Stored before the prompt and the hints. showFnKeyHints writes settings, and a change signal
    // from that leads back here, where the key must already compare as unchanged or the hints
    // would start again.
    appliedTrigger_ = settings.trigger;
    ModifierKeyTap* tap = services_.keyTap;
    if (!tap) {
        return;
    }
    // The hot key alone serves this choice, so the input monitoring permission is not looked at.
    if (settings.trigger == DictationTriggerKey::shortcut) {
        tap->stop();
        return;
    }
    const DictationPermissionState monitoring = services_.permissions.status
                                                    ? services_.permissions.status(SystemPermission::inputMonitoring)
                                                    : DictationPermissionState::granted;
    switch (monitoring) {
    case DictationPermissionState::granted:
        // Settings changes of every kind arrive here, so a tap already running for the right key
        // is left alone; a restart would clear a hold in progress.
        if (!tap->isRunning() || tap->key() != settings.trigger) {
            tap->start(settings.trigger);
        }
        break;
    case DictationPermissionState::notAsked:
        // Asks only in the call where the user switched keys. A later settings change with the
        // same key has `changed` false and does not prompt again. The answer comes back through
        // the permission observer, hence the empty callback.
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

// Shows at most one hint per call, and each hint once, remembered in the settings. A competing app
// comes first; the hint about the desktop's own Fn action then waits for the next switch to Fn.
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
            show(*competitor + QStringLiteral(" also uses Fn"), QStringLiteral("If both react, pick another dictation key."),
                 QStringLiteral("exclamationmark.triangle.fill"));
            return;
        }
    }
    if (!settings.boolValue(DictationUIPreferences::warnedFnUsageKey) && services_.fnKeyHasSystemAction()) {
        settings.setValue(DictationUIPreferences::warnedFnUsageKey, true);
        show(QStringLiteral("Set the Fn key to do nothing"), QStringLiteral("In the desktop's keyboard settings"),
             QStringLiteral("globe"));
    }
}

void DictationController::setShortcutRecording(bool recording) {
    // Ignoring repeats keeps suspend and resume paired: true, true, false gives one suspend and
    // one resume.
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
    // Releases pass even while a shortcut is being recorded, so a hold that began before the
    // recording can still end.
    if (!pressed) {
        handleAction(machine_.keyUp(uptime()));
        return;
    }
    if (shortcutRecording_) {
        return;
    }
    // Lives only while this press is handled. It is cleared afterwards so that a run started later
    // by toggle() or startHandsFree() does not inherit the voice note flag of an old press.
    pendingTrigger_ = PendingTrigger{voiceNote, std::nullopt};
    handleAction(machine_.keyDown(uptime()));
    pendingTrigger_.reset();
}

void DictationController::handleModifierEvent(ModifierHoldDetector::Event event) {
    switch (event) {
    case ModifierHoldDetector::Event::pressed:
        // Recording suspends the hot keys but not the tap, so its presses are dropped here.
        if (shortcutRecording_) {
            return;
        }
        // Unlike a hot key press, a tap press records the modifiers held at that moment and is not
        // a voice note.
        pendingTrigger_ = PendingTrigger{false, services_.currentModifiers()};
        handleAction(machine_.keyDown(uptime()));
        pendingTrigger_.reset();
        break;
    case ModifierHoldDetector::Event::released:
        handleAction(machine_.keyUp(uptime()));
        break;
    case ModifierHoldDetector::Event::abort:
        // An aborted hold cancels the run as Escape does, where a release lets the machine decide
        // between finishing and going on.
        handleAction(machine_.cancel());
        break;
    }
}

void DictationController::handleEscape() { handleAction(machine_.cancel()); }

void DictationController::toggle() { handleAction(machine_.toggle(uptime())); }

// Issues no action but start, so a confirmed link cannot finish a run the way toggle() can.
void DictationController::startHandsFree() {
    if (machine_.latch(uptime())) {
        handleAction(Action::start);
    }
}

// The machine has already changed its state when an action arrives here, so an action must be
// carried out once and not dropped, or the run and the machine drift apart.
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

}  // namespace orbly
