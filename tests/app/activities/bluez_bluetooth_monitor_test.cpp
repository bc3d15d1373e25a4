/*
 * Checks which Bluetooth connects and disconnects become activities, and with what name, kind and
 * battery level. One fixture calls the monitor's entry points directly with a canned battery
 * lookup; the other lets it follow mocked BlueZ and UPower services on a private bus. Both collect
 * the published activities in a list and move a manual clock past the quiet period that follows
 * each start. Levels that need a lookup, and events that cross the bus, arrive later, so those
 * checks wait, while the others read the list at once.
 */
#include "app/activities/bluez_bluetooth_monitor.h"
#include "kit/activities/live_activity.h"
#include "kit/foundation/clock.h"
#include "tests/support/private_bus.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace orbly::testing {
namespace {

using Bluetooth = LiveActivity::Bluetooth;
const QString bluezMock = QStringLiteral("org.bluez.Mock");

// The monitor's rules, fed directly, on a manual clock and without BlueZ.
class BluetoothRulesTest : public ::testing::Test {
protected:
    BluetoothRulesTest() {
        BluezBluetoothMonitor::Options options;
        options.clock = clock;
        // Stands in for the battery lookup by name: one name has a level of 55, the others have
        // none. The count lets a test wait until a lookup has really run.
        options.batteryByName = [this](const QString& name) -> std::optional<int> {
            ++lookups;
            return name == QLatin1String("Magic Mouse") ? std::optional<int>(55) : std::nullopt;
        };
        // No bus listens at this path, so the connection stays closed and the monitor hears only
        // what the test tells it.
        monitor = std::make_unique<BluezBluetoothMonitor>(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")),
            options);
        // The activity is unwrapped without a check, so the monitor may publish nothing but
        // Bluetooth activities here.
        monitor->onEvent = [this](const LiveActivity& activity) { events.push_back(*activity.get<Bluetooth>()); };
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0);
    std::unique_ptr<BluezBluetoothMonitor> monitor;
    std::vector<Bluetooth> events;
    // Atomic, so the test may poll the count even while a lookup runs on another thread.
    std::atomic<int> lookups = 0;
};

TEST_F(BluetoothRulesTest, TheQuietPeriodEndsExactlyTwoSecondsAfterEachStart) {
    monitor->start();
    // The start was at 100, so 102.0 is the last instant of the two quiet seconds and still counts
    // as quiet; 102.001 is the first reading used here that reports.
    clock->setUptime(102.0);
    monitor->deviceConnected(QStringLiteral("AA"), QStringLiteral("Magic Mouse"), std::nullopt);
    clock->setUptime(102.001);
    monitor->deviceConnected(QStringLiteral("BB"), QStringLiteral("Magic Mouse"), std::nullopt);
    // No level was passed in, so the event comes only once the lookup has answered.
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    // A single event, from BB: the connect of AA was swallowed, not postponed.
    EXPECT_EQ(events, (std::vector<Bluetooth>{{QStringLiteral("Magic Mouse"), BluetoothKind::mouse, 55, true}}));

    // The device connected in the quiet period still reports its disconnect.
    monitor->deviceDisconnected(QStringLiteral("AA"), QStringLiteral("Magic Mouse"));
    // A disconnect needs no lookup and is in the list as soon as the call returns.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back(), (Bluetooth{QStringLiteral("Magic Mouse"), BluetoothKind::mouse, std::nullopt, false}));

    // A restart restarts the quiet period.
    monitor->stop();
    clock->setUptime(200.0);
    monitor->start();
    clock->setUptime(201.5);
    // Only 1.5 s after the second start. The level of 80 is given, so an event would already be in
    // the list by the next line; no wait is needed to show that there is none.
    monitor->deviceConnected(QStringLiteral("CC"), QStringLiteral("Speaker"), 80);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(BluetoothRulesTest, DisconnectsReportOnlyForRegisteredDevices) {
    monitor->start();
    clock->setUptime(110.0);
    // Connecting twice keeps one registration; its own battery reports at once.
    monitor->deviceConnected(QStringLiteral("AA"), QStringLiteral("Kopfhörer"), 70);
    monitor->deviceConnected(QStringLiteral("AA"), QStringLiteral("Kopfhörer"), 70);
    EXPECT_EQ(monitor->registrations(), (std::set<QString>{QStringLiteral("AA")}));
    monitor->deviceDisconnected(QStringLiteral("AA"), QStringLiteral("Kopfhörer"));
    monitor->deviceDisconnected(QStringLiteral("AA"), QStringLiteral("Kopfhörer"));
    monitor->deviceDisconnected(QStringLiteral("ZZ"), QStringLiteral("Never seen"));
    // Two connects and one disconnect. The first disconnect removes the registration, so the
    // second one for AA, like the one for ZZ, finds nothing to report.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back().connected, false);
    EXPECT_TRUE(monitor->registrations().empty());

    // A nameless device shows the fallback name; stop forgets every registration and
    // drops a connect whose lookup is still under way.
    monitor->deviceConnected(QString(), QString(), 10);
    EXPECT_EQ(events.back().name, QStringLiteral("Bluetooth Device"));
    // With no level given this connect has to look one up, which leaves it pending when stop is
    // called.
    monitor->deviceConnected(QStringLiteral("BB"), QStringLiteral("Magic Mouse"), std::nullopt);
    monitor->stop();
    EXPECT_TRUE(monitor->registrations().empty());
    // The earlier connects in this test brought their own levels, so this is the first lookup.
    // Waiting for it makes sure a late result exists that could have been published.
    ASSERT_TRUE(waitUntil([&] { return lookups == 1; }));
    // Gives a result queued for the main thread its chance to arrive; the count must stay at the
    // four events seen before.
    QCoreApplication::processEvents();
    EXPECT_EQ(events.size(), 4u);
}

// BlueZ and UPower from python3-dbusmock's templates on a bus of the test's own.
class BluezMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.ok()) {
            GTEST_SKIP() << "no dbus-daemon";
        }
        bluez = std::make_unique<DBusMock>(bus, QStringList{QStringLiteral("--template"), QStringLiteral("bluez5")},
                                           QStringLiteral("org.bluez"), QStringLiteral("/org/bluez"));
        upower = std::make_unique<DBusMock>(bus, QStringList{QStringLiteral("--template"), QStringLiteral("upower")},
                                            QStringLiteral("org.freedesktop.UPower"),
                                            QStringLiteral("/org/freedesktop/UPower"));
        ASSERT_TRUE(bluez->ok() && upower->ok());
        // The devices added later name hci0 as their adapter, so it has to exist first.
        ASSERT_EQ(bluez->call(QStringLiteral("/"), bluezMock, QStringLiteral("AddAdapter"),
                              {QStringLiteral("hci0"), QStringLiteral("computer")})
                      .type(),
                  QDBusMessage::ReplyMessage);
        // batteryByName is left unset here, so a missing level is looked up through the UPower
        // mock on the same bus.
        BluezBluetoothMonitor::Options options;
        options.clock = clock;
        monitor = std::make_unique<BluezBluetoothMonitor>(bus.connect(QStringLiteral("app")), options);
        monitor->onEvent = [this](const LiveActivity& activity) { events.push_back(*activity.get<Bluetooth>()); };
    }

    // Returns the object path of the new device, which the other calls need to address it. A
    // failed call has no arguments and gives an empty string.
    QString addDevice(const QString& address, const QString& alias) {
        return bluez->call(QStringLiteral("/"), bluezMock, QStringLiteral("AddDevice"), {QStringLiteral("hci0"), address, alias})
            .arguments()
            .value(0)
            .toString();
    }
    // Changes the property through the mock, which also announces the change on the bus; that
    // signal is what the monitor reacts to. The assertion ends only this helper, not the calling
    // test.
    void setConnected(const QString& path, bool connected) {
        const QDBusMessage reply = bluez->mock(path, QStringLiteral("UpdateProperties"),
                                               {QStringLiteral("org.bluez.Device1"),
                                                QVariantMap{{QStringLiteral("Connected"), connected}}});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    PrivateBus bus;
    std::unique_ptr<DBusMock> bluez;
    std::unique_ptr<DBusMock> upower;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(50.0);
    // Declared after the bus and the mocks, so it is destroyed before them.
    std::unique_ptr<BluezBluetoothMonitor> monitor;
    std::vector<Bluetooth> events;
};

