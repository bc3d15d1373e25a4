#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The replies of a D-Bus object manager (GetManagedObjects, InterfacesAdded), as the drive and
// Bluetooth monitors read them.
namespace orbly::DBusObjectManager {

// One object: interface name → its properties.
using Interfaces = QMap<QString, QVariantMap>;
// Object path → its interfaces.
using ManagedObjects = QMap<QString, Interfaces>;

Interfaces interfacesOf(const QDBusArgument& argument);

// The objects of a GetManagedObjects reply; none for an error or an empty reply.
ManagedObjects managedObjects(const QDBusMessage& reply);

}  // namespace orbly::DBusObjectManager
