#pragma once

#include <array>

namespace orbly {

// The user's battery alerts: a full-charge alert at a chosen level, and the low and very
// low alerts switched together.
struct BatteryAlertSettings {
    // The full-charge levels offered, in percent.
    static constexpr std::array<int, 5> fullLevelChoices{80, 85, 90, 95, 100};

    bool fullEnabled = false;
    int fullLevel = 100;
    bool lowEnabled = false;
    int lowLevel = 20;
    int criticalLevel = 10;

    // Snaps fullLevel to a choice, holds lowLevel to 1...99 and criticalLevel to
    // 1...lowLevel. Assigning a field later stores it unchanged.
    BatteryAlertSettings(bool fullEnabled, int fullLevel, bool lowEnabled, int lowLevel, int criticalLevel);

    // The choice nearest to the level held to 80...100; on a tie the lower one.
    static int snapFullLevel(int level);

    bool anyEnabled() const { return fullEnabled || lowEnabled; }

    bool operator==(const BatteryAlertSettings&) const = default;
};

}  // namespace orbly
