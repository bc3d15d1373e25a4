/*
 * Asks the bus daemon and not the registry, so the question starts nothing, and a yes does not
 * prove that the registry answers.
 */
#include "platform/calendar/eds_source_registry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace orbly::platform::eds {

bool sourceRegistryReachable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    const QString name = QString::fromLatin1(kSourceRegistryName);
    if (bus.interface()->isServiceRegistered(name).value()) {
        return true;
    }
    return bus.interface()->activatableServiceNames().value().contains(name);
}

}  // namespace orbly::platform::eds
