/*
 * Drives a NowPlayingActivityMonitor with fake system events and an in-memory settings store, and
 * counts its onChange calls. SetUp installs the callback but leaves the monitor stopped, so each
 * test calls start itself and can store settings first. The callback reads the monitor's state
 * while it runs, which proves that the flags are already updated when onChange is called.
 */
#include "app/home/now_playing_activity_monitor.h"
#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_settings.h"
#include "kit/notch/jar_layout.h"
#include "platform/observers/system_events.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        monitor.onChange = [this] {
            ++calls;
            openAfterCall.push_back(monitor.activity().isActive());
        };
    }
    // Writes the changed layout back whole in one setValue, so one change of the layout gives one
    // settings notification.
    void storeLayout(const std::function<void(JarLayout&)>& change) {
        JarLayout layout = JarLayout::load(settings);
        change(layout);
        settings.setValue(QStringLiteral("jarLayout"), layout.storageString());
    }

    // Declared before the monitor, which is built from them: members are destroyed in reverse
    // order, so both outlive it.
    MemorySettingsStore settings;
    platform::FakeSystemEvents events;
    NowPlayingActivityMonitor monitor{events, settings};
    int calls = 0;
    std::vector<bool> openAfterCall;
};

TEST_F(MonitorTest, LockSleepWakeUnlockCallFourTimesAndOpenOnlyAfterTheUnlock) {
    monitor.start();
    EXPECT_TRUE(monitor.activity().isActive());
    events.screenLocked();
    events.willSleep();
    events.willSleep();  // repeated: nothing
    events.didWake();
    events.screenUnlocked();
    EXPECT_EQ(calls, 4);
    // The third call, after didWake, still finds the monitor inactive because the screen is
    // locked; only the unlock clears the last flag.
    EXPECT_EQ(openAfterCall, (std::vector<bool>{false, false, false, true}));

    events.screensDidSleep();
    EXPECT_TRUE(monitor.activity().displaysAsleep);
    events.sessionDidResignActive();
    EXPECT_TRUE(monitor.activity().sessionInactive);
    EXPECT_EQ(calls, 6);
}

TEST_F(MonitorTest, TheHomeJarSwitchCallsOnceAndOtherSettingsNotAtAll) {
    monitor.start();
    settings.setValue(QStringLiteral("someOtherSetting"), true);
    EXPECT_EQ(calls, 0);
    storeLayout([](JarLayout& layout) { layout.setEnabled(false, Jar::home); });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(monitor.activity().jarEnabled);
    EXPECT_FALSE(monitor.activity().isActive());
    settings.setValue(QStringLiteral("someOtherSetting"), false);
    EXPECT_EQ(calls, 1);
}

TEST_F(MonitorTest, AnyAppIsOnUnlessStoredOff) {
    monitor.start();
    EXPECT_TRUE(monitor.anyApp());
    settings.setValue(nowPlayingAnyAppKey, false);
    EXPECT_FALSE(monitor.anyApp());
    EXPECT_EQ(calls, 1);
    settings.remove(nowPlayingAnyAppKey);
    EXPECT_TRUE(monitor.anyApp());
    EXPECT_EQ(calls, 2);
}

TEST_F(MonitorTest, StartReadsSettingsSilentlyAndStopKeepsTheFlags) {
    settings.setValue(nowPlayingAnyAppKey, false);
    monitor.start();
    monitor.start();  // once
    EXPECT_FALSE(monitor.anyApp());
    EXPECT_EQ(calls, 0);
    events.willSleep();
    EXPECT_EQ(calls, 1);
    monitor.stop();
    events.didWake();
    settings.setValue(nowPlayingAnyAppKey, true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(monitor.activity().systemAsleep);
    monitor.start();
    // The restart reads the setting written while stopped, but a missed didWake isn't made up for,
    // so systemAsleep stays set.
    EXPECT_TRUE(monitor.anyApp());
    EXPECT_TRUE(monitor.activity().systemAsleep);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orbly
