/*
 * Brings raw alert levels into a consistent set when the settings are built: the full level lands
 * on an offered choice and the critical level never exceeds the low one.
 */
#include "kit/activities/battery_alert_settings.h"

#include <algorithm>
#include <cstdlib>

namespace orbly {

BatteryAlertSettings::BatteryAlertSettings(bool fullEnabled, int fullLevel, bool lowEnabled, int lowLevel,
                                           int criticalLevel)
    : fullEnabled(fullEnabled),
      fullLevel(snapFullLevel(fullLevel)),
      lowEnabled(lowEnabled),
      lowLevel(std::min(std::max(lowLevel, 1), 99)) {
    // Uses the low level already held to 1...99, so the upper bound is at least 1: critical 30
    // with low 20 becomes 20.
    this->criticalLevel = std::min(std::max(criticalLevel, 1), this->lowLevel);
}

int BatteryAlertSettings::snapFullLevel(int level) {
    const int clamped = std::clamp(level, 80, 100);
    int best = fullLevelChoices.front();
    for (const int choice : fullLevelChoices) {
        if (std::abs(choice - clamped) < std::abs(best - clamped)) {
            best = choice;
        }
    }
    return best;
}

}  // namespace orbly
