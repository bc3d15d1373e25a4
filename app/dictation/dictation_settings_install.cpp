/*
 * Wires the dictation page into the settings window and supplies the setup window it can open.
 * Installing builds neither: it stores a factory for the section and a function that makes the
 * setup window on demand. The section gets callbacks rather than values for things that can
 * change, such as the keyboard languages and dictionary words. Helpers here also decide whether a
 * run needs speech recognition and which locale it uses.
 */
#include "app/dictation/dictation_settings_install.h"

#include "app/dictation/dictation_app_rules_section_model.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_library.h"
#include "app/dictation/dictation_library_host.h"
#include "app/dictation/dictation_settings_section.h"
#include "app/dictation/dictation_setup_flow.h"
#include "app/dictation/dictation_setup_window.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/dictation/recognition_backend_factory.h"
#include "app/dictation/voice_note_router.h"
#include "app/shell/feature_context.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/dictation/dictation_settings.h"
#include "platform/input/keyboard_layout.h"
#include "platform/platform.h"

#include <QLocale>

namespace orbly::dictation {

// Resolves the stored engine choice against the current environment, since the engine that would
// run can differ from the stored one. The factory is made anew on each call, so the answer follows
// the settings.
bool runNeedsSpeechRecognition(FeatureContext& context) {
    SettingsStore& settings = context.platform.settings();
    const RecognitionBackendFactory factory = RecognitionBackendFactory::forApp(settings);
    return DictationEngineSelector::resolve(DictationEngineSelector::storedKind(settings), DictationPurpose::dictation,
                                            factory.currentEnvironment()) == DictationEngineKind::appleOnDevice;
}

namespace {

std::optional<QString> systemRegion() {
    const QLocale system = QLocale::system();
    // A system locale without a territory gives no region instead of a made-up code; a German one
    // for Germany gives "DE".
    if (system.territory() == QLocale::AnyTerritory) {
        return std::nullopt;
    }
    return QLocale::territoryToCode(system.territory());
}

}  // namespace

// Reads the keyboard and system languages at the time of the call, so nothing from an earlier run
// is kept.
DictationLocale resolvedRunLocale(platform::Platform& platform, const DictationSettings& settings) {
    return settings.language.resolveLocale(platform.keyboardLayout().inputLanguages(), QLocale::system().uiLanguages(),
                                           systemRegion(), std::nullopt);
}

namespace {

// The window and its model, made on the first show and kept for the app's run.
struct SetupWindow {
    // The window is built on a reference to the model, so the model is declared first and
    // destroyed last.
    std::unique_ptr<DictationSetupFlowModel> model;
    std::unique_ptr<DictationSetupWindow> window;
};

}  // namespace

// The stored callbacks capture these arguments by reference, so all of them must outlive the
// registered section factory, the sections it makes and the returned function.
std::function<void()> installSettings(FeatureContext& context, DictationLibraryHost& library, VoiceNoteRouter& router,
                                      DictationHotKey& hotKey, DictationShortcutRecording& recording) {
    // Shared by the show function and the teardown hook below, so both act on the same window.
    auto setup = std::make_shared<SetupWindow>();
    std::function<void()> showSetup = [&context, setup] {
        if (!setup->window) {
            setup->model = std::make_unique<DictationSetupFlowModel>(DictationSetupFlowModel::Environment{
                context.platform.settings(), context.permissionsObject,
                [&context] { return runNeedsSpeechRecognition(context); }});
            setup->window = std::make_unique<DictationSetupWindow>(*setup->model, context.engine);
        }
        setup->window->show();
    };
    // Empties the holder, window before model. Copies of `showSetup` may live on, but then hold no
    // window; calling one afterwards would build a new pair.
    context.beforeNotchGoes.push_back([setup] {
        setup->window.reset();
        setup->model.reset();
    });
    // Runs each time a section is wanted and returns a new one that the caller owns.
    context.settingsSections[QStringLiteral("dictation")] = [&context, &library, &router, &hotKey, &recording,
                                                            showSetup]() -> std::unique_ptr<QObject> {
        DictationSettingsSectionModel::Environment environment{context.platform.settings()};
        environment.permissions = context.permissionsObject;
        environment.keyboardLanguages = [&context] { return context.platform.keyboardLayout().inputLanguages(); };
        // Collects the written forms afresh on each call, so the section sees the dictionary's
        // current words.
        environment.dictionaryWords = [&library] {
            QStringList words;
            for (const DictionaryEntry& entry : library.library().dictionary().entries) {
                words << entry.written;
            }
            return words;
        };
        environment.router = &router;
        environment.needsSpeechRecognition = [&context] { return runNeedsSpeechRecognition(context); };
        environment.engineNotice = [&context] {
            return RecognitionBackendFactory::forApp(context.platform.settings()).externalEngineNotice();
        };
        environment.showSetup = showSetup;
        environment.showDictionary = [&library] { library.showDictionaryWindow(); };
        environment.showHistory = [&library] { library.showHistoryWindow(); };
        // Every recording of the settings window's recorder silences the dictation's chords
        // and tells the controller.
        environment.suspendHotKeys = [&hotKey, &recording] {
            hotKey.suspend();
            recording.post(true);
        };
        environment.resumeHotKeys = [&hotKey, &recording] {
            // Reverses the order of suspending: the recording's end is posted first, and only then
            // is the hot key checked, so one already resumed in response is not resumed twice.
            recording.post(false);
            if (hotKey.suspended()) {
                hotKey.resume();
            }
        };
        // The "Apps and websites" group: the rules editor's view and its model.
        environment.appRulesView = QUrl(QStringLiteral("qrc:/Orbly/App/dictation/qml/DictationAppRulesSection.qml"));
        environment.makeAppRules = [&context]() -> std::unique_ptr<QObject> {
            return DictationAppRulesSectionModel::forPlatform(context.platform);
        };
        auto section = std::make_unique<DictationSettingsSectionModel>(std::move(environment));
        // With the section as receiver, Qt drops the connection when the section is destroyed,
        // while the library lives on.
        QObject::connect(&library.library(), &DictationLibrary::dictionaryChanged, section.get(),
                         &DictationSettingsSectionModel::dictionaryChanged);
        return section;
    };
    // The same function the section uses, so a caller opens the same setup window rather than a
    // second one.
    return showSetup;
}

}  // namespace orbly::dictation
