#include "app/dictation/dictation_install.h"

#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/dictation_controller.h"
#include "app/dictation/dictation_ducking_controller.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_permission_link.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/dictation/microphone_authorization.h"
#include "app/dictation/recognition_backend_factory.h"
#include "app/shell/feature_context.h"
#include "app/shell/modifier_key_tap.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "platform/feedback/screen_reader.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"
#include "platform/platform.h"

#include <map>
#include <memory>

namespace orbly::dictation {

namespace {

// What one app's install made for its dictation feature, found by the app's bus when the
// hub attaches the feature: the hub's types are shared by every app in the process.
struct AppLink {
    FeatureContext* context = nullptr;
    std::shared_ptr<DictationDuckingController> ducking;
    std::unique_ptr<DictationHotKey> hotKey;
    std::unique_ptr<ModifierKeyTap> keyTap;
};

std::map<const FeatureBus*, std::weak_ptr<AppLink>>& links() {
    static std::map<const FeatureBus*, std::weak_ptr<AppLink>> map;
    return map;
}

std::unique_ptr<DictationController> makeController(const std::shared_ptr<AppLink>& link) {
    FeatureContext& context = *link->context;
    platform::Platform& platform = context.platform;
    DictationController::Services services(platform.settings(), context.clock);
    DictationDuckingController* ducking = link->ducking.get();
    services.makeEngine = [&platform, &clock = context.clock, ducking]() -> std::unique_ptr<DictationEngine> {
        SettingsStore& settings = platform.settings();
        RecognitionBackendFactory factory = RecognitionBackendFactory::forApp(settings);
        const DictationEngineKind kind = DictationEngineSelector::resolve(
            DictationEngineSelector::storedKind(settings), DictationPurpose::dictation, factory.currentEnvironment());
        CapturingDictationEngine::Environment environment{
            settings, CapturingDictationEngine::microphoneCaptures(platform.audio()),
            microphoneAuthorizationFrom(*platform.permissions().microphone)};
        environment.ducking = ducking;
        environment.clock = std::shared_ptr<const Clock>(&clock, [](const Clock*) {});
        return std::make_unique<CapturingDictationEngine>(factory.makeRecognitionBackend(kind), std::move(environment));
    };
    services.hotKey = link->hotKey.get();
    services.keyTap = link->keyTap.get();
    services.shortcutRecording = &DictationShortcutRecording::shared();
    services.permissions = dictationPermissionsOf(context.permissionsObject, mainThreadTimerScheduler());
    services.screenReader = &platform.screenReader();
    services.liveState = &DictationLiveState::shared();
    services.runningBundleIDs = [&platform] {
        QStringList running;
        if (const auto windows = platform.workspace().windowList()) {
            for (const platform::WindowInfo& window : *windows) {
                if (window.snapshot.ownerPID > 0) {
                    running << platform.installedApps().resolve({window.snapshot.ownerPID, {}, {}, {}}).bundleID;
                }
            }
        }
        return running;
    };
    services.fnKeyHasSystemAction = [] { return ModifierKeyTap::fnKeyHasSystemAction(); };
    return std::make_unique<DictationController>(std::move(services));
}

// The hub's dictation feature: the controller of the app whose bus it is attached to.
class DictationFeature final : public NotchFeature {
public:
    std::optional<Jar> jar() const override { return Jar::dictation; }
    void attach(const FeatureEnvironment& environment) override {
        if (controller_) {
            return;
        }
        const auto it = links().find(environment.bus);
        if (it == links().end()) {
            return;
        }
        if (const auto link = it->second.lock()) {
            controller_ = makeController(link);
            controller_->attach(environment);
        }
    }
    void detach() override {
        if (controller_) {
            controller_->detach();
        }
    }
    void setEnabled(bool enabled) override {
        if (controller_) {
            controller_->setEnabled(enabled);
        }
    }
    void systemWillSleep() override {
        if (controller_) {
            controller_->systemWillSleep();
        }
    }
    void systemDidWake() override {
        if (controller_) {
            controller_->systemDidWake();
        }
    }

private:
    std::unique_ptr<DictationController> controller_;
};

}  // namespace

void install(FeatureContext& context) {
    platform::Platform& platform = context.platform;
    // The app's one ducking controller: a volume a crash left lowered comes back at launch.
    auto ducking = std::make_shared<DictationDuckingController>(platform.audio(), context.clock);
    context.launching.push_back([ducking, &platform] { ducking->restoreLeftoverMarker(platform.settings()); });

    platform.settings().registerDefaults(DictationController::defaultSettings());
    FeatureHub::addFeatureType(DictationController::featureType([] { return std::make_unique<DictationFeature>(); }));
    if (!context.bus) {
        return;
    }
    auto link = std::make_shared<AppLink>();
    link->context = &context;
    link->ducking = ducking;
    link->hotKey = std::make_unique<DictationHotKey>(&platform.hotKeys());
    DictationHotKey::setShared(link->hotKey.get());
    link->keyTap = std::make_unique<ModifierKeyTap>(&platform.keyTap());
    links()[context.bus] = link;
    // The link lives as long as the app's context holds this step.
    context.afterNotchGoes.push_back([link] {});
}

}  // namespace orbly::dictation
