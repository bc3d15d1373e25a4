#pragma once

#include "app/activities/custom_activity_hub.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orbly {

class SettingsStore;

// The scripts-and-builds source on its own: the hub runs exactly while the source is
// switched on ("activityCustom"), following the settings as they change, and stops when
// this object goes. Until the live-activity centre owns the hub, what the hub publishes
// reaches no ears. Main thread only.
class CustomActivitySource : public QObject {
    Q_OBJECT
public:
    CustomActivitySource(const SettingsStore& settings, std::unique_ptr<CustomActivityHub> hub,
                         QObject* parent = nullptr);
    ~CustomActivitySource() override;

    CustomActivityHub& hub() { return *hub_; }

private:
    void apply();

    const SettingsStore& settings_;
    std::unique_ptr<CustomActivityHub> hub_;
    // The switch as last applied; nothing before the first time.
    std::optional<bool> enabled_;
};

}  // namespace orbly
