/*
 * Turns BlueZ signals and the list of known devices into connect and disconnect events. Added
 * interfaces and the startup list go through feedIfConnected, while property changes go through
 * readDevice; both paths end in deviceConnected or deviceDisconnected. Those two keep
 * registrations_, which decides whether a disconnect is reported. A connect without a battery
 * level of its own takes a detour over the queue, and generation_ ties that answer to the run that
 * asked for it.
 */
#include "app/activities/bluez_bluetooth_monitor.h"

#include "app/activities/dbus_object_manager.h"
#include "app/activities/upower_devices.h"
#include "kit/activities/bluetooth_kind.h"
#include "kit/activities/live_activity.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

const QString bluez = QStringLiteral("org.bluez");
const QString deviceInterface = QStringLiteral("org.bluez.Device1");
const QString batteryInterface = QStringLiteral("org.bluez.Battery1");
const QString bluezPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
using UPowerDevices::call;
using UPowerDevices::properties;

// Accepts numeric values only: a QVariant would also convert the string "85" or a bool to a
// number, so both types are refused. A missing property arrives as an invalid variant and gives
// none. The rest is rounded and held to 0 to 100, so 87.5 becomes 88 and 130 becomes 100.
std::optional<int> percentOf(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || value.metaType().id() == QMetaType::QString ||
        value.metaType().id() == QMetaType::Bool) {
        return std::nullopt;
    }
    return static_cast<int>(std::clamp(std::round(number), 0.0, 100.0));
}

using DBusObjectManager::interfacesOf;

QString nameOf(const QVariantMap& device) {
    const QString alias = device.value(QStringLiteral("Alias")).toString();
    return alias.isEmpty() ? device.value(QStringLiteral("Name")).toString() : alias;
}

}  // namespace

BluezBluetoothMonitor::BluezBluetoothMonitor(QDBusConnection bus, Options options, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)) {
    if (!options_.clock) {
        options_.clock = SystemClock::shared();
    }
    if (!options_.batteryByName) {
        // The lookup runs on the queue, so it captures its own copy of the connection instead of
        // reaching through this object.
        options_.batteryByName = [bus = bus_](const QString& name) { return upowerBatteryByName(bus, name); };
    }
    queue_ = std::make_shared<SerialQueue>("app.corvana.orbly.bt-battery", options_.clock);
}

BluezBluetoothMonitor::~BluezBluetoothMonitor() {
    stop();
}

void BluezBluetoothMonitor::start() {
    if (started_) {
        return;
    }
    started_ = true;
    // Set before any device is fed, because deviceConnected measures the quiet period from here.
    startedAt_ = options_.clock->uptime();
    if (!bus_.isConnected()) {
        return;
    }
    // Subscribing comes before listing, so a device that connects in between is not missed. One
    // seen both ways still holds a single registration, since the set is keyed by address.
    subscribe(true);
    feedConnectedDevices();
}

void BluezBluetoothMonitor::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    subscribe(false);
    registrations_.clear();
    // Lookups still under way hold the old token, so their answers are dropped, even if the
    // monitor has been started again by then.
    generation_.next();
}

void BluezBluetoothMonitor::subscribe(bool on) {
    if (!bus_.isConnected()) {
        return;
    }
    if (on) {
        bus_.connect(bluez, QStringLiteral("/"), objectManager, QStringLiteral("InterfacesAdded"), this,
                     SLOT(interfacesAdded(QDBusMessage)));
        // The empty path matches signals from every BlueZ object, as each device has an object
        // path of its own.
        bus_.connect(bluez, QString(), bluezPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QDBusMessage)));
    } else {
        bus_.disconnect(bluez, QStringLiteral("/"), objectManager, QStringLiteral("InterfacesAdded"), this,
                        SLOT(interfacesAdded(QDBusMessage)));
        bus_.disconnect(bluez, QString(), bluezPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QDBusMessage)));
    }
}

void BluezBluetoothMonitor::feedConnectedDevices() {
    const auto objects = DBusObjectManager::managedObjects(
        call(bus_, bluez, QStringLiteral("/"), objectManager, QStringLiteral("GetManagedObjects")));
    for (const auto& interfaces : objects) {
        feedIfConnected(interfaces);
    }
}

void BluezBluetoothMonitor::interfacesAdded(const QDBusMessage& message) {
    // The first argument is the object path, the second the map of interfaces with their
    // properties; only the second is used.
    if (message.arguments().size() < 2) {
        return;
    }
    feedIfConnected(interfacesOf(message.arguments().at(1).value<QDBusArgument>()));
}

