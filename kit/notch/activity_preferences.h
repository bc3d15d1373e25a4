#pragma once

#include "kit/activities/activity_source.h"
#include "kit/activities/battery_alert_settings.h"

#include <QLatin1String>

#include <set>

namespace orbly {

class SettingsStore;

// The user's switches for the live-activity sources that are not jars. The keys are not
// registered; a key never written reads as its default.
struct ActivityPreferences {
    static constexpr QLatin1String downloadsKey{"activityDownloads"};
    static constexpr QLatin1String drivesKey{"activityDrives"};
    static constexpr QLatin1String batteryFullKey{"activityBatteryFull"};
    static constexpr QLatin1String batteryFullLevelKey{"activityBatteryFullLevel"};
    static constexpr QLatin1String batteryLowKey{"activityBatteryLow"};
    static constexpr QLatin1String capsLockKey{"activityCapsLock"};
    static constexpr QLatin1String micMuteClickKey{"activityMicMuteClick"};
    static constexpr QLatin1String customKey{"activityCustom"};

    bool downloads = false;
    bool drives = true;
    // The low and critical levels are fixed at 20 and 10.
    BatteryAlertSettings battery{false, 100, false, 20, 10};
    bool capsLock = false;
    // Makes the microphone dot clickable; gates no source.
    bool micMuteClick = false;
    bool custom = false;

    // The defaults: only drives on, full-battery level 100.
    static const ActivityPreferences& standard();
    // The stored switches, each falling back to its default; the full level is snapped to
    // a choice.
    static ActivityPreferences load(const SettingsStore& settings);

    std::set<ActivitySource> enabledSources() const;

    bool operator==(const ActivityPreferences&) const = default;
};

}  // namespace orbly
