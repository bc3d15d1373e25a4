/*
 * Puts one stored boolean and the capture shield's note behind the switch, help and footer of a
 * settings section. The setter emits nothing itself: the write goes to the store, whose change
 * signal comes back as settingsChanged.
 */
#include "app/settings/screen_capture_settings_model.h"

#include "app/shell/capture_shield.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

namespace orbly {

ScreenCaptureSettingsModel::ScreenCaptureSettingsModel(SettingsStore& settings, const CaptureShield& shield,
                                                       QObject* parent)
    : QObject(parent), settings_(settings), shield_(shield) {
    // There is no filter by key, so a change to another setting also makes the views read the
    // switch and footer again.
    connect(&settings_, &SettingsStore::changed, this, &ScreenCaptureSettingsModel::settingsChanged);
}

bool ScreenCaptureSettingsModel::showInCaptures() const {
    return settings_.boolValue(QString(OrblyDefaults::showInScreenCaptures));
}

void ScreenCaptureSettingsModel::setShowInCaptures(bool on) {
    // Where the switch is unavailable the write is dropped and the stored choice stays as it was.
    if (available()) {
        settings_.setValue(QString(OrblyDefaults::showInScreenCaptures), on);
    }
}

bool ScreenCaptureSettingsModel::available() const {
    // An empty note means that windows can be kept out of captures.
    return shield_.settingNote().isEmpty();
}

QString ScreenCaptureSettingsModel::help() const {
    if (!available()) {
        return {};
    }
    return L10n::string(QStringLiteral(
        "When off, the panel, ears and basket are left out of screenshots, recordings and shared screens, so your "
        "clipboard and calendar stay private."));
}

QString ScreenCaptureSettingsModel::footer() const {
    if (!available()) {
        return shield_.settingNote();
    }
    return showInCaptures() ? QString() : L10n::string(QStringLiteral("Some sharing apps can still capture it."));
}

}  // namespace orbly
