/*
 * Wires the extras tools into the application in two stages. Installing registers the setting
 * defaults and makes the objects that the feature and the settings page have in common; the
 * overlay, picker, translator and controller wait for a factory that runs when the feature is
 * attached. Callbacks that need the notch hold the shared state weakly and look the notch up at
 * each call, while the feature factory and the controllerMade hook hold that state strongly and
 * keep it alive. Until the hook has run there is no notch, so messages are dropped and the
 * extension registry is null.
 */
#include "app/extras/extras_install.h"

#include "app/extras/extras_color_picker.h"
#include "app/extras/extras_controller.h"
#include "app/extras/extras_hot_key.h"
#include "app/extras/extras_overlay.h"
#include "app/extras/extras_pasteboard.h"
#include "app/extras/extras_settings_model.h"
#include "app/extras/extras_snippet_list_model.h"
#include "app/extras/extras_snippet_store.h"
#include "app/extras/extras_stats_sampler.h"
#include "app/extras/extras_translate_command.h"
#include "app/extras/extras_translation.h"
#include "app/shell/feature_context.h"
#include "app/shell/feature_hub.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/extras/extras_defaults.h"
#include "kit/foundation/settings_store.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>

#include <memory>
#include <unistd.h>

namespace orbly::extras {

namespace {

// What the app's install makes once for its extras feature and the settings' snippet list.
struct AppShared {
    // Borrowed, and read again when the feature is made and when the settings section is built, so
    // the context has to outlive this struct.
    FeatureContext* context = nullptr;
    // Turns null by itself when the notch controller is destroyed, which is why its users test it
    // at each call.
    QPointer<NotchController> notch;
    std::unique_ptr<ExtrasHotKey> hotKey;
    // Shared by the feature and the settings' snippet list.
    std::unique_ptr<ExtrasPasteboard> pasteboard;
    // Declared after the pasteboard so that it is destroyed first: the store keeps a raw pointer
    // to it.
    std::unique_ptr<ExtrasSnippetStore> snippets;
    // Held by shared pointer because the availability callbacks keep their own reference and may
    // outlive this struct.
    std::shared_ptr<ApertiumProgram> apertium = std::make_shared<ApertiumProgram>();
};

// Everything the controller drives, made when the hub attaches the feature. The controller
// goes first: it lets go of the overlay before the overlay goes.
struct ExtrasParts {
    std::unique_ptr<ExtrasOverlay> overlay;
    std::unique_ptr<ExtrasColorPicker> picker;
    std::unique_ptr<ExtrasTranslateCommand> translator;
    std::unique_ptr<ExtrasController> controller;
};

// The snippet store, itself part of the shared state, keeps one of these functions. A strong
// pointer here would close an ownership cycle and nothing would be freed. A message that finds the
// state or the notch gone is dropped.
std::function<void(const NotchMessage&)> messenger(std::weak_ptr<AppShared> weak) {
    return [weak](const NotchMessage& message) {
        const auto link = weak.lock();
        if (link && link->notch) {
            link->notch->actions().showMessage(message);
        }
    };
}

// The pasteboard has to be made before the snippet store, which takes its address.
void makeShared(const std::shared_ptr<AppShared>& link) {
    platform::Platform& platform = link->context->platform;
    const auto scheduler = mainThreadTimerScheduler();
    link->hotKey = std::make_unique<ExtrasHotKey>(platform.hotKeys());
    // The values are positional and must follow the field order of the Environment. The process id
    // lets frontmostOtherApp leave this application out.
    link->pasteboard = std::make_unique<ExtrasPasteboard>(ExtrasPasteboard::Environment{
        &platform.clipboard(), &platform.keyPoster(), &platform.workspace(), scheduler, static_cast<std::int32_t>(::getpid()),
        &platform.installedApps()});
    ExtrasSnippetStore::Environment snippets;
    snippets.file = ExtrasSnippetStore::defaultFile();
    snippets.settings = &platform.settings();
    snippets.pasteboard = link->pasteboard.get();
    snippets.clipboard = &platform.clipboard();
    snippets.keys = &platform.keyPoster();
    snippets.apps = &platform.installedApps();
    snippets.scheduler = scheduler;
    snippets.showMessage = messenger(link);
    link->snippets = std::make_unique<ExtrasSnippetStore>(std::move(snippets));
}

// The parts keep raw pointers to the hot key, the snippets and the pasteboard held by the link, so
// the link has to outlive them.
std::shared_ptr<ExtrasParts> makeParts(const std::shared_ptr<AppShared>& link) {
    FeatureContext& context = *link->context;
    platform::Platform& platform = context.platform;
    std::weak_ptr<AppShared> weak = link;
    const auto scheduler = mainThreadTimerScheduler();
    const auto showMessage = messenger(link);
    auto parts = std::make_shared<ExtrasParts>();

    ExtrasOverlay::Environment overlay;
    overlay.screens = &platform.screens();
    overlay.panels = &platform.panels();
    overlay.shield = context.shield;
    overlay.pointer = &platform.pointer();
    overlay.engine = context.engine;
    overlay.beep = context.beep;
    overlay.dismissNotch = [weak] {
        const auto link = weak.lock();
        if (link && link->notch) {
            link->notch->dismiss();
        }
    };
    ExtrasPasteboard* pasteboard = link->pasteboard.get();
    // Not transient: the text of a copied chip carries no marker telling history keepers to skip
    // it.
    overlay.copy = [pasteboard](const QString& text) { pasteboard->write(text, false); };
    overlay.scheduler = scheduler;
    ExtrasStatsSampler::Environment stats;
    stats.readers = std::make_shared<ProcStatsReaders>();
    // The context owns the clock, so the deleter does nothing; a plain shared pointer would delete
    // an object it does not own.
    stats.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
    overlay.stats = std::make_unique<ExtrasStatsSampler>(std::move(stats));
    parts->overlay = std::make_unique<ExtrasOverlay>(std::move(overlay));

    parts->picker = std::make_unique<ExtrasColorPicker>(ExtrasColorPicker::Environment{
        &platform.colorSampler(), pasteboard, &platform.settings(), &platform.screenReader(), showMessage});

    // Copied out so that the availability callback below holds the program alone and not the whole
    // shared state.
    auto apertium = link->apertium;
    ExtrasTranslateCommand::Environment translator;
    translator.settings = &platform.settings();
    translator.pasteboard = pasteboard;
    translator.keys = &platform.keyPoster();
    // Asked at each call, not read once here.
    translator.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
    translator.showMessage = showMessage;
    translator.services.apertium = apertium;
    translator.services.detector = std::make_shared<TextCatDetector>();
    translator.scheduler = scheduler;
    parts->translator = std::make_unique<ExtrasTranslateCommand>(std::move(translator));

    // The controller comes last because it takes the addresses of the other parts. They stay valid
    // when the bundle is handed on, since only the pointer to the bundle moves.
    ExtrasController::Services services;
    services.settings = &platform.settings();
    services.overlay = parts->overlay.get();
    services.hotKey = link->hotKey.get();
    services.snippets = link->snippets.get();
    services.picker = parts->picker.get();
    services.translator = parts->translator.get();
    // Null before the notch exists and again after it is gone, so the controller has to be ready
    // for both.
    services.extensions = [weak]() -> PaletteExtensionRegistry* {
        const auto link = weak.lock();
        return link && link->notch ? &PaletteExtensionRegistry::of(link->notch->actions()) : nullptr;
    };
    services.translationAvailable = [apertium] { return apertium->available(); };
    parts->controller = std::make_unique<ExtrasController>(std::move(services));
    return parts;
}

// The controller, owning everything it drives.
std::shared_ptr<NotchFeature> makeFeature(const std::shared_ptr<AppShared>& link) {
    std::shared_ptr<ExtrasParts> parts = makeParts(link);
    // Taken before the bundle is moved from. The returned pointer shares the bundle's reference
    // count but points at the controller, so dropping the last reference destroys the controller
    // together with its parts.
    NotchFeature* controller = parts->controller.get();
    return std::shared_ptr<NotchFeature>(std::move(parts), controller);
}

}  // namespace

void install(FeatureContext& context) {
    // The app registered the hub's defaults before the areas installed.
    context.platform.settings().registerDefaults(ExtrasDefaults::registrationDefaults());
    const auto defaults = [] { return ExtrasDefaults::registrationDefaults(); };
    if (!context.bus) {
        // No app around it: the type brings its defaults and makes nothing.
        context.addFeatureType({QStringLiteral("extras"), defaults, nullptr});
        return;
    }
    auto link = std::make_shared<AppShared>();
    link->context = &context;
    // Must run before the factory can, because makeParts takes raw pointers out of the link.
    makeShared(link);
    // The controller and its parts are made when the hub attaches the feature.
    context.addFeatureType({QStringLiteral("extras"), defaults, [link] {
                                return std::make_unique<DeferredFeature>(std::nullopt, [link] { return makeFeature(link); });
                            }});
    SettingsStore& settings = context.platform.settings();
    std::weak_ptr<AppShared> weak = link;
    // Each call builds a new section, or gives null once the shared state is gone.
    context.settingsSections[QStringLiteral("extras")] = [weak, &settings]() -> std::unique_ptr<QObject> {
        const auto link = weak.lock();
        if (!link) {
            return nullptr;
        }
        // Made without a snippet list, because the list needs the section as its parent;
        // setSnippets joins the two afterwards. Being a child, the list is deleted with the
        // section.
        auto section = std::make_unique<ExtrasSettingsModel>(
            settings, [apertium = link->apertium] { return apertium->available(); }, nullptr);
        auto* list = new ExtrasSnippetListModel(*link->snippets, link->context->beep, section.get());
        section->setSnippets(list);
        ExtrasHotKey* hotKey = link->hotKey.get();
        // These raw pointers are good only while the shared state lives, so the section has to go
        // before it.
        section->onSuspendHotKey = [hotKey] { hotKey->suspend(); };
        section->onResumeHotKey = [hotKey] { hotKey->resume(); };
        return section;
    };
    // From this moment messages, notch dismissal and the registry lookup find a notch; everything
    // made earlier sees it through the link.
    context.controllerMade.push_back([link](NotchController& notch) {
        link->notch = &notch;
        PaletteExtensionRegistry::of(notch.actions());
    });
}

}  // namespace orbly::extras
