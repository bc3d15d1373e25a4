/*
 * Keeps the palette extensions that features register in one ordered list, and sends a command to
 * the extension whose id matches the feature part of the command's id. Changes to the list emit
 * changed(), and items() asks the extensions anew on each call, so nothing cached can go stale.
 * The notch actions hold the registry as their extensions collaborator, which is where of() looks
 * for it before making one.
 */
#include "app/shell/palette_extension_registry.h"

#include "app/shell/notch_actions.h"
#include "kit/notch/notch_command.h"

#include <algorithm>

namespace orbly {

PaletteExtensionRegistry::PaletteExtensionRegistry(QObject* parent) : QObject(parent) {}

PaletteExtensionRegistry& PaletteExtensionRegistry::of(NotchActions& actions) {
    // The cast also gives null for another kind of PaletteExtensions, which a new registry then
    // replaces.
    if (auto* existing = dynamic_cast<PaletteExtensionRegistry*>(actions.collaborators().extensions)) {
        return *existing;
    }
    auto* registry = new PaletteExtensionRegistry(&actions);
    // Changes one field of a copy, so the other collaborators survive the set.
    NotchActions::Collaborators collaborators = actions.collaborators();
    collaborators.extensions = registry;
    actions.setCollaborators(std::move(collaborators));
    return *registry;
}

void PaletteExtensionRegistry::registerExtension(Extension extension) {
    // Must run before the move below, since it compares with extension.id. A feature registering
    // again goes to the end: a, b, then a gives b, a.
    std::erase_if(extensions_, [&extension](const Extension& old) { return old.id == extension.id; });
    extensions_.push_back(std::move(extension));
    Q_EMIT changed();
}

void PaletteExtensionRegistry::unregisterExtension(const QString& id) {
    if (std::erase_if(extensions_, [&id](const Extension& extension) { return extension.id == id; }) > 0) {
        Q_EMIT changed();
    }
}

bool PaletteExtensionRegistry::run(const QString& commandID, const std::optional<QString>& argument) {
    const QString name = FeatureCommandID::featureID(commandID);
    const auto it = std::find_if(extensions_.begin(), extensions_.end(),
                                 [&name](const Extension& extension) { return extension.id == name; });
    // An extension without a run closure counts as not handling the command.
    if (it == extensions_.end() || !it->run) {
        return false;
    }
    // The closure may change the registry (a feature switching itself off).
    const auto run = it->run;
    return run(commandID, argument);
}

QList<PaletteItem> PaletteExtensionRegistry::items() const {
    QList<PaletteItem> items;
    for (const Extension& extension : extensions_) {
        if (extension.items) {
            items.append(extension.items());
        }
    }
    return items;
}

}  // namespace orbly
