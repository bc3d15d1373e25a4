/*
 * Joins the extras tools to the notch, the palette, the shortcut and the settings. Turning the
 * feature on registers the palette extension and the shortcut's handler, then watches the settings
 * and applies them once; turning it off undoes these and hides the card. Palette listings and
 * commands both start from `enabledTools`, so a tool that is off is neither offered nor run.
 * Colour picks, from a command or the shortcut, and translations are handed the shared overlay.
 */
#include "app/extras/extras_controller.h"

#include "app/extras/extras_color_picker.h"
#include "app/extras/extras_hot_key.h"
#include "app/extras/extras_overlay.h"
#include "app/extras/extras_snippet_store.h"
#include "app/extras/extras_translate_command.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/extras/extras_palette.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/notch_command.h"

namespace orbly {

namespace {

// Finds the tool whose switch governs a card, so that `apply` can close the card once its tool is
// off. Statistics share the final return with any value outside the enum.
ExtraTool toolOf(ExtrasCard::Kind kind) {
    switch (kind) {
    case ExtrasCard::Kind::color:
        return ExtraTool::colorPicker;
    case ExtrasCard::Kind::translation:
        return ExtraTool::translate;
    case ExtrasCard::Kind::stats:
        break;
    }
    return ExtraTool::systemStats;
}

}  // namespace

ExtrasController::ExtrasController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

ExtrasController::~ExtrasController() {
    // The notch may be going too: its registry is left alone (the closures hold this
    // controller weakly and answer nothing now); the chord is let go.
    if (enabled_ && services_.hotKey) {
        services_.hotKey->request(std::nullopt);
        services_.hotKey->onPress = [] {};
    }
}

void ExtrasController::attach(const FeatureEnvironment& environment) {
    if (services_.overlay) {
        services_.overlay->setModel(environment.model);
    }
}

void ExtrasController::detach() {
    if (enabled_) {
        setEnabled(false);
    }
}

void ExtrasController::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    // Set before anything else, because `apply` returns at once while the feature is off.
    enabled_ = enabled;
    PaletteExtensionRegistry* registry = services_.extensions ? services_.extensions() : nullptr;
    if (enabled) {
        if (registry) {
            QPointer<ExtrasController> self = this;
            registry->registerExtension(
                {ExtrasCommandID::prefix,
                 [self] { return self ? self->paletteItems() : QList<PaletteItem>{}; },
                 [self](const QString& id, const std::optional<QString>& argument) {
                     return self && self->runCommand(id, argument);
                 }});
        }
        if (services_.hotKey) {
            QPointer<ExtrasController> self = this;
            services_.hotKey->onPress = [self] {
                if (self) {
                    self->hotKeyPressed();
                }
            };
        }
        if (services_.settings) {
            defaultsObserver_ = connect(services_.settings, &SettingsStore::changed, this, [this] { apply(); });
        }
        // The signal tells only of later changes, so the current settings are applied once here.
        apply();
        return;
    }
    if (registry) {
        registry->unregisterExtension(ExtrasCommandID::prefix);
    }
    disconnect(defaultsObserver_);
    defaultsObserver_ = {};
    if (services_.hotKey) {
        services_.hotKey->request(std::nullopt);
        services_.hotKey->onPress = [] {};
    }
    if (services_.overlay) {
        services_.overlay->hide();
    }
}

// Only the card goes: the feature stays on, with its shortcut and palette extension in place.
void ExtrasController::systemWillSleep() {
    if (services_.overlay) {
        services_.overlay->hide();
    }
}

void ExtrasController::apply() {
    if (!enabled_ || !services_.settings) {
        return;
    }
    const SettingsStore& settings = *services_.settings;
    const bool pickerOn = ExtrasDefaults::isEnabled(ExtraTool::colorPicker, settings);
    if (services_.hotKey) {
        // Runs on each settings change; a chord that is already registered is left as it is, and
        // none releases it.
        services_.hotKey->request(pickerOn ? ExtrasDefaults::colorPickerHotKey(settings) : std::nullopt);
    }
    if (services_.overlay && services_.overlay->card()) {
        // Asks the switch alone: a translation card closes when its tool is switched off, whether
        // or not a translator is still available.
        if (!ExtrasDefaults::isEnabled(toolOf(services_.overlay->card()->kind), settings)) {
            services_.overlay->hide();
        }
    }
}

std::set<ExtraTool> ExtrasController::enabledTools() const {
    std::set<ExtraTool> tools;
    if (!services_.settings) {
        // Without settings no tool counts as on, so the palette stays empty and each command is
        // refused.
        return tools;
    }
    for (ExtraTool tool : kAllExtraTools) {
        if (ExtrasDefaults::isEnabled(tool, *services_.settings)) {
            tools.insert(tool);
        }
    }
    // Without a translator the switch means nothing.
    if (!services_.translationAvailable || !services_.translationAvailable()) {
        tools.erase(ExtraTool::translate);
    }
    return tools;
}

QList<PaletteItem> ExtrasController::paletteItems() {
    const std::set<ExtraTool> tools = enabledTools();
    if (tools.empty()) {
        return {};
    }
    QList<Snippet> snippets;
    if (tools.contains(ExtraTool::snippets) && services_.snippets) {
        services_.snippets->load();
        snippets = services_.snippets->library().snippets;
    }
    return ExtrasPalette::items(tools, snippets);
}

bool ExtrasController::runCommand(const QString& commandID, const std::optional<QString>& argument) {
    // A command without an argument never equals the source, so it passes on; one from a link is
    // refused before any tool is looked at.
    if (argument == FeatureCommandID::urlSource) {
        return false;
    }
    const std::set<ExtraTool> tools = enabledTools();
    if (commandID == ExtrasCommandID::translate && tools.contains(ExtraTool::translate)) {
        if (services_.translator && services_.overlay) {
            services_.translator->translateSelection(*services_.overlay);
        }
        return true;
    }
    if (commandID == ExtrasCommandID::color && tools.contains(ExtraTool::colorPicker)) {
        if (services_.picker && services_.overlay) {
            services_.picker->pick(*services_.overlay);
        }
        return true;
    }
    if (commandID == ExtrasCommandID::stats && tools.contains(ExtraTool::systemStats)) {
        if (services_.overlay) {
            services_.overlay->show(ExtrasCard::statsCard());
        }
        return true;
    }
    // What matched no tool above is tried as a snippet's id, and so is a tool's own command while
    // that tool is off.
    if (!tools.contains(ExtraTool::snippets) || !services_.snippets) {
        return false;
    }
    const std::optional<Uuid> id = ExtrasCommandID::snippetID(commandID);
    if (!id) {
        return false;
    }
    // The library the palette listed: no second load.
    const std::optional<Snippet> snippet = services_.snippets->library().snippet(*id);
    // False for an id the library does not hold; otherwise the paste decides.
    return snippet && services_.snippets->paste(*snippet);
}

void ExtrasController::hotKeyPressed() {
    // The switch is read again here, since a press reaches this point later than the settings that
    // registered the chord.
    if (!services_.settings || !ExtrasDefaults::isEnabled(ExtraTool::colorPicker, *services_.settings)) {
        return;
    }
    if (services_.picker && services_.overlay) {
        services_.picker->pick(*services_.overlay);
    }
}

}  // namespace orbly
