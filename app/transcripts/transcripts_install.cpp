#include "app/transcripts/transcripts_install.h"

#include "app/shell/feature_context.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/palette_extension_registry.h"
#include "app/transcripts/call_audio_capture.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/call_transcript_model.h"
#include "app/transcripts/managed_settings_store.h"
#include "kit/foundation/app_paths.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "platform/permissions/permission_probes.h"
#include "platform/platform.h"

#include <QPointer>

#include <unistd.h>

#include <memory>

namespace orbly::transcripts {

namespace {

// The app's call-transcript state: made at install, kept as long as the app's context.
struct AppState {
    std::unique_ptr<ManagedSettingsStore> settings;
    std::unique_ptr<CallTranscriptModel> model;
    QPointer<NotchActions> actions;
};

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
    // The recorder and store worker, the saved-transcript operations, the panel, the
    // call-notes tabs and the permission centre's system-audio answer are reached through
    // the controller's services once they are in the app; until then a start fails as the
    // engine's, the panel only keeps the wish and there is no Transcript tab.
    return std::make_shared<CallTranscriptController>(std::move(services), *state->model);
}

}  // namespace

void install(FeatureContext& context) {
    SettingsStore& userSettings = context.platform.settings();
    userSettings.registerDefaults(CallTranscriptPreferences::defaults());

    auto state = std::make_shared<AppState>();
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

}  // namespace orbly::transcripts
