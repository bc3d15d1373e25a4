#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// UPower on a bus, read with short blocking calls (the daemon is local): what the battery
// monitor and the Bluetooth battery lookup need of it. Any thread.
namespace orbly::UPowerDevices {

struct Device {
    QString path;
    QVariantMap properties;  // of org.freedesktop.UPower.Device
};

// The devices of EnumerateDevices, in its order, with their properties; empty without UPower.
QList<Device> enumerate(const QDBusConnection& bus);
// The daemon's OnBattery, when it can be read.
std::optional<bool> onBattery(const QDBusConnection& bus);
// A method call answered within a short limit (an error reply on failure).
QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {});
// GetAll of the interface on the object; empty on failure.
QVariantMap properties(const QDBusConnection& bus, const QString& service, const QString& path,
                       const QString& interface);

}  // namespace orbly::UPowerDevices
