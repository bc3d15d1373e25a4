#pragma once

#include "corvana/updates/feed_update_framework.h"

#include <QPointer>

namespace orbly {

class SettingsStore;

// The update checker's two values in the app's settings; reads nothing once the store is gone.
class SettingsUpdateStorage final : public corvana::UpdateStorage {
public:
    static constexpr char kAutomaticChecksKey[] = "corvana.updates.automaticChecks";
    static constexpr char kLastCheckDateKey[] = "corvana.updates.lastCheckDate";

    explicit SettingsUpdateStorage(SettingsStore& settings);

    bool automaticChecks() const override;
    void setAutomaticChecks(bool on) override;
    std::optional<QDateTime> lastCheckDate() const override;
    void setLastCheckDate(const QDateTime& date) override;

private:
    QPointer<SettingsStore> settings_;
};

}  // namespace orbly
