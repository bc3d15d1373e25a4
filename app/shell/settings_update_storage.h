/*
 * Connects the update framework's storage interface to the app's settings store, so that the
 * checker's state is kept with the other settings.
 */
#pragma once

#include "corvana/updates/feed_update_framework.h"

#include <QPointer>

namespace orbly {

class SettingsStore;

// The update checker's values in the app's settings; reads nothing once the store is gone.
class SettingsUpdateStorage final : public corvana::UpdateStorage {
public:
    // These keys name the stored values: after renaming one, the value saved under the old key is
    // no longer found.
    static constexpr char kAutomaticChecksKey[] = "corvana.updates.automaticChecks";
    static constexpr char kLastCheckDateKey[] = "corvana.updates.lastCheckDate";
    static constexpr char kNewestSeenVersionKey[] = "corvana.updates.newestSeenVersion";

    explicit SettingsUpdateStorage(SettingsStore& settings);

    bool automaticChecks() const override;
    void setAutomaticChecks(bool on) override;
    std::optional<QDateTime> lastCheckDate() const override;
    void setLastCheckDate(const QDateTime& date) override;
    std::optional<QString> newestSeenVersion() const override;
    void setNewestSeenVersion(const QString& version) override;

private:
    // Not owned; becomes null when the store is destroyed, so check it before each use.
    QPointer<SettingsStore> settings_;
};

}  // namespace orbly