TEST_F(BluezMonitorTest, ConnectsAndDisconnectsCarryNameKindAndBattery) {
    const QString keyboard = addDevice(QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Desk Keyboard"));
    setConnected(keyboard, true);
    monitor->start();
    // The start itself registers devices that are already connected, without publishing an event
    // for them.
    EXPECT_EQ(monitor->registrations(), (std::set<QString>{QStringLiteral("11:22:33:44:55:66")}));
    // Ten seconds after the start at 50, well beyond the quiet period.
    clock->setUptime(60.0);

    // A device with its own battery level.
    const QString mouse = addDevice(QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("Travel Mouse"));
    // The battery interface is added before the connect, so the level is there when the monitor
    // asks. BlueZ types this percentage as a byte, hence the cast.
    bluez->mock(mouse, QStringLiteral("AddProperties"),
                {QStringLiteral("org.bluez.Battery1"),
                 QVariantMap{{QStringLiteral("Percentage"), QVariant::fromValue(static_cast<uchar>(64))}}});
    setConnected(mouse, true);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], (Bluetooth{QStringLiteral("Travel Mouse"), BluetoothKind::mouse, 64, true}));

    // One whose level comes from a UPower device whose Model its name contains.
    upower->mock(QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("AddDischargingBattery"),
                 {QStringLiteral("pad"), QStringLiteral("Gamepad X"), 33.0, qlonglong{0}});
    const QString pad = addDevice(QStringLiteral("AA:BB:CC:DD:EE:02"), QStringLiteral("Ana's Gamepad X"));
    setConnected(pad, true);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], (Bluetooth{QStringLiteral("Ana's Gamepad X"), BluetoothKind::controller, 33, true}));

    // Headphones with neither.
    const QString headphones = addDevice(QStringLiteral("AA:BB:CC:DD:EE:03"), QStringLiteral("Studio Headphones"));
    setConnected(headphones, true);
    // The count also proves that the two earlier devices reported once each.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2], (Bluetooth{QStringLiteral("Studio Headphones"), BluetoothKind::headphones, std::nullopt, true}));

    // The keyboard connected before start: its disconnect reports, without a battery.
    setConnected(keyboard, false);
    // Being the fourth event, not the fifth, it confirms that the keyboard's connect before the
    // start was never reported.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events[3], (Bluetooth{QStringLiteral("Desk Keyboard"), BluetoothKind::keyboard, std::nullopt, false}));
}

}  // namespace
}  // namespace orbly::testing
