/*
 * Loads the activity switches over a copy of the defaults and derives the enabled sources from
 * them. Because load starts from standard, a key without a valid value simply leaves its default
 * standing. enabledSources works on the loaded fields and does not consult the store.
 */
#include "kit/notch/activity_preferences.h"

#include "kit/foundation/settings_store.h"

#include <algorithm>
#include <climits>

namespace orbly {
namespace {

// Leaves the field untouched when the key has no valid value, so the field must already hold its
// default.
void readBool(const SettingsStore& settings, const QString& key, bool& field) {
    if (settings.value(key).isValid()) {
        field = settings.boolValue(key);
    }
}

}  // namespace

// Built once, on first use. The full level is snapped just as in load, so an empty store loads
// preferences equal to these.
const ActivityPreferences& ActivityPreferences::standard() {
    static const ActivityPreferences preferences = [] {
        ActivityPreferences defaults;
        defaults.battery.fullLevel = BatteryAlertSettings::snapFullLevel(100);
        return defaults;
    }();
    return preferences;
}

ActivityPreferences ActivityPreferences::load(const SettingsStore& settings) {
    ActivityPreferences preferences = standard();
    std::int64_t fullLevel = 100;
    if (settings.value(batteryFullLevelKey).isValid()) {
        fullLevel = settings.integerValue(batteryFullLevelKey);
    }
    // Held to int first: a huge stored number must not wrap into the range.
    preferences.battery.fullLevel =
        BatteryAlertSettings::snapFullLevel(static_cast<int>(std::clamp<std::int64_t>(fullLevel, INT_MIN, INT_MAX)));
    readBool(settings, downloadsKey, preferences.downloads);
    readBool(settings, drivesKey, preferences.drives);
    readBool(settings, batteryFullKey, preferences.battery.fullEnabled);
    readBool(settings, batteryLowKey, preferences.battery.lowEnabled);
    readBool(settings, capsLockKey, preferences.capsLock);
    readBool(settings, micMuteClickKey, preferences.micMuteClick);
    readBool(settings, customKey, preferences.custom);
    // Set after the stored values are read, and from no key, so settings cannot move these two
    // levels.
    preferences.battery.lowLevel = 20;
    preferences.battery.criticalLevel = 10;
    return preferences;
}

std::set<ActivitySource> ActivityPreferences::enabledSources() const {
    std::set<ActivitySource> sources;
    if (downloads) {
        sources.insert(ActivitySource::download);
    }
    if (drives) {
        sources.insert(ActivitySource::drive);
    }
    // Both alerts share one source, so either switch enables it; telling them apart needs the
    // battery settings themselves.
    if (battery.fullEnabled || battery.lowEnabled) {
        sources.insert(ActivitySource::battery);
    }
    if (capsLock) {
        sources.insert(ActivitySource::capsLock);
    }
    if (custom) {
        sources.insert(ActivitySource::custom);
    }
    return sources;
}

}  // namespace orbly
