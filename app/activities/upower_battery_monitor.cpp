#include "app/activities/upower_battery_monitor.h"

#include "kit/activities/upower_power_source.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusArgument>

namespace orbly {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString rootPath = QStringLiteral("/org/freedesktop/UPower");
const QString rootInterface = QStringLiteral("org.freedesktop.UPower");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A local daemon answers at once; a hung one must not hold the main thread for long.
constexpr int callTimeoutMs = 2000;

}  // namespace

UPowerBatteryMonitor::UPowerBatteryMonitor(QDBusConnection bus, QObject* parent)
    : BatteryMonitor(), bus_(std::move(bus)) {
    setParent(parent);
}

QDBusMessage UPowerBatteryMonitor::call(const QString& path, const QString& interface, const QString& method,
                                        const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, callTimeoutMs);
}

UPowerBatteryMonitor::Reading UPowerBatteryMonitor::read() const {
    if (!bus_.isConnected()) {
        return {};
    }
    const QDBusMessage devices = call(rootPath, rootInterface, QStringLiteral("EnumerateDevices"));
    if (devices.type() != QDBusMessage::ReplyMessage || devices.arguments().isEmpty()) {
        return {};
    }
    QList<QDBusObjectPath> paths;
    devices.arguments().constFirst().value<QDBusArgument>() >> paths;

    std::optional<bool> onBattery;
    const QDBusMessage root = call(rootPath, propertiesInterface, QStringLiteral("Get"),
                                   {rootInterface, QStringLiteral("OnBattery")});
    if (root.type() == QDBusMessage::ReplyMessage && !root.arguments().isEmpty()) {
        const QVariant value = root.arguments().constFirst().value<QDBusVariant>().variant();
        if (value.metaType().id() == QMetaType::Bool) {
            onBattery = value.toBool();
        }
    }

    for (const QDBusObjectPath& path : paths) {
        const QDBusMessage all = call(path.path(), propertiesInterface, QStringLiteral("GetAll"), {deviceInterface});
        if (all.type() != QDBusMessage::ReplyMessage || all.arguments().isEmpty()) {
            continue;
        }
        QVariantMap properties;
        all.arguments().constFirst().value<QDBusArgument>() >> properties;
        if (auto snapshot = BatterySnapshot::fromPowerSource(UPowerPowerSource::description(properties, onBattery))) {
            return {snapshot, path.path()};
        }
    }
    return {};
}

void UPowerBatteryMonitor::start() {
    refresh();
    if (subscribed_ || !bus_.isConnected()) {
        return;
    }
    subscribed_ = true;
    // Every object of the daemon; propertiesChanged keeps the root's and the battery's.
    bus_.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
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
    if (hasReading_ && snapshot_) {
        wasPluggedIn = snapshot_->isPluggedIn;
    }
    hasReading_ = true;
    const std::optional<BatterySnapshot>& next = reading.snapshot;
    if (next != snapshot_) {
        snapshot_ = next;
        Q_EMIT snapshotChanged();
    }
    if (wasPluggedIn && next && *wasPluggedIn != next->isPluggedIn && onTransition) {
        onTransition({next->isPluggedIn ? PowerTransition::chargerConnected : PowerTransition::chargerDisconnected, next});
    }
}

}  // namespace orbly
