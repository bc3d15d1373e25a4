#pragma once

#include "tests/platform/input/x11_wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

// A message bus whose configuration names only a service folder of the test's own: no
// notification server installed on the machine (dunst, a desktop's daemon) is started by
// activation before the test's own server takes the name.
namespace orbly::testing {

class NotificationBus {
public:
    NotificationBus() {
        QDir(dir_.path()).mkpath(QStringLiteral("services"));
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><servicedir>%1/services</servicedir>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir_.path())
                       .toUtf8());
        file.close();
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(10000) && waitUntil([this] { return daemon_.canReadLine(); })) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~NotificationBus() {
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    NotificationBus(const NotificationBus&) = delete;
    NotificationBus& operator=(const NotificationBus&) = delete;

    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(address_, name + QLatin1Char('@') + address_);
    }
    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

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
