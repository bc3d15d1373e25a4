/*
 * Asks the UPower daemon for its devices and their properties over D-Bus. enumerate() fetches the
 * object paths first and then one property map per path, while onBattery() reads a single property
 * of the daemon; the requests all go through call(). A failed request becomes an empty or absent
 * value in these functions, so their callers see no error detail.
 */
#include "app/activities/upower_devices.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace orbly::UPowerDevices {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString rootPath = QStringLiteral("/org/freedesktop/UPower");
// A local daemon answers at once; a hung one must not hold the caller for long.
constexpr int callTimeoutMs = 2000;

}  // namespace

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

QVariantMap properties(const QDBusConnection& bus, const QString& service, const QString& path,
                       const QString& interface) {
    QVariantMap result;
    const QDBusMessage reply = call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("GetAll"), {interface});
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // GetAll answers with a map from names to variants. QtDBus hands such a container over as
        // a QDBusArgument, which has to be streamed into the C++ type.
        reply.arguments().constFirst().value<QDBusArgument>() >> result;
    }
    return result;
}

QList<Device> enumerate(const QDBusConnection& bus) {
    QList<Device> devices;
    if (!bus.isConnected()) {
        return devices;
    }
    const QDBusMessage reply = call(bus, service, rootPath, service, QStringLiteral("EnumerateDevices"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return devices;
    }
    QList<QDBusObjectPath> paths;
    reply.arguments().constFirst().value<QDBusArgument>() >> paths;
    // One more blocking call per device, each with its own time limit: three devices make four
    // calls in all. A device whose GetAll fails stays in the list with an empty map.
    for (const QDBusObjectPath& path : paths) {
        devices.append({path.path(), properties(bus, service, path.path(), QStringLiteral("org.freedesktop.UPower.Device"))});
    }
    return devices;
}

std::optional<bool> onBattery(const QDBusConnection& bus) {
    const QDBusMessage reply = call(bus, service, rootPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {service, QStringLiteral("OnBattery")});
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // Get wraps the value in a D-Bus variant, hence the two unpacking steps. The type check
        // keeps a value of another type from being converted to a bool.
        const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
        if (value.metaType().id() == QMetaType::Bool) {
            return value.toBool();
        }
    }
    return std::nullopt;
}

}  // namespace orbly::UPowerDevices
