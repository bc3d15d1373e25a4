// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <libedataserver/libedataserver.h>

#include "platform/calendar/eds_source_registry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace orbly::platform::eds {

namespace {

const char* const kRegistryName = "org.gnome.evolution.dataserver.Sources5";
const char* const kRegistryPath = "/org/gnome/evolution/dataserver/SourceManager";

QString take(GError*& error) {
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
    g_clear_error(&error);
    return text;
}

}  // namespace

ESourceRegistry* connectSourceRegistry(QString& errorText) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GVariant* pong = bus ? g_dbus_connection_call_sync(bus, kRegistryName, kRegistryPath, "org.freedesktop.DBus.Peer",
                                                       "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                       &error)
                         : nullptr;
    if (bus) {
        g_object_unref(bus);
    }
    if (!pong) {
        errorText = take(error);
        return nullptr;
    }
    g_variant_unref(pong);
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
        errorText = take(error);
    }
    return registry;
}

bool sourceRegistryReachable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    const QString name = QString::fromLatin1(kRegistryName);
    if (bus.interface()->isServiceRegistered(name).value()) {
        return true;
    }
    return bus.interface()->activatableServiceNames().value().contains(name);
}

}  // namespace orbly::platform::eds
