#include "app/settings/displays_settings_model.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/screens/screen_service.h"

#include <QVariantMap>

namespace orbly {

namespace {

namespace D = OrblyDefaults;

QString key(QLatin1String name) {
    return QString(name);
}

QString kindText(const DisplayDescriptor& display) {
    if (display.hasNotch) {
        return L10n::string(QStringLiteral("Built-in notch"));
    }
    if (display.isBuiltIn) {
        return L10n::string(QStringLiteral("Built-in, no notch"));
    }
    return L10n::string(QStringLiteral("External"));
}

QString modeWord(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::automatic:
        return L10n::string(QStringLiteral("Notch"));
    case DisplayMode::pill:
        return L10n::string(QStringLiteral("Pill"));
    case DisplayMode::off:
        return L10n::string(QStringLiteral("Off"));
    }
    return {};
}

}  // namespace

DisplayDescriptor DisplaysSettingsModel::descriptor(const platform::ScreenInfo& screen) {
    // Linux reports no camera housing, as the shell decided.
    return {screen.id, screen.name, false, screen.isBuiltIn};
}

std::optional<bool> DisplaysSettingsModel::explicitPillDefault(const SettingsStore& settings) {
    return DisplayPreferences::storedPillDefault(settings);
}

DisplayPreferences DisplaysSettingsModel::effectivePreferences(const SettingsStore& settings,
                                                               const std::vector<DisplayDescriptor>& displays) {
    const bool pillDefault = DisplayPreferences::effectivePillDefault(explicitPillDefault(settings), displays);
    return DisplayPreferences::fromStorageString(settings.stringValue(key(D::displayModes)), pillDefault);
}

QString DisplaysSettingsModel::kindLine(const DisplayDescriptor& display, const DisplayPreferences& preferences) {
    return L10n::format(QStringLiteral("%@ · %@"), {kindText(display), modeWord(preferences.resolvedMode(display))});
}

DisplaysSettingsModel::DisplaysSettingsModel(SettingsStore& settings, platform::ScreenService& screens, QObject* parent)
    : QObject(parent), settings_(settings), screens_(screens) {
    connect(&settings_, &SettingsStore::changed, this, [this](const QStringList& keys) {
        if (keys.contains(key(D::displayModes)) || keys.contains(key(D::enableOnNonNotchDisplays))) {
            emit changed();
        }
    });
    connect(&screens_, &platform::ScreenService::screensChanged, this, &DisplaysSettingsModel::refresh);
}

void DisplaysSettingsModel::formShown() {
    refresh();
}

void DisplaysSettingsModel::refresh() {
    std::vector<DisplayDescriptor> displays;
    for (const platform::ScreenInfo& screen : screens_.screens()) {
        displays.push_back(descriptor(screen));
    }
    if (displays == displays_) {
        return;
    }
    displays_ = std::move(displays);
    emit changed();
}

QVariantList DisplaysSettingsModel::rows() const {
    const DisplayPreferences preferences = effectivePreferences(settings_, displays_);
    QVariantList rows;
    for (const DisplayDescriptor& display : displays_) {
        QVariantList options;
        for (const DisplayMode mode : displayModeChoices(display)) {
            options.append(QVariantMap{{QStringLiteral("raw"), toString(mode)}, {QStringLiteral("title"), title(mode)}});
        }
        rows.append(QVariantMap{
            {QStringLiteral("id"), display.id},
            {QStringLiteral("name"), display.name},
            {QStringLiteral("kindLine"), kindLine(display, preferences)},
            {QStringLiteral("mode"), toString(preferences.mode(display.id))},
            {QStringLiteral("options"), options},
        });
    }
    return rows;
}

bool DisplaysSettingsModel::pillByDefault() const {
    return effectivePreferences(settings_, displays_).pillOnNonNotchByDefault;
}

void DisplaysSettingsModel::setPillByDefault(bool on) {
    settings_.setValue(key(D::enableOnNonNotchDisplays), on);
}

void DisplaysSettingsModel::chooseMode(const QString& displayID, const QString& mode) {
    const auto chosen = displayModeFromString(mode);
    if (!chosen || displayID.isEmpty()) {
        return;
    }
    DisplayPreferences preferences = effectivePreferences(settings_, displays_);
    preferences.setMode(*chosen, displayID);
    settings_.setValue(key(D::displayModes), preferences.storageString());
}

}  // namespace orbly
