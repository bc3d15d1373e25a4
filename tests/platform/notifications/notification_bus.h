#pragma once

#include "tests/support/private_bus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace orbly::testing {

// The tests' own bus: it starts only the services the tests allow, so an installed
// notification server never takes the name before the test's own.
using NotificationBus = PrivateBus;

// python3-dbusmock's notification-daemon template on such a bus, with the capabilities
// it lists (its own defaults, body-markup among them, when none are given).
class NotificationMock {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    NotificationMock(const NotificationBus& bus, const QString& capabilities = {})
        : bus_(bus.connect(QStringLiteral("notification-mock-client"))) {
        QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                              QStringLiteral("-t"), QStringLiteral("notification_daemon")};
        if (!capabilities.isEmpty()) {
            arguments << QStringLiteral("-p") << QStringLiteral("{\"capabilities\": \"%1\"}").arg(capabilities);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), arguments);
        ready_ = process_.waitForStarted(10000) && waitUntil([&] {
                     QDBusMessage ping = QDBusMessage::createMethodCall(
                         kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls"));
                     return bus_.call(ping, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
                 });
    }
    ~NotificationMock() {
        process_.terminate();
        process_.waitForFinished(10000);
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    NotificationMock(const NotificationMock&) = delete;
    NotificationMock& operator=(const NotificationMock&) = delete;
    bool ok() const { return ready_; }

    // The arguments of each recorded call of a method, in order.
    std::vector<QVariantList> calls(const QString& method) {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                              QStringLiteral("GetMethodCalls"));
        message << method;
        const QDBusMessage reply = bus_.call(message, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        std::vector<QVariantList> calls;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return calls;
        }
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            list.beginStructure();
            quint64 time = 0;
            QVariantList arguments;
            list >> time >> arguments;
            list.endStructure();
            calls.push_back(arguments);
        }
        list.endArray();
        return calls;
    }

private:
    QProcess process_;
    QDBusConnection bus_;
    bool ready_ = false;
};

}  // namespace orbly::testing
