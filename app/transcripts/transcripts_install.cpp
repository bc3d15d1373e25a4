/*
 * Builds the app's call-transcript state once and registers with the feature context what works on
 * it: the feature type, the settings section and the QML types. The callbacks left in the context
 * share ownership of that state, so the controller and the settings section use the same model,
 * settings and store. The controller is built later, through a DeferredFeature, and makes a fresh
 * recorder environment for each session. What may appear or vanish after install, such as the
 * notch, its actions and the notes tabs, is looked up at the moment of use.
 */
#include "app/transcripts/transcripts_install.h"

#include "app/shell/feature_context.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/palette_extension_registry.h"
#include "app/transcripts/call_audio_capture.h"
#include "app/transcripts/call_transcript_controller.h"
#include "app/transcripts/call_transcript_activity_views.h"
#include "app/transcripts/call_transcript_model.h"
#include "app/transcripts/call_transcript_panel_controller.h"
#include "app/transcripts/call_transcript_settings_model.h"
#include "app/transcripts/call_transcript_summarizer.h"
#include "app/transcripts/call_transcript_window.h"
#include "app/transcripts/managed_settings_store.h"
#include "app/transcripts/microphone_permission_request.h"
#include "app/transcripts/saved_transcript_operations.h"
#include "app/transcripts/transcript_language_model.h"
#include "app/transcripts/transcript_session_recorder.h"
#include "app/transcripts/transcript_store_worker.h"
#include "app/transcripts/transcripts_qml_types.h"
#include "kit/activities/battery_snapshot.h"
#include "kit/dictation/dictation_engine.h"
#include "platform/audio/pulse_call_audio_streams.h"
#include "kit/foundation/app_paths.h"
#include "kit/transcripts/call_transcript_preferences.h"
#include "platform/permissions/permission_probes.h"
#include "platform/platform.h"

#include <QLocale>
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
    // The three overrides below call these callbacks unchecked, so this has to be true first; the
    // controller's tabs lookup gives null until it is.
    bool isFilled() const { return tabs_.setTab && tabs_.removeTab && tabs_.showNotes; }
    // The braces fill the context's tab type by position, so the order here has to follow that
    // type's fields.
    void setTab(const Tab& tab) override { tabs_.setTab({tab.id, tab.title, tab.symbol, tab.content, tab.properties}); }
    void removeTab(const QString& id) override { tabs_.removeTab(id); }
    void showNotes() override { tabs_.showNotes(); }

private:
    // A reference, not a copy: callbacks the calls area fills in after install are seen here. The
    // context has to outlive this object.
    FeatureContext::CallNotesTabs& tabs_;
};

// The app's call-transcript state: made at install, kept as long as the app's context.
struct AppState {
    explicit AppState(FeatureContext& context) : tabs(context.callNotesTabs) {}
    std::unique_ptr<ManagedSettingsStore> settings;
    std::unique_ptr<CallTranscriptModel> model;
    // Every transcript file goes through it; none without a data folder.
    std::shared_ptr<TranscriptStoreWorker> store;
    // Null until the context runs the callback that install adds to controllerMade, and null again
    // once the actions object is destroyed.
    QPointer<NotchActions> actions;
    ContextTabHost tabs;
};

// The panel under the notch; without the shield (tests of the logic) it has no window.
std::unique_ptr<CallTranscriptPanelController> makePanelController(FeatureContext& context, CallTranscriptModel& model) {
    platform::Platform& platform = context.platform;
    CallTranscriptPanelController::Environment environment;
    environment.screens = &platform.screens();
    // Read once, when the panel is made, whereas the tab host goes through its reference on each
    // call.
    environment.visibleTabID = context.callNotesTabs.visibleTabID;
    environment.observeVisibleTab = context.callNotesTabs.observeVisibleTab;
    environment.card.clipboard = &platform.clipboard();
    environment.card.clock = &context.clock;
    if (context.shield) {
        const CallTranscriptWindow::Environment window{&platform.panels(), &platform.screens(), context.shield,
                                                       context.engine};
        // Captures its own copy of the window environment, since the local one ends with this
        // block. That copy holds plain pointers, so the panels and screens have to outlive the
        // panel controller.
        environment.makeWindow = [window](CallTranscriptCardViewModel& card) {
            return std::make_unique<CallTranscriptWindow>(window, card);
        };
    }
    return std::make_unique<CallTranscriptPanelController>(model, std::move(environment));
}

