/*
 * Checks that the tray counts as available only while a StatusNotifierWatcher on the bus has a
 * host registered with it. A small watcher and the tray host under test sit on separate
 * connections to one private bus, and the test moves the watcher through arriving, gaining a host,
 * leaving and returning. Availability follows through messages, so the steps wait for it.
 */
#include "platform/panel/tray_host.h"
#include "tests/platform/input/x11_wait.h"
#include "tests/support/private_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using testing::waitUntil;

using testing::PrivateBus;

// The desktop's StatusNotifierWatcher, answering whether a host has registered with it.
class Watcher : public QDBusVirtualObject {
public:
    explicit Watcher(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // The arguments of Get are the interface and then the property, so index 1 is the
        // property's name. The reply is wrapped in a QDBusVariant because Get is declared to
        // return a variant.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() == QLatin1String("IsStatusNotifierHostRegistered")) {
            ++asked;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(hostRegistered))));
            return true;
        }
        // False tells Qt that the message was not handled here.
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

    bool start() {
        // The object comes before the service name, so whoever reacts to the name appearing
        // already finds something to answer its question.
        return bus_.registerVirtualObject(DesktopTrayHost::watcherPath, this, QDBusConnection::SingleNode) &&
               bus_.registerService(DesktopTrayHost::watcherService);
    }
    void stop() {
        bus_.unregisterService(DesktopTrayHost::watcherService);
        bus_.unregisterObject(DesktopTrayHost::watcherPath);
    }
    void hostRegisters() {
        // Set before the signal goes out, so a host that asks again on hearing it is told true.
        hostRegistered = true;
        bus_.send(QDBusMessage::createSignal(DesktopTrayHost::watcherPath, QStringLiteral("org.kde.StatusNotifierWatcher"),
                                             QStringLiteral("StatusNotifierHostRegistered")));
    }

    // stop() leaves this as it is: a watcher started again answers true at once, without a new
    // signal.
    bool hostRegistered = false;
    int asked = 0;

private:
    QDBusConnection bus_;
};

TEST(DesktopTrayHost, ATrayHostThatStartsLaterIsSeen) {
    PrivateBus bus;
    if (!bus.ok()) {
        GTEST_SKIP() << "no dbus-daemon";
    }
    DesktopTrayHost host(bus.connect(QStringLiteral("app")));
    QSignalSpy changes(&host, &TrayHost::availableChanged);
    host.start();
    EXPECT_FALSE(host.isAvailable());

    // A watcher without a host is no tray yet.
    Watcher watcher(bus.connect(QStringLiteral("desktop")));
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(waitUntil([&] { return watcher.asked > 0; }));
    // The question has been answered by now, but the reply may still be waiting to be delivered to
    // the host.
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.isAvailable());

    // The panel's tray registers with it.
    watcher.hostRegisters();
    ASSERT_TRUE(waitUntil([&] { return host.isAvailable(); }));

    // The watcher quits, and comes back with its host (a restarted panel).
    watcher.stop();
    ASSERT_TRUE(waitUntil([&] { return !host.isAvailable(); }));
    ASSERT_TRUE(watcher.start());
    ASSERT_TRUE(waitUntil([&] { return host.isAvailable(); }));
    // Available, gone, available again: three changes. The first watcher, still without a host,
    // added none.
    EXPECT_EQ(changes.count(), 3);
}

}  // namespace
}  // namespace orbly::platform
