#pragma once

#include "kit/activities/battery_alert_kind.h"
#include "kit/activities/battery_alert_settings.h"
#include "kit/activities/battery_snapshot.h"

#include <optional>
#include <set>

namespace orbly {

// Decides, reading by reading, when a full-charge, low or critical alert is due. Each
// kind fires at most once between two charger changes.
struct BatteryAlertTracker {
    BatteryAlertSettings settings;
    std::optional<BatterySnapshot> last;
    std::set<BatteryAlertKind> fired;

    explicit BatteryAlertTracker(BatteryAlertSettings settings) : settings(settings) {}

    // The alert to show for this reading; an absent reading (no battery) starts over.
    std::optional<BatteryAlertKind> update(const std::optional<BatterySnapshot>& snapshot);

    bool operator==(const BatteryAlertTracker&) const = default;
};

}  // namespace orbly
