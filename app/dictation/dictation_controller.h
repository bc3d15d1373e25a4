#pragma once

#include "app/shell/feature_hub.h"
#include "kit/dictation/compiled_dictionary.h"
#include "kit/dictation/dictation_activity.h"
#include "app/dictation/dictation_target.h"
#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_engine.h"
#include "kit/dictation/dictation_permission_plan.h"
#include "kit/dictation/dictation_request.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/dictation/dictation_text_session.h"
#include "kit/dictation/dictation_trigger_machine.h"
#include "kit/dictation/modifier_hold_detector.h"
#include "kit/dictation/system_permission.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/notch/hot_key_spec.h"
#include "platform/input/key_event_tap.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class DictationHotKey;
class DictationLiveState;
class DictationShortcutRecording;
class ModifierKeyTap;
class SettingsStore;
namespace platform {
class ScreenReader;
}

// The permission centre as dictation reads it (the app's statuses of the centre; its
// "unknown" reads as restricted: neither can be asked for).
struct DictationPermissions {
    std::function<DictationPermissionState(SystemPermission)> status;
    std::function<void()> refresh;
    // Asks where something can be asked; `done` follows on the main thread.
    std::function<void(SystemPermission, std::function<void()> done)> request;
    // Calls `changed` on every later change of the statuses; the result stops that.
    std::function<std::function<void()>(std::function<void()> changed)> observe;
};

// The card under the notch.
class DictationCard {
public:
    virtual ~DictationCard() = default;
    // The live card (the transcript as it grows).
    virtual void showLive() = 0;
    // Hides the card; nothing unless it shows.
    virtual void hide() = 0;
    // Closes whatever it shows, the link question included.
    virtual void close() = 0;
    virtual bool showsLive() const = 0;
    // A link's question: Start and Cancel call the callbacks set here.
    virtual void showConfirm(const std::optional<QString>& appName, std::function<void()> onStart,
                             std::function<void()> onCancel) {
        (void)appName;
        (void)onStart;
        (void)onCancel;
    }
    virtual bool showsConfirm() const { return false; }
};

// What the final text is made from once the engine finished.
struct DictationDeliveryRequest {
    int runID = 0;
    std::shared_ptr<DictationTextSession> session;
    CompiledDictionary dictionary;
    std::optional<VoiceNoteDestination> voiceNote;
    // Reference-date seconds of the first ready.
    std::optional<double> startedAt;
    // The app and window the run serves, as they were when it started.
    DictationTarget target = {};
    // Why the run stopped by itself, if it did.
    std::optional<DictationSafetyPolicy::Stop> stop = std::nullopt;
    // Whether the run is still the current one (false once the controller is gone).
    std::function<bool()> isCurrent = [] { return false; };
};

// Hands the run's text on and answers with the phase the run ends with (none: no peek).
using DictationDelivery = std::function<void(DictationDeliveryRequest,
                                             std::function<void(std::optional<DictationActivity::Phase>)>)>;

// The dictation feature: trigger input becomes hold-to-talk or hands-free runs, one at a
// time; a run builds its request and text session, starts the engine, reads its events,
// keeps the live activity, the card and the live state current, stops by itself when it
// hears nothing or goes on too long, and always ends in `endRun`. The engine is made on
// first use and dropped 30 s after the last run. Handlers it hands out hold it weakly.
// Main thread only.
class DictationController final : public NotchFeature {
public:
    struct Services {
        Services(SettingsStore& settings, const Clock& clock) : settings(settings), clock(clock) {}

        SettingsStore& settings;
        // Uptime for deadlines, wall time for what is shown.
        const Clock& clock;
        MainThreadScheduler scheduler = mainThreadTimerScheduler();
        std::function<std::unique_ptr<DictationEngine>()> makeEngine;
        DictationHotKey* hotKey = nullptr;
        ModifierKeyTap* keyTap = nullptr;
        DictationShortcutRecording* shortcutRecording = nullptr;
        DictationPermissions permissions;
        platform::ScreenReader* screenReader = nullptr;
        DictationLiveState* liveState = nullptr;
        std::shared_ptr<DictationCard> card;
        // Unset: a finished run ends without a phase.
        DictationDelivery deliver;
        std::function<bool()> isScreenLocked = [] { return false; };
        std::function<HotKeyModifiers()> currentModifiers = [] { return HotKeyModifiers{}; };
        // The keyboard's modifiers now, for a hold whose release was lost in sleep.
        std::function<std::optional<platform::ModifierFlags>()> liveModifierFlags = [] {
            return std::optional<platform::ModifierFlags>{};
        };
        // The program and window the text goes to, read when a run starts.
        std::function<DictationTarget()> captureTarget = [] { return DictationTarget{}; };
        std::function<CompiledDictionary()> compiledDictionary = [] { return CompiledDictionary::empty(); };
        // The run's locale from the settings' language choice.
        std::function<DictationLocale(const DictationSettings&)> resolveLocale;
        std::function<void()> showSetup = [] {};
        // Whether a run needs speech recognition allowed (its engine is the on-device one).
        std::function<bool()> needsSpeechRecognition = [] { return false; };
        // The bundle identifiers of the running apps, for the other-dictation-app hint.
        std::function<QStringList()> runningBundleIDs = [] { return QStringList{}; };
        // Whether the desktop gives the Fn key an action of its own.
        std::function<bool()> fnKeyHasSystemAction = [] { return false; };
        // The run's language model, when one can polish its text; null: the rules alone.
        std::function<std::shared_ptr<DictationRefiner>(const DictationRequest&)> makeRefiner =
            [](const DictationRequest&) { return std::shared_ptr<DictationRefiner>{}; };
        // Told after the feature was switched on or off, when a run starts, and when the
        // system goes to sleep (the link question and the text to copy again follow them).
        std::function<void(bool enabled)> enabledChanged = [](bool) {};
        std::function<void()> runStarting = [] {};
        std::function<void()> willSleep = [] {};
    };

