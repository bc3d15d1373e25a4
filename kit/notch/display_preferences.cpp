/*
 * Decides for each display whether the panel shows and in what form, and picks the one display to
 * use. Stored choices are parsed from text into modes, resolvedMode combines them with the
 * display's notch and the pill default, and activeDisplay chooses among the displays that do not
 * resolve to off. DisplayPreferencesCache keeps the last parsed result for as long as its inputs
 * stay equal.
 */
#include "kit/notch/display_preferences.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/compact_stored_text.h"
#include "kit/notch/orbly_defaults.h"

#include <QStringList>

#include <algorithm>

namespace orbly {

// These names go into the stored text, so changing one makes entries already saved under it
// unreadable. displayModeFromString compares against this function, which keeps both directions in
// step.
QString toString(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::automatic:
        return QStringLiteral("automatic");
    case DisplayMode::pill:
        return QStringLiteral("pill");
    case DisplayMode::off:
        return QStringLiteral("off");
    }
    return {};
}

std::optional<DisplayMode> displayModeFromString(QStringView rawValue) {
    for (const DisplayMode mode : allDisplayModes) {
        if (rawValue == toString(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

QString title(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::automatic:
        return L10n::string(QStringLiteral("Automatic"));
    case DisplayMode::pill:
        return L10n::string(QStringLiteral("Pill"));
    case DisplayMode::off:
        return L10n::string(QStringLiteral("Off"));
    }
    return {};
}

std::vector<DisplayMode> displayModeChoices(const DisplayDescriptor& display) {
    // Pill is not offered on a display with a notch, since resolvedMode treats it there as
    // automatic.
    if (display.hasNotch) {
        return {DisplayMode::automatic, DisplayMode::off};
    }
    return {allDisplayModes.begin(), allDisplayModes.end()};
}

DisplayPreferences DisplayPreferences::fromStorageString(const std::optional<QString>& text,
                                                         bool pillOnNonNotchByDefault) {
    DisplayPreferences preferences;
    preferences.pillOnNonNotchByDefault = pillOnNonNotchByDefault;
    if (!text) {
        return preferences;
    }
    for (const QStringView entry : QStringView(*text).split(u';', Qt::SkipEmptyParts)) {
        const QList<QStringView> pieces = compactText::splitOnce(entry, u'=');
        // A malformed entry is skipped alone: "A=pill;B;C=off" still gives A and C. An unknown
        // mode name is passed over in the same way.
        if (pieces.size() != 2) {
            continue;
        }
        if (const auto mode = displayModeFromString(pieces[1])) {
            // A later entry for the same display replaces the earlier one, so "A=pill;A=off" reads
            // as off.
            preferences.modes.insert_or_assign(pieces[0].toString(), *mode);
        }
    }
    return preferences;
}

QString DisplayPreferences::storageString() const {
    QStringList entries;
    for (const auto& [id, mode] : modes) {
        // Automatic is not written, because mode returns it for any display without an entry.
        if (mode != DisplayMode::automatic) {
            entries.append(id + u'=' + toString(mode));
        }
    }
    return entries.join(u';');
}

DisplayMode DisplayPreferences::mode(const QString& displayID) const {
    const auto found = modes.find(displayID);
    return found != modes.end() ? found->second : DisplayMode::automatic;
}

void DisplayPreferences::setMode(DisplayMode newMode, const QString& displayID) {
    if (newMode == DisplayMode::automatic) {
        modes.erase(displayID);
    } else {
        modes.insert_or_assign(displayID, newMode);
    }
}

// An explicit off wins over everything. Otherwise a notch gives automatic, even with pill stored,
// and a display without one gives pill if that was chosen or is the default, else off. The result
// is thus never automatic for a display without a notch.
DisplayMode DisplayPreferences::resolvedMode(const DisplayDescriptor& display) const {
    switch (mode(display.id)) {
    case DisplayMode::pill:
        return display.hasNotch ? DisplayMode::automatic : DisplayMode::pill;
    case DisplayMode::off:
        return DisplayMode::off;
    case DisplayMode::automatic:
        break;
    }
    if (display.hasNotch) {
        return DisplayMode::automatic;
    }
    return pillOnNonNotchByDefault ? DisplayMode::pill : DisplayMode::off;
}

std::optional<DisplayDescriptor> DisplayPreferences::activeDisplay(const std::vector<DisplayDescriptor>& displays,
                                                                   const std::optional<QString>& preferredID,
                                                                   const std::optional<QString>& currentID) const {
    // Filtering comes first, so a display that resolves to off cannot be chosen even when it is
    // the preferred one.
    std::vector<DisplayDescriptor> candidates;
    std::copy_if(displays.begin(), displays.end(), std::back_inserter(candidates),
                 [this](const DisplayDescriptor& display) { return resolvedMode(display) != DisplayMode::off; });
    const auto firstWhere = [&candidates](auto predicate) -> std::optional<DisplayDescriptor> {
        const auto found = std::find_if(candidates.begin(), candidates.end(), predicate);
        if (found == candidates.end()) {
            return std::nullopt;
        }
        return *found;
    };
    // The preferred display is tried before the current one. If neither is a candidate, the choice
    // falls to a notched display, then a built-in one, then the first in the order given.
    for (const std::optional<QString>& wanted : {preferredID, currentID}) {
        if (!wanted) {
            continue;
        }
        if (auto match = firstWhere([&](const DisplayDescriptor& display) { return display.id == *wanted; })) {
            return match;
        }
    }
    if (auto notched = firstWhere([](const DisplayDescriptor& display) { return display.hasNotch; })) {
        return notched;
    }
    if (auto builtIn = firstWhere([](const DisplayDescriptor& display) { return display.isBuiltIn; })) {
        return builtIn;
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    return candidates.front();
}

bool DisplayPreferences::effectivePillDefault(std::optional<bool> userSwitch,
                                              const std::vector<DisplayDescriptor>& displays) {
    if (userSwitch) {
        return *userSwitch;
    }
    // Without a user switch the pill is the default only when no display has a notch; an empty
    // list of displays counts as having none.
    return std::none_of(displays.begin(), displays.end(),
                        [](const DisplayDescriptor& display) { return display.hasNotch; });
}

DisplayPreferences DisplayPreferencesCache::preferences(const std::optional<QString>& modesText, bool pillFlag,
                                                        const std::vector<DisplayDescriptor>& displays,
                                                        const std::function<std::optional<bool>()>& readUserSwitch) {
    // The switch returned by readUserSwitch is not part of the key, and pillFlag serves only for
    // comparison. On a hit the switch is not read, so a change that leaves these three inputs
    // equal shows only after clear.
    Key wanted{modesText, pillFlag, displays};
    if (key && value && *key == wanted) {
        return *value;
    }
    // Calling an empty std::function would throw, so a missing reader counts as no user switch.
    const std::optional<bool> userSwitch = readUserSwitch ? readUserSwitch() : std::nullopt;
    const bool pillDefault = DisplayPreferences::effectivePillDefault(userSwitch, displays);
    DisplayPreferences parsed = DisplayPreferences::fromStorageString(modesText, pillDefault);
    key = std::move(wanted);
    value = parsed;
    return parsed;
}

void DisplayPreferencesCache::clear() {
    key.reset();
    value.reset();
}

std::optional<bool> DisplayPreferences::storedPillDefault(const SettingsStore& settings) {
    const auto stored = settings.storedValue(QString(OrblyDefaults::enableOnNonNotchDisplays));
    // Only a value stored as a real boolean counts. Anything else, such as the text "true", reads
    // as unset, and effectivePillDefault then decides from the displays.
    if (!stored || stored->typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return stored->toBool();
}

}  // namespace orbly
