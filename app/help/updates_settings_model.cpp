/*
 * Passes the updater's state on to the settings pane without keeping a copy: getters read it live,
 * and setters go straight to it.
 */
#include "app/help/updates_settings_model.h"

#include "corvana/updates/corvana_updater.h"
#include "corvana/updates/last_checked_text.h"

namespace orbly {

UpdatesSettingsModel::UpdatesSettingsModel(corvana::CorvanaUpdater& updater, QObject* parent)
    : QObject(parent), updater_(updater) {
    using U = corvana::CorvanaUpdater;
    // Five signals feed one changed(), so a change in one makes QML read all the properties again.
    for (auto signal : {&U::canCheckForUpdatesChanged, &U::lastUpdateCheckDateChanged, &U::isRunningChanged,
                        &U::disabledReasonChanged, &U::automaticallyChecksForUpdatesChanged}) {
        connect(&updater_, signal, this, &UpdatesSettingsModel::changed);
    }
}

bool UpdatesSettingsModel::automaticChecks() const {
    return updater_.automaticallyChecksForUpdates();
}

bool UpdatesSettingsModel::toggleEnabled() const {
    return updater_.isRunning();
}

bool UpdatesSettingsModel::canCheckNow() const {
    return updater_.canCheckForUpdates();
}

QString UpdatesSettingsModel::lastCheckedText() const {
    return corvana::lastCheckedText(updater_.lastUpdateCheckDate());
}

bool UpdatesSettingsModel::showsUnavailableNote() const {
    return updater_.disabledReason().has_value();
}

QString UpdatesSettingsModel::unavailableReason() const {
    // Empty exactly when there is no reason or the reason itself is empty.
    return updater_.disabledReason().value_or(QString());
}

bool UpdatesSettingsModel::updatesComeFromTheInstall() const {
    // Both tests are needed: a reason with a framework present means a checker exists but is off,
    // which is a different case.
    return updater_.disabledReason().has_value() && updater_.framework() == nullptr;
}

void UpdatesSettingsModel::setAutomaticChecks(bool on) {
    // Emits nothing itself; the pane refreshes when the updater signals the change.
    updater_.setAutomaticallyChecksForUpdates(on);
}

void UpdatesSettingsModel::checkNow() {
    updater_.checkForUpdates();
}

}  // namespace orbly
