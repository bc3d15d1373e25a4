/*
 * Reads and writes the update checker's three values through the settings store. The getters check
 * what they find, so a missing or unusable date or version comes back as nullopt. Each method
 * tests the store pointer first, and a setter drops its value when the store is gone.
 */
#include "app/shell/settings_update_storage.h"

#include "kit/foundation/settings_store.h"

namespace orbly {

SettingsUpdateStorage::SettingsUpdateStorage(SettingsStore& settings) : settings_(&settings) {}

bool SettingsUpdateStorage::automaticChecks() const {
    // Off until the user turns it on: no request the user did not ask for.
    return settings_ && settings_->boolValue(QLatin1String(kAutomaticChecksKey));
}

void SettingsUpdateStorage::setAutomaticChecks(bool on) {
    if (settings_) {
        settings_->setValue(QLatin1String(kAutomaticChecksKey), on);
    }
}

std::optional<QDateTime> SettingsUpdateStorage::lastCheckDate() const {
    if (!settings_) {
        return std::nullopt;
    }
    const QVariant value = settings_->value(QLatin1String(kLastCheckDateKey));
    // A value of another type, such as a date kept as text, counts as no date and is not
    // converted.
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid()) {
        return std::nullopt;
    }
    return value.toDateTime();
}

void SettingsUpdateStorage::setLastCheckDate(const QDateTime& date) {
    if (settings_) {
        // Stored in UTC, so the instant does not depend on the local time zone: 14:00 at UTC+2 is
        // kept as 12:00.
        settings_->setValue(QLatin1String(kLastCheckDateKey), date.toUTC());
    }
}

std::optional<QString> SettingsUpdateStorage::newestSeenVersion() const {
    if (!settings_) {
        return std::nullopt;
    }
    const QVariant value = settings_->value(QLatin1String(kNewestSeenVersionKey));
    // An empty version reads as none, so setting an empty string clears it.
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

void SettingsUpdateStorage::setNewestSeenVersion(const QString& version) {
    if (settings_) {
        settings_->setValue(QLatin1String(kNewestSeenVersionKey), version);
    }
}

}  // namespace orbly
