/*
 * Loads the activity preferences from a settings store and checks what missing, odd or
 * out-of-range values turn into. Each load reads the store afresh, so the tests change a key and
 * load again to see its effect. The loaded switches are then condensed into the set of enabled
 * activity sources.
 */
#include "kit/notch/activity_preferences.h"

#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(ActivityPreferences, EmptyStoreGivesTheDefaults) {
    MemorySettingsStore store;
    const ActivityPreferences loaded = ActivityPreferences::load(store);
    // The standard set, a default-constructed value and a load from an empty store have to agree,
    // so a changed default must be changed for all three.
    EXPECT_EQ(loaded, ActivityPreferences::standard());
    EXPECT_EQ(loaded, ActivityPreferences{});
    EXPECT_TRUE(loaded.drives);
    EXPECT_EQ(loaded.battery, BatteryAlertSettings(false, 100, false, 20, 10));
    EXPECT_EQ(loaded.enabledSources(), std::set<ActivitySource>{ActivitySource::drive});
}

TEST(ActivityPreferences, StoredFullLevelSnapsToAChoice) {
    struct Case {
        QVariant stored;
        int level;
    };
    // The level goes to the nearest of 80, 85, 90, 95 and 100, so 82 falls to 80 and 83 rises to
    // 85. Fractions are cut off first: 92.9 counts as 92 and gives 90, where rounding to 93 would
    // give 95. The two huge numbers are 85 and 86 shifted by 2^32 up and down. Cut to 32 bits they
    // would look like ordinary levels, but they must end at the limits 100 and 80.
    const Case cases[] = {
        {qint64(0), 80},  {qint64(82), 80}, {qint64(83), 85},         {qint64(87), 85},
        {qint64(88), 90}, {qint64(92), 90}, {qint64(93), 95},         {qint64(101), 100},
        {92.9, 90},       {QStringLiteral("97"), 95}, {qint64(4294967381), 100}, {qint64(-4294967210), 80},
    };
    for (const Case& c : cases) {
        MemorySettingsStore store;
        store.setValue(ActivityPreferences::batteryFullLevelKey, c.stored);
        EXPECT_EQ(ActivityPreferences::load(store).battery.fullLevel, c.level) << c.stored.toString().toStdString();
    }
}

TEST(ActivityPreferences, SwitchesFallBackToTheirDefaults) {
    MemorySettingsStore store;
    store.setValue(ActivityPreferences::drivesKey, false);
    store.setValue(ActivityPreferences::downloadsKey, true);
    store.setValue(ActivityPreferences::capsLockKey, QStringLiteral("yes"));
    store.setValue(ActivityPreferences::micMuteClickKey, true);
    ActivityPreferences loaded = ActivityPreferences::load(store);
    EXPECT_FALSE(loaded.drives);
    EXPECT_TRUE(loaded.capsLock);
    EXPECT_TRUE(loaded.micMuteClick);
    // The microphone click is switched on too but adds no source, and the text "yes" counts as
    // true for caps lock.
    EXPECT_EQ(loaded.enabledSources(),
              (std::set<ActivitySource>{ActivitySource::download, ActivitySource::capsLock}));

    // Removing the key brings the default back, unlike the stored false above.
    store.remove(ActivityPreferences::drivesKey);
    EXPECT_TRUE(ActivityPreferences::load(store).drives);

    store.setValue(ActivityPreferences::batteryLowKey, true);
    store.setValue(ActivityPreferences::customKey, true);
    loaded = ActivityPreferences::load(store);
    EXPECT_TRUE(loaded.enabledSources().contains(ActivitySource::battery));
    EXPECT_TRUE(loaded.enabledSources().contains(ActivitySource::custom));
    EXPECT_EQ(loaded.battery.lowLevel, 20);
    EXPECT_EQ(loaded.battery.criticalLevel, 10);
    // The battery source is on when either of its two alerts is on. The full alert alone is enough
    // here, and the source goes away once both are off.
    store.setValue(ActivityPreferences::batteryLowKey, false);
    store.setValue(ActivityPreferences::batteryFullKey, true);
    EXPECT_TRUE(ActivityPreferences::load(store).enabledSources().contains(ActivitySource::battery));
    store.setValue(ActivityPreferences::batteryFullKey, false);
    EXPECT_FALSE(ActivityPreferences::load(store).enabledSources().contains(ActivitySource::battery));
}

}  // namespace
}  // namespace orbly