std::shared_ptr<SavedTranscriptOperations> makeSavedOperations(FeatureContext& context, AppState& state) {
    if (!state.store) {
        return nullptr;
    }
    CallTranscriptSavedOperations::Services services(*state.model, *state.settings, context.clock);
    services.store = state.store;
    // No on-device language model here: summaries never start.
    services.summarizer.model = std::make_shared<NoTranscriptLanguageModel>();
    // Looks the battery up again for each reading. With no notch or no battery monitor the answer
    // is nullopt, which stands for an unknown power state rather than for a low one.
    services.summarizer.readPower = [&context]() -> std::optional<CallTranscriptSummarizer::PowerReading> {
        NotchController* notch = context.notch();
        BatteryMonitor* battery = notch ? notch->services().battery.get() : nullptr;
        if (!battery) {
            return std::nullopt;
        }
        return CallTranscriptSummarizer::powerReading(battery->readSnapshot());
    };
    return std::make_shared<CallTranscriptSavedOperations>(std::move(services));
}

// A session's recorder: both sides on the on-device engine, the call side tapped on the
// sound server, the microphone as the permission centre sees it.
std::function<std::unique_ptr<CallTranscriptRecorder>(const CallTranscriptSession&)> recorderMaker(
    FeatureContext& context, AppState& state) {
    std::shared_ptr<TranscriptStoreWorker> store = state.store;
    if (!store) {
        return {};
    }
    // The lambda holds its own share of the store, so a recorder can still save after the AppState
    // is gone. The context is only referred to and has to outlive each recorder.
    return [&context, store](const CallTranscriptSession& session) -> std::unique_ptr<CallTranscriptRecorder> {
        platform::Platform& platform = context.platform;
        TranscriptSessionRecorder::Environment env;
        env.store = store;
        // Read for each session, so a recorder already running keeps the locale it was made with.
        env.locale = DictationLocale::ofSystem(QLocale::system());
        env.makeEngine = TranscriptSessionRecorder::withoutExternalEngines([&context] {
            return context.makeDictationEngine ? context.makeDictationEngine(DictationPurpose::callTranscript) : nullptr;
        });
        // The local platform is itself a reference, so this capture binds to the platform object
        // and stays valid after the enclosing lambda returns.
        env.makeCapture = [&platform] {
            return std::make_unique<CallAudioCapture>(std::make_unique<platform::PulseCallAudioStreams>(),
                                                      platform.audio(), static_cast<std::int32_t>(::getpid()));
        };
        QPointer<QObject> permissions = context.permissionsObject;
        // A null QPointer alone cannot tell a centre that was destroyed from one that never
        // existed, so the difference is noted while the recorder is made. If there was one and it
        // is gone, the request is answered with false at once; if there never was one, the request
        // goes ahead with null.
        const bool hasCentre = permissions != nullptr;
        env.requestMicrophone = [permissions, hasCentre](std::function<void(bool)> done) {
            if (hasCentre && !permissions) {
                done(false);
                return;
            }
            MicrophonePermissionRequest::ask(permissions, std::move(done));
        };
        env.bus = context.bus;
        env.clock = &context.clock;
        env.hostNow = [] { return platform::monotonicCaptureTime(); };
        return std::make_unique<TranscriptSessionRecorder>(session, std::move(env));
    };
}

std::shared_ptr<NotchFeature> makeController(FeatureContext& context, const std::shared_ptr<AppState>& state) {
    platform::Platform& platform = context.platform;
    CallTranscriptController::Services services(*state->settings, context.clock);
    services.systemEvents = &platform.systemEvents();
    // Supported when a sound server answers, as the permission centre's microphone probe sees it.
    platform::MicrophoneProbe* microphone = platform.permissions().microphone.get();
    // Evaluated once, when the controller is made; a sound server that starts later does not
    // change this value.
    services.systemSupported = microphone && microphone->soundInput() != platform::SoundInput::noServer;
    platform::AudioObjects* audio = &platform.audio();
    services.audioProcesses = [audio] { return CallAudioCapture::audioProcesses(*audio); };
    services.ownPID = static_cast<std::int32_t>(::getpid());
    services.bus = context.bus;
    // The lookups below hold the state weakly, so the controller does not keep it alive through
    // them.
    std::weak_ptr<AppState> weak = state;
    services.extensions = [weak]() -> PaletteExtensionRegistry* {
        const auto link = weak.lock();
        // The actions are checked as well as the state, because the state exists from install on
        // while the actions arrive only with the notch controller.
        return link && link->actions ? &PaletteExtensionRegistry::of(*link->actions) : nullptr;
    };
    // Read when used: the calls area may install after this one.
    services.tabs = [weak]() -> CallNotesTabHost* {
        const auto link = weak.lock();
        // The pointer leads into the AppState, and the lock ends on return. It stays valid because
        // the callbacks stored in the context hold the state too.
        return link && link->tabs.isFilled() ? &link->tabs : nullptr;
    };
    services.makePanel = [&context](CallTranscriptModel& model) -> std::unique_ptr<CallTranscriptPanel> {
        return makePanelController(context, model);
    };
    QPointer<QObject> permissions = context.permissionsObject;
    // The centre may be destroyed before the first sound is heard; the QPointer then passes null,
    // on which recordSystemAudioHeard does nothing.
    services.systemAudioHeard = [permissions] { recordSystemAudioHeard(permissions); };
    // Without a data folder these three are empty together: the store is null, makeSavedOperations
    // returns null and recorderMaker gives an empty function.
    services.store = state->store;
    services.saved = makeSavedOperations(context, *state);
    services.makeRecorder = recorderMaker(context, *state);
    return std::make_shared<CallTranscriptController>(std::move(services), *state->model);
}

