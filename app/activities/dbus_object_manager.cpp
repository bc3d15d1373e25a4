/*
 * Unpacks the nested maps of an object manager's reply by moving one D-Bus read cursor through
 * them: managedObjects opens each object's entry and passes the cursor on to interfacesOf.
 */
#include "app/activities/dbus_object_manager.h"

#include <QDBusObjectPath>

namespace orbly::DBusObjectManager {

Interfaces interfacesOf(const QDBusArgument& argument) {
    Interfaces interfaces;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString name;
        QVariantMap properties;
        argument.beginMapEntry();
        argument >> name >> properties;
        argument.endMapEntry();
        interfaces.insert(name, properties);
    }
    argument.endMap();
    return interfaces;
}

ManagedObjects managedObjects(const QDBusMessage& reply) {
    ManagedObjects objects;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return objects;
    }
    // Const matters: the const overloads of beginMapEntry and endMap read, the others write.
    const QDBusArgument map = reply.arguments().constFirst().value<QDBusArgument>();
    map.beginMap();
    while (!map.atEnd()) {
        QDBusObjectPath path;
        map.beginMapEntry();
        map >> path;
        // interfacesOf must consume the whole inner map before the entry can be closed.
        objects.insert(path.path(), interfacesOf(map));
        map.endMapEntry();
    }
    map.endMap();
    return objects;
}

}  // namespace orbly::DBusObjectManager
