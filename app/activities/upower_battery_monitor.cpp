/*
 * Turns UPower's device list into one battery snapshot and announces when it changes. start()
 * takes the first reading and subscribes to the daemon's signals; both slots lead back to
 * refresh(), which reads everything anew and takes no values from the signal. refresh() also keeps
 * the object path of the device it used, which decides whose property signals cause the next
 * reading.
 */
#include "app/activities/upower_battery_monitor.h"

#include "app/activities/upower_devices.h"
#include "kit/activities/upower_power_source.h"

namespace orbly {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString rootPath = QStringLiteral("/org/freedesktop/UPower");
const QString rootInterface = QStringLiteral("org.freedesktop.UPower");
const QString upowerPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

UPowerBatteryMonitor::UPowerBatteryMonitor(QDBusConnection bus, QObject* parent) : bus_(std::move(bus)) {
    setParent(parent);
}

UPowerBatteryMonitor::Reading UPowerBatteryMonitor::read() const {
    const QList<UPowerDevices::Device> devices = UPowerDevices::enumerate(bus_);
    if (devices.isEmpty()) {
        return {};
    }
    // Asked only once a device exists, so a bus without devices costs no second blocking call.
    const std::optional<bool> onBattery = UPowerDevices::onBattery(bus_);
    for (const UPowerDevices::Device& device : devices) {
        if (auto snapshot =
                BatterySnapshot::fromPowerSource(UPowerPowerSource::description(device.properties, onBattery))) {
            return {snapshot, device.path};
        }
    }
    return {};
}

void UPowerBatteryMonitor::start() {
    refresh();
    // Without a bus connection subscribed_ stays false, so a later start() can still subscribe.
    if (subscribed_ || !bus_.isConnected()) {
        return;
    }
    subscribed_ = true;
    // Every object of the daemon; propertiesChanged keeps the root's and the battery's.
    bus_.connect(service, QString(), upowerPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
    bus_.connect(service, rootPath, rootInterface, QStringLiteral("DeviceAdded"), this, SLOT(devicesChanged()));
    bus_.connect(service, rootPath, rootInterface, QStringLiteral("DeviceRemoved"), this, SLOT(devicesChanged()));
}

void UPowerBatteryMonitor::propertiesChanged(const QDBusMessage& message) {
    if (message.path() == rootPath || (!device_.isEmpty() && message.path() == device_)) {
        refresh();
    }
}

void UPowerBatteryMonitor::devicesChanged() {
    refresh();
}

void UPowerBatteryMonitor::refresh() {
    Reading reading = read();
    device_ = reading.device;
    // The first reading has no previous one to compare with.
    std::optional<bool> wasPluggedIn;
    // A transition needs two readings in a row with a battery. Plugged in, then no battery, then
    // unplugged reports none: the middle reading empties snapshot_, so the third has nothing to
    // compare with.
    if (hasReading_ && snapshot_) {
        wasPluggedIn = snapshot_->isPluggedIn;
    }
    hasReading_ = true;
    const std::optional<BatterySnapshot>& next = reading.snapshot;
    if (next != snapshot_) {
        // Stored before the signal, so a slot that calls snapshot() gets the new value.
        snapshot_ = next;
        Q_EMIT snapshotChanged();
    }
    if (wasPluggedIn && next && *wasPluggedIn != next->isPluggedIn && onTransition) {
        onTransition({next->isPluggedIn ? PowerTransition::chargerConnected : PowerTransition::chargerDisconnected, next});
    }
}

}  // namespace orbly
