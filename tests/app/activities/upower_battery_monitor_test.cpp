/*
 * Runs a UPowerBatteryMonitor against a mocked UPower daemon on a private bus and checks what it
 * reports. The monitor gets its own bus connection, while the tests change the daemon's devices
 * and properties through the mock's calls. Snapshots are announced by the snapshotChanged signal
 * and charger changes by the onTransition callback, so counting the two separately tells a mere
 * level change from a plug event. Changes reach the monitor asynchronously, so a check that
 * follows one waits for its effect first.
 */
#include "app/activities/upower_battery_monitor.h"
#include "tests/support/private_bus.h"

#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace orbly::testing {
namespace {

const QString upower = QStringLiteral("org.freedesktop.UPower");
const QString root = QStringLiteral("/org/freedesktop/UPower");

// UPower from python3-dbusmock's template on a bus of the test's own.
class UPowerMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a machine with no dbus-daemon
        // reports a skip and not a failure.
        if (!bus.ok()) {
            GTEST_SKIP() << "no dbus-daemon";
        }
    }
    std::unique_ptr<DBusMock> startUPower(bool onBattery) {
        auto mock = std::make_unique<DBusMock>(
            bus,
            QStringList{QStringLiteral("--template"), QStringLiteral("upower"), QStringLiteral("--parameters"),
                        onBattery ? QStringLiteral("{\"OnBattery\": true}") : QStringLiteral("{}")},
            upower, root);
        // EXPECT is used because a fatal ASSERT needs a function that returns void. After a failed
        // start the caller still receives the mock.
        EXPECT_TRUE(mock->ok()) << "the UPower mock did not start";
        return mock;
    }
    void setOnBattery(DBusMock& mock, bool value) {
        // Properties.Set takes a variant as its third argument, so the bool is wrapped in a
        // QDBusVariant; a bare bool would give the call another signature.
        const QDBusMessage reply =
            mock.call(root, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                      {upower, QStringLiteral("OnBattery"), QVariant::fromValue(QDBusVariant(value))});
        // A fatal failure here leaves only this helper, and the calling test carries on.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void setDevice(DBusMock& mock, const QString& path, const QVariantMap& properties) {
        const QDBusMessage reply = mock.mock(root, QStringLiteral("SetDeviceProperties"),
                                             {QVariant::fromValue(QDBusObjectPath(path)), properties});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // As a fixture member the bus outlives the monitor and the mock, which are locals of the test
    // bodies.
    PrivateBus bus;
};

TEST_F(UPowerMonitorTest, WithoutUPowerThereIsNoSnapshotAndNothingIsReported) {
    UPowerBatteryMonitor monitor(bus.connect(QStringLiteral("app")));
    QSignalSpy published(&monitor, &BatteryMonitor::snapshotChanged);
    EXPECT_EQ(monitor.readSnapshot(), std::nullopt);
    monitor.start();
    EXPECT_EQ(monitor.snapshot(), std::nullopt);
    EXPECT_EQ(published.count(), 0);

    // UPower with only a charger (a desktop): still none.
    auto mock = startUPower(false);
    mock->mock(root, QStringLiteral("AddAC"), {QStringLiteral("ac"), QStringLiteral("Mains")});
    // The connection was made before the daemon started, so this also checks that a monitor can
    // query a UPower that appears later.
    EXPECT_EQ(monitor.readSnapshot(), std::nullopt);
}