void BluezBluetoothMonitor::feedIfConnected(const QMap<QString, QVariantMap>& interfaces) {
    const QVariantMap device = interfaces.value(deviceInterface);
    if (device.value(QStringLiteral("Connected")).toBool()) {
        const auto battery = interfaces.contains(batteryInterface)
                                 ? percentOf(interfaces.value(batteryInterface).value(QStringLiteral("Percentage")))
                                 : std::nullopt;
        deviceConnected(device.value(QStringLiteral("Address")).toString(), nameOf(device), battery);
    }
}

void BluezBluetoothMonitor::propertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The signal names the interface first and the changed properties second. Changes on other
    // interfaces, the battery's included, end here.
    if (arguments.size() < 2 || arguments.at(0).toString() != deviceInterface) {
        return;
    }
    QVariantMap changed;
    arguments.at(1).value<QDBusArgument>() >> changed;
    const auto connected = changed.find(QStringLiteral("Connected"));
    // Most property changes do not touch Connected; without it, or with a value that is not a
    // bool, there is nothing to report.
    if (connected == changed.end() || connected->metaType().id() != QMetaType::Bool) {
        return;
    }
    readDevice(message.path(), connected->toBool());
}

void BluezBluetoothMonitor::readDevice(const QString& path, bool connected) {
    // The signal carries just what changed, so address and name have to be fetched from the
    // device.
    const QVariantMap device = properties(bus_, bluez, path, deviceInterface);
    const QString address = device.value(QStringLiteral("Address")).toString();
    if (!connected) {
        deviceDisconnected(address, nameOf(device));
        return;
    }
    const QVariantMap battery = properties(bus_, bluez, path, batteryInterface);
    deviceConnected(address, nameOf(device), percentOf(battery.value(QStringLiteral("Percentage"))));
}

void BluezBluetoothMonitor::deviceConnected(const QString& address, const QString& name,
                                            std::optional<int> ownBattery) {
    if (!started_) {
        return;
    }
    // The registration replaces any older one of the same device.
    registrations_.insert(address.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : address);
    // The device is registered by now, so returning here suppresses the connect event alone. With
    // a start at uptime 100, a connect at 102 is still quiet and one at 103 gives an event.
    if (options_.clock->uptime() - startedAt_ <= quietPeriod) {
        return;
    }
    const QString shown = name.isEmpty() ? tr("Bluetooth Device") : name;
    const BluetoothKind kind = classifyBluetoothName(shown);
    // A level from the device itself is reported at once, without the queue.
    if (ownBattery) {
        onEvent(LiveActivity::Bluetooth{shown, kind, ownBattery, true});
        return;
    }
    const Generation::Token token = generation_.current();
    QPointer<QObject> self(this);
    // The lookup function is copied into the task, so the queue does not read options_. The task
    // uses this object only in the part posted back, which is guarded by self.
    queue_->async([this, self, token, shown, kind, lookup = options_.batteryByName] {
        const std::optional<int> battery = lookup(shown);
        postToMainThread(self, [this, token, shown, kind, battery] {
            if (generation_.isCurrent(token)) {
                onEvent(LiveActivity::Bluetooth{shown, kind, battery, true});
            }
        });
    });
}

void BluezBluetoothMonitor::deviceDisconnected(const QString& address, const QString& name) {
    // Checking and removing are one step, so a second disconnect for the same address finds
    // nothing and stays silent. While stopped, the erase is not even tried.
    if (!started_ || registrations_.erase(address) == 0) {
        return;
    }
    const QString shown = name.isEmpty() ? tr("Bluetooth Device") : name;
    onEvent(LiveActivity::Bluetooth{shown, classifyBluetoothName(shown), std::nullopt, false});
}

std::optional<int> BluezBluetoothMonitor::upowerBatteryByName(const QDBusConnection& bus, const QString& name) {
    for (const UPowerDevices::Device& device : UPowerDevices::enumerate(bus)) {
        const QVariant model = device.properties.value(QStringLiteral("Model"));
        // An empty model has to be skipped, because every name contains the empty string and would
        // match it.
        if (model.metaType().id() != QMetaType::QString || model.toString().isEmpty()) {
            continue;
        }
        const QString product = model.toString();
        // The name must contain the model, not the reverse: "My Headset X" matches the model
        // "headset x", but "Headset" does not.
        if (product != name && !name.contains(product, Qt::CaseInsensitive)) {
            continue;
        }
        // A match without a usable percentage does not end the search; a later device may still
        // supply one.
        if (const auto percent = percentOf(device.properties.value(QStringLiteral("Percentage")))) {
            return percent;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
