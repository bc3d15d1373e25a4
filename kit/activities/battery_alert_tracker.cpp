/*
 * Turns a stream of battery readings into alerts by comparing each reading with the one before. An
 * alert needs a crossing between two readings, so the first reading after a start or an absent one
 * only sets the baseline. The fired set silences repeats until the charger state changes.
 */
#include "kit/activities/battery_alert_tracker.h"

namespace orbly {

std::optional<BatteryAlertKind> BatteryAlertTracker::update(const std::optional<BatterySnapshot>& snapshot) {
    if (!snapshot) {
        last.reset();
        fired.clear();
        return std::nullopt;
    }
    if (!last) {
        last = snapshot;
        return std::nullopt;
    }
    const BatterySnapshot old = *last;
    const BatterySnapshot& now = *snapshot;
    last = snapshot;
    if (old.isPluggedIn != now.isPluggedIn) {
        fired.clear();
    }

    if (now.isPluggedIn) {
        if (settings.fullEnabled && !fired.contains(BatteryAlertKind::full)) {
            const std::int64_t level = settings.fullLevel;
            // A level that is passed in the same reading as the plug-in does not count. At level
            // 100, a battery already reported charged at 97 % stays quiet when it later reaches
            // 100.
            const bool fromCharger = old.isPluggedIn && (level < 100 || !old.isCharged);
            const bool crossed = now.percent >= level && old.percent < level && fromCharger;
            // Covers a battery that reports itself charged below 100 %, for example at 97, where
            // the percentage alone would not reach the level.
            const bool reportedCharged = level == 100 && now.percent < 100 && old.percent < 100 && now.isCharged &&
                                         old.isPluggedIn && !old.isCharged;
            if (crossed || reportedCharged) {
                fired.insert(BatteryAlertKind::full);
                return BatteryAlertKind::full;
            }
        }
        return std::nullopt;
    }

    // Both readings must be on battery, so the reading that shows the unplugging never alerts.
    if (!old.isPluggedIn && settings.lowEnabled) {
        const std::int64_t critical = settings.criticalLevel;
        const std::int64_t low = settings.lowLevel;
        // Tested before low because a big drop passes both levels: from 25 to 8 with levels 20 and
        // 10 gives critical alone, and marking low too keeps it from following.
        if (old.percent > critical && critical >= now.percent && !fired.contains(BatteryAlertKind::critical)) {
            fired.insert(BatteryAlertKind::critical);
            fired.insert(BatteryAlertKind::low);
            return BatteryAlertKind::critical;
        }
        if (old.percent > low && low >= now.percent && !fired.contains(BatteryAlertKind::low)) {
            fired.insert(BatteryAlertKind::low);
            return BatteryAlertKind::low;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