    // The hub's type "dictation".
    static FeatureType featureType(std::function<std::unique_ptr<NotchFeature>()> make);
    // The UI preferences' defaults with the settings' values over them.
    static QVariantMap defaultSettings();

    static constexpr double engineIdleRelease = 30;
    static constexpr double minimumTimerDelay = 0.05;
    static constexpr qsizetype liveTextLength = 110;

    explicit DictationController(Services services);
    ~DictationController() override;
    DictationController(const DictationController&) = delete;
    DictationController& operator=(const DictationController&) = delete;

    std::optional<Jar> jar() const override { return Jar::dictation; }
    void attach(const FeatureEnvironment& environment) override;
    void detach() override;
    void setEnabled(bool enabled) override;
    void systemWillSleep() override;
    void systemDidWake() override;

    // Trigger input, as the hot keys, the key tap and Escape report it.
    void handleTrigger(bool pressed, bool voiceNote);
    void handleModifierEvent(ModifierHoldDetector::Event event);
    void handleEscape();
    void handleAction(DictationTriggerMachine::Action action);
    // A command's toggle: from idle a hands-free run, from a run its finish.
    void toggle();
    // Latches the machine and starts a hands-free run; nothing unless it latched.
    void startHandsFree();
    void applyTrigger(bool interactive);

    // What tests and views look at.
    struct RunState {
        int id = 0;
        bool latched = false;
        bool finishing = false;
        bool pendingFinish = false;
        std::optional<double> startedAt;
        std::optional<double> uptimeStart;
        std::optional<double> lastSpeechAt;
        std::optional<DictationSafetyPolicy::Stop> stop;
        std::optional<VoiceNoteDestination> voiceNote;
    };
    std::optional<RunState> runState() const;
    bool enabled() const { return enabled_; }
    bool hasEngine() const { return engine_ != nullptr; }
    const DictationEngine* engine() const { return engine_.get(); }
    const DictationTriggerMachine& machine() const { return machine_; }
    bool shortcutRecording() const { return shortcutRecording_; }
    bool asleep() const { return asleep_; }
    bool screenLocked() const { return services_.isScreenLocked(); }
    // How many runs have started so far.
    int runsStarted() const { return nextRunID_; }
    const std::optional<FeatureEnvironment>& environment() const { return env_; }
    void announce(const QString& text);

private:
    struct Run;

    void startRun();
    void requestFinish();
    void cancelRun();
    void endRun(std::optional<DictationActivity::Phase> phase);
    void stopRunNow();
    void consumeEvents(int id);
    void checkAvailability(int id);
    void beginEngine(int id);
    void handleEvent(int id, const DictationEvent& event);
    void streamEnded(int id);
    void latchRun();
    void publishActivity(DictationActivity::Phase phase);
    void scheduleSafetyTimer();
    void safetyCheck();
    void scheduleEngineRelease();
    void releaseIdleEngine();
    void setShortcutRecording(bool recording);
    void showFnKeyHints();
    bool isCurrent(int id) const;
    double uptime() const { return services_.clock.uptime(); }
    // Runs `work` with the controller if it still exists.
    std::function<void()> weakly(std::function<void(DictationController&)> work) const;

    Services services_;
    std::optional<FeatureEnvironment> env_;
    bool enabled_ = false;
    bool asleep_ = false;
    DictationTriggerMachine machine_;
    DictationSafetyPolicy safety_;
    std::unique_ptr<DictationEngine> engine_;
    std::unique_ptr<Run> run_;
    int nextRunID_ = 0;
    Generation safetyTimer_;
    bool safetyTimerArmed_ = false;
    Generation engineRelease_;
    std::optional<DictationTriggerKey> appliedTrigger_;
    bool shortcutRecording_ = false;
    struct PendingTrigger {
        bool voiceNoteHotKey = false;
        std::optional<HotKeyModifiers> held;
    };
    std::optional<PendingTrigger> pendingTrigger_;
    std::function<void()> stopObservingPermissions_;
    // Receives the signals the controller listens to; dropping it disconnects them.
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<QObject> enabledReceiver_;
    std::shared_ptr<DictationController*> self_;
};

}  // namespace orbly
