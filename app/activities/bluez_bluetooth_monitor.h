#pragma once

#include "app/activities/activity_monitors.h"
#include "kit/foundation/main_thread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QVariantMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace orbly {

class Clock;
class SerialQueue;

// Bluetooth connects and disconnects from BlueZ on the system bus. A connect is a device's
// org.bluez.Device1.Connected turning true; the devices already connected at start are fed
// as connects too, inside the quiet period, so that their disconnects still report. A
// disconnect reports only for a device seen connecting (one registration per address).
// The name is the device's Alias; the battery its own Battery1 level, else the level of a
// UPower device whose Model the name holds, looked up on the ".bt-battery" queue. Without
// BlueZ nothing is reported. Main thread only.
class BluezBluetoothMonitor final : public QObject, public BluetoothMonitor {
    Q_OBJECT
public:
    // Connects this soon after a start (in uptime) give no event.
    static constexpr double quietPeriod = 2.0;

    struct Options {
        // Uptime for the quiet period (the system clock when null).
        std::shared_ptr<const Clock> clock;
        // The battery level by device name, run on the lookup queue (by default UPower's
        // devices on the same bus).
        std::function<std::optional<int>(const QString& name)> batteryByName;
    };

    explicit BluezBluetoothMonitor(QDBusConnection bus = QDBusConnection::systemBus(), Options options = {},
                                   QObject* parent = nullptr);
    ~BluezBluetoothMonitor() override;

    void start() override;
    void stop() override;

    // The notifications, as BlueZ's signals arrive. `ownBattery` is the device's Battery1 level.
    void deviceConnected(const QString& address, const QString& name, std::optional<int> ownBattery);
    void deviceDisconnected(const QString& address, const QString& name);

    bool isStarted() const { return started_; }
    // The addresses holding a disconnect registration.
    const std::set<QString>& registrations() const { return registrations_; }

    // The level of the first UPower device whose Model equals the name or is contained in
    // it (case-insensitive) and that has a Percentage; none otherwise.
    static std::optional<int> upowerBatteryByName(const QDBusConnection& bus, const QString& name);

private Q_SLOTS:
    void interfacesAdded(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);

private:
    // The device's address, alias and battery, read from BlueZ.
    void readDevice(const QString& path, bool connected);
    void feedConnectedDevices();
    // One object's interfaces: a connect when its Device1 is connected.
    void feedIfConnected(const QMap<QString, QVariantMap>& interfaces);
    void subscribe(bool on);

    QDBusConnection bus_;
    Options options_;
    std::shared_ptr<SerialQueue> queue_;
    bool started_ = false;
    double startedAt_ = -1e300;
    std::set<QString> registrations_;
    Generation generation_;
};

}  // namespace orbly
