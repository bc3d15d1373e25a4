#include "app/transcripts/transcripts_install.h"

#include "app/shell/feature_context.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/palette_extension_registry.h"
#include "app/transcripts/call_audio_capture.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/call_transcript_model.h"
#include "app/transcripts/call_transcript_panel_controller.h"
#include "app/transcripts/call_transcript_window.h"
#include "app/transcripts/managed_settings_store.h"
#include "kit/foundation/app_paths.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "platform/permissions/permission_probes.h"
#include "platform/platform.h"

#include <QMetaObject>
#include <QPointer>

#include <unistd.h>

#include <memory>

namespace orbly::transcripts {

namespace {

// The call-notes panel's tabs as the calls area hands them out through the context.
class ContextTabHost final : public CallNotesTabHost {
public:
    explicit ContextTabHost(FeatureContext::CallNotesTabs& tabs) : tabs_(tabs) {}
    bool isFilled() const { return tabs_.setTab && tabs_.removeTab && tabs_.showNotes; }
    void setTab(const Tab& tab) override { tabs_.setTab({tab.id, tab.title, tab.symbol, tab.content, tab.properties}); }
    void removeTab(const QString& id) override { tabs_.removeTab(id); }
    void showNotes() override { tabs_.showNotes(); }

private:
    FeatureContext::CallNotesTabs& tabs_;
};

// The app's call-transcript state: made at install, kept as long as the app's context.
struct AppState {
    explicit AppState(FeatureContext& context) : tabs(context.callNotesTabs) {}
    std::unique_ptr<ManagedSettingsStore> settings;
    std::unique_ptr<CallTranscriptModel> model;
    QPointer<NotchActions> actions;
    ContextTabHost tabs;
};

// The panel under the notch; without the shield (tests of the logic) it has no window.
std::unique_ptr<CallTranscriptPanelController> makePanelController(FeatureContext& context, CallTranscriptModel& model) {
    platform::Platform& platform = context.platform;
    CallTranscriptPanelController::Environment environment;
    environment.screens = &platform.screens();
    environment.card.clipboard = &platform.clipboard();
    environment.card.clock = &context.clock;
    if (context.shield) {
        const CallTranscriptWindow::Environment window{&platform.panels(), &platform.screens(), context.shield,
                                                       context.engine};
        environment.makeWindow = [window](CallTranscriptCardViewModel& card) {
            return std::make_unique<CallTranscriptWindow>(window, card);
        };
    }
    return std::make_unique<CallTranscriptPanelController>(model, std::move(environment));
}

std::shared_ptr<NotchFeature> makeController(FeatureContext& context, const std::shared_ptr<AppState>& state) {
    platform::Platform& platform = context.platform;
    CallTranscriptController::Services services(*state->settings, context.clock);
    services.systemEvents = &platform.systemEvents();
    // Supported when a sound server answers, as the permission centre's microphone probe sees it.
    platform::MicrophoneProbe* microphone = platform.permissions().microphone.get();
    services.systemSupported = microphone && microphone->soundInput() != platform::SoundInput::noServer;
    platform::AudioObjects* audio = &platform.audio();
    services.audioProcesses = [audio] { return CallAudioCapture::audioProcesses(*audio); };
    services.ownPID = static_cast<std::int32_t>(::getpid());
    services.bus = context.bus;
    std::weak_ptr<AppState> weak = state;
    services.extensions = [weak]() -> PaletteExtensionRegistry* {
        const auto link = weak.lock();
        return link && link->actions ? &PaletteExtensionRegistry::of(*link->actions) : nullptr;
    };
    // Read when used: the calls area may install after this one.
    services.tabs = [weak]() -> CallNotesTabHost* {
        const auto link = weak.lock();
        return link && link->tabs.isFilled() ? &link->tabs : nullptr;
    };
    services.makePanel = [&context](CallTranscriptModel& model) -> std::unique_ptr<CallTranscriptPanel> {
        return makePanelController(context, model);
    };
    QPointer<QObject> permissions = context.permissionsObject;
    services.systemAudioHeard = [permissions] { recordSystemAudioHeard(permissions); };
    // The recorder and store worker, the saved-transcript operations and the panel are
    // reached through the controller's services once they are in the app; until then a
    // start fails as the engine's and the panel only keeps the wish.
    return std::make_shared<CallTranscriptController>(std::move(services), *state->model);
}

}  // namespace

void install(FeatureContext& context) {
    SettingsStore& userSettings = context.platform.settings();
    userSettings.registerDefaults(CallTranscriptPreferences::defaults());

    auto state = std::make_shared<AppState>(context);
    state->settings =
        std::make_unique<ManagedSettingsStore>(userSettings, ManagedSettingsStore::administratorPath());
    CallTranscriptModel::Environment model;
    model.clipboard = &context.platform.clipboard();
    if (const auto folder = appFolder()) {
        model.shelfBase = folder->parent_path();
    }
    state->model = std::make_unique<CallTranscriptModel>(std::move(model));

    context.addFeatureType({QStringLiteral("callTranscripts"), [] { return CallTranscriptPreferences::defaults(); },
                            [&context, state] {
                                return std::make_unique<DeferredFeature>(
                                    Jar::callNotes, [&context, state] { return makeController(context, state); });
                            }});
    context.controllerMade.push_back([state](NotchController& notch) { state->actions = &notch.actions(); });
}

void recordSystemAudioHeard(QObject* permissions) {
    if (!permissions) {
        return;
    }
    QMetaObject::invokeMethod(permissions, "setSystemAudioResult", Qt::DirectConnection,
                              Q_ARG(QString, QStringLiteral("granted")));
    QMetaObject::invokeMethod(permissions, "refresh", Qt::DirectConnection);
}

}  // namespace orbly::transcripts