// The settings window's section over the app's model; the reminders service is the
// calendar service's, read when an item is added.
std::unique_ptr<QObject> makeSettingsSection(FeatureContext& context, AppState& state) {
    platform::Platform& platform = context.platform;
    CallTranscriptSettingsModel::Environment section;
    // Settings and model are passed as plain pointers, so the section must be gone before the
    // AppState is.
    section.settings = state.settings.get();
    section.model = state.model.get();
    platform::MicrophoneProbe* microphone = platform.permissions().microphone.get();
    section.systemSupported = !microphone || microphone->soundInput() != platform::SoundInput::noServer;
    // Asked of the same model type that makeSavedOperations gives the summarizer, so both have to
    // change together if a real model is put in.
    section.summaryUnavailable = CallTranscriptSummarizer::availabilityMessage(NoTranscriptLanguageModel());
    section.store = state.store;
    section.permissions = context.permissionsObject;
    // Each link may be missing: without a notch, a calendar service or its reminders service, the
    // item is not added.
    section.addReminder = [&context](const ParsedReminder& reminder) {
        NotchController* notch = context.notch();
        CalendarService* calendar = notch ? notch->services().calendar.get() : nullptr;
        if (ReminderService* reminders = calendar ? calendar->reminders() : nullptr) {
            reminders->add(reminder);
        }
    };
    return std::make_unique<CallTranscriptSettingsModel>(std::move(section));
}

}  // namespace

void install(FeatureContext& context) {
    SettingsStore& userSettings = context.platform.settings();
    // Comes before the managed store is laid over these settings, so what is built below reads
    // them with defaults in place.
    userSettings.registerDefaults(CallTranscriptPreferences::defaults());

    // The lambdas below each copy this pointer, so the state lives as long as the last of them. It
    // refers back to the context by plain reference, which avoids an ownership cycle.
    auto state = std::make_shared<AppState>(context);
    state->settings =
        std::make_unique<ManagedSettingsStore>(userSettings, ManagedSettingsStore::administratorPath());
    CallTranscriptModel::Environment model;
    model.clipboard = &context.platform.clipboard();
    // Without a data folder shelfBase keeps its default. Otherwise it is the folder above the data
    // folder, the same base the transcript root is built from.
    if (const auto folder = appFolder()) {
        model.shelfBase = folder->parent_path();
    }
    state->model = std::make_unique<CallTranscriptModel>(std::move(model));
    context.qmlTypes.push_back(registerTranscriptsQmlTypes);
    if (context.engine) {
        // The ear and peek views of this app read its model.
        CallTranscriptActivityViews::of(*context.engine).setModel(state->model.get());
    }
    if (const auto root = SerialTranscriptStoreWorker::defaultRoot()) {
        state->store = std::make_shared<SerialTranscriptStoreWorker>(*root);
    }

    context.addFeatureType({QStringLiteral("callTranscripts"), [] { return CallTranscriptPreferences::defaults(); },
                            [&context, state] {
                                // The controller's maker holds the state as well, so the model and
                                // settings it passes by reference still exist when it runs.
                                return std::make_unique<DeferredFeature>(
                                    Jar::callNotes, [&context, state] { return makeController(context, state); });
                            }});
    // Has to be added before the context runs these callbacks; until then the palette extension
    // lookup returns null.
    context.controllerMade.push_back([state](NotchController& notch) { state->actions = &notch.actions(); });
    context.settingsSections[QStringLiteral("callTranscripts")] = [&context, state]() -> std::unique_ptr<QObject> {
        return makeSettingsSection(context, *state);
    };
}

void recordSystemAudioHeard(QObject* permissions) {
    if (!permissions) {
        return;
    }
    // Called by name because only a QObject is known here. A renamed method or a changed argument
    // type would still compile, and the call would then fail at run time. The direct connection
    // runs it before this line returns.
    QMetaObject::invokeMethod(permissions, "setSystemAudioResult", Qt::DirectConnection,
                              Q_ARG(QString, QStringLiteral("granted")));
    // Second on purpose: the result above is already set when the refresh runs.
    QMetaObject::invokeMethod(permissions, "refresh", Qt::DirectConnection);
}

}  // namespace orbly::transcripts