TEST_F(UPowerMonitorTest, ChargerTransitionsAndLevelChangesFollowTheDaemon) {
    auto mock = startUPower(true);
    // A mouse's battery comes first and gives no snapshot: the laptop's battery does.
    const QString mouse = mock->mock(root, QStringLiteral("AddDischargingBattery"),
                                     {QStringLiteral("mouse"), QStringLiteral("Mouse"), 40.0, qlonglong{0}})
                              .arguments()
                              .value(0)
                              .toString();
    // PowerSupply false marks a device that does not power the computer. If the mouse were picked,
    // the percent check below would see 40 where it expects 80.
    setDevice(*mock, mouse, {{QStringLiteral("PowerSupply"), false}});
    // The last argument is the time to empty in seconds: 3600 becomes the 60 minutes expected
    // below. The reply carries the new device's object path, which the later property changes and
    // the removal need.
    const QString battery = mock->mock(root, QStringLiteral("AddDischargingBattery"),
                                       {QStringLiteral("bat0"), QStringLiteral("Battery"), 80.0, qlonglong{3600}})
                                .arguments()
                                .value(0)
                                .toString();
    ASSERT_FALSE(battery.isEmpty());

    UPowerBatteryMonitor monitor(bus.connect(QStringLiteral("app")));
    std::vector<PowerTransitionEvent> transitions;
    // Set before start(), so that a transition wrongly reported by the first refresh would be
    // caught.
    monitor.onTransition = [&](const PowerTransitionEvent& event) { transitions.push_back(event); };
    QSignalSpy published(&monitor, &BatteryMonitor::snapshotChanged);

    // The first refresh publishes with no transition.
    monitor.start();
    ASSERT_TRUE(monitor.snapshot().has_value());
    EXPECT_EQ(monitor.snapshot()->percent, 80);
    EXPECT_FALSE(monitor.snapshot()->isPluggedIn);
    EXPECT_EQ(monitor.snapshot()->minutesToEmpty, 60);
    EXPECT_EQ(published.count(), 1);
    EXPECT_TRUE(transitions.empty());

    // Charging while the daemon still says on battery: a new snapshot, no transition;
    // then the daemon's OnBattery turns false: chargerConnected.
    setDevice(*mock, battery, {{QStringLiteral("State"), QVariant::fromValue(1u)}});
    // One snapshot from the first refresh and one for the State change make 2. Waiting here keeps
    // this change apart from the OnBattery change that follows, so a transition caused by State
    // alone would show.
    ASSERT_TRUE(waitForCount(published, 2));
    EXPECT_TRUE(transitions.empty());
    setOnBattery(*mock, false);
    ASSERT_TRUE(waitUntil([&] { return !transitions.empty(); }));
    EXPECT_EQ(transitions.back().transition, PowerTransition::chargerConnected);
    ASSERT_TRUE(transitions.back().snapshot.has_value());
    EXPECT_TRUE(transitions.back().snapshot->isPluggedIn);
    EXPECT_TRUE(transitions.back().snapshot->isCharging);
    EXPECT_EQ(transitions.back().snapshot, monitor.snapshot());

    // Back on battery.
    setDevice(*mock, battery, {{QStringLiteral("State"), QVariant::fromValue(2u)}});
    setOnBattery(*mock, true);
    ASSERT_TRUE(waitUntil([&] { return transitions.size() == 2; }));
    EXPECT_EQ(transitions.back().transition, PowerTransition::chargerDisconnected);

    // A level change alone publishes with no transition.
    const qsizetype before = published.count();
    setDevice(*mock, battery, {{QStringLiteral("Percentage"), 79.0}});
    // Counting from a baseline keeps the check independent of how many snapshots the return to
    // battery published.
    ASSERT_TRUE(waitForCount(published, before + 1));
    EXPECT_EQ(monitor.snapshot()->percent, 79);
    EXPECT_EQ(transitions.size(), 2u);

    // The battery goes away: none, without a transition; a charger plugged in meanwhile
    // and the battery coming back report none either.
    mock->mock(root, QStringLiteral("RemoveDevice"), {QVariant::fromValue(QDBusObjectPath(battery))});
    ASSERT_TRUE(waitUntil([&] { return !monitor.snapshot().has_value(); }));
    setOnBattery(*mock, false);
    mock->mock(root, QStringLiteral("AddChargingBattery"),
               {QStringLiteral("bat0"), QStringLiteral("Battery"), 79.0, qlonglong{600}});
    ASSERT_TRUE(waitUntil([&] { return monitor.snapshot().has_value(); }));
    EXPECT_TRUE(monitor.snapshot()->isPluggedIn);
    // The last snapshot before the removal was unplugged and the new one is plugged in. Comparing
    // across the gap would give a third transition, so a count of 2 shows that the gap breaks the
    // comparison.
    EXPECT_EQ(transitions.size(), 2u);
}

}  // namespace
}  // namespace orbly::testing
