#pragma once

#include "tests/platform/input/x11_wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// The tests' bus configuration (tests/support/dbus/session.conf), from the build.
#ifndef ORBLY_TEST_BUS_CONFIG
#error "the test program needs orbly_test_bus_config(<target>) (tests/CMakeLists.txt)"
#endif

// A message bus of the test's own, and python3-dbusmock services on it standing in for
// the system services (UPower, BlueZ, custom mocks). Nothing needs a real device. The bus
// starts on demand only the services the tests allow, never one installed on the machine
// (a notification daemon would take the name of a test's own server).
namespace orbly::testing {

class PrivateBus {
public:
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=" ORBLY_TEST_BUS_CONFIG), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(10000) && waitUntil([this] { return daemon_.canReadLine(); })) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    // Names are per bus: a connection name is reused process-wide while it stays open.
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(address_, name + QLatin1Char('@') + address_);
    }
    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// One `python3 -m dbusmock --system` process on the bus (the bus stands in for the system
// bus), with its template or a script of the test's own as the arguments.
class DBusMock {
public:
    DBusMock(const PrivateBus& bus, const QStringList& arguments, const QString& service, const QString& path)
        : bus_(bus.connect(QStringLiteral("mock-client-") + service)), service_(service) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system")} + arguments);
        ready_ = process_.waitForStarted(10000) && waitUntil([&] {
                     QDBusMessage ping = QDBusMessage::createMethodCall(
                         service_, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
                     return bus_.call(ping, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
                 });
    }
    ~DBusMock() {
        process_.terminate();
        process_.waitForFinished(10000);
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    DBusMock(const DBusMock&) = delete;
    DBusMock& operator=(const DBusMock&) = delete;
    bool ok() const { return ready_; }

    // A method of the mock's own interface (org.freedesktop.DBus.Mock) on an object; the
    // reply, or an error message.
    QDBusMessage mock(const QString& path, const QString& method, const QVariantList& arguments = {}) {
        return call(path, QStringLiteral("org.freedesktop.DBus.Mock"), method, arguments);
    }
    // The arguments of each call of a method the mock recorded on an object, in order (an
    // empty list, and a test failure, when the mock did not answer).
    std::vector<QVariantList> methodCalls(const QString& path, const QString& method) {
        const QDBusMessage reply = mock(path, QStringLiteral("GetMethodCalls"), {method});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        std::vector<QVariantList> calls;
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
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service_, path, interface, method);
        message.setArguments(arguments);
        return bus_.call(message, QDBus::Block, 10000);
    }

private:
    QProcess process_;
    QDBusConnection bus_;
    QString service_;
    bool ready_ = false;
};

}  // namespace orbly::testing
