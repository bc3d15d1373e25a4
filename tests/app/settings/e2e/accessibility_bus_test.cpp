#include "app/settings/permission_center.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "platform/permissions/atspi_accessibility_probe.h"
#include "platform/permissions/fake_permission_probes.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/support/qml_test_helper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Runs on a session bus of its own (dbus-run-session), so switching accessibility on
// never reaches the rest of the suite.
namespace orbly {
namespace {

using platform::AccessibilityBus;

const QString kBus = QStringLiteral("org.a11y.Bus");

// at-spi2-core's launcher on the private session bus, with the switch off and no link
// to the machine's settings or display.
class AccessibilityLauncher {
public:
    AccessibilityLauncher() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.remove(QStringLiteral("DISPLAY"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--a11y=0")});
    }
    ~AccessibilityLauncher() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Whether it took its name on the bus (within 30 s).
    bool ready() {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kBus)) {
                return true;
            }
            QTest::qWait(20);
        }
        return false;
    }

private:
    QTemporaryDir runtime_;
    QProcess process_;
};

std::optional<bool> isEnabled() {
    QDBusMessage get = QDBusMessage::createMethodCall(kBus, QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
}

TEST(AccessibilityBus, AllowSwitchesTheRealBusOnAndTheRowTurnsGranted) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    const testing::PrivateXServer* display = testing::PrivateXServer::shared();
    ASSERT_NE(display, nullptr);
    platform::AtspiAccessibilityProbe probe(QDBusConnection::sessionBus(), display->display());
    EXPECT_TRUE(probe.offersXTest());
    // Before the launcher runs nothing answers, and reading starts nothing.
    EXPECT_EQ(probe.bus(), AccessibilityBus::off);
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kBus));

    AccessibilityLauncher launcher;
    ASSERT_TRUE(launcher.ready());
    EXPECT_EQ(probe.bus(), AccessibilityBus::disabled);

    platform::PermissionProbes probes;
    probes.accessibility = std::make_unique<platform::AtspiAccessibilityProbe>(QDBusConnection::sessionBus(),
                                                                               display->display());
    probes.fillWithFakes();
    PermissionCenter center(probes);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center.statuses().empty(); }, 30000));
    EXPECT_EQ(center.status(SystemPermission::accessibility), PermissionStatus::notDetermined);

    MemorySettingsStore settings;
    corvana::CorvanaThemeStore store(settings);
    {
        test::QmlFixture fixture;
        corvana::prepareEngine(fixture.engine());
        corvana::CorvanaThemeStore::attach(fixture.engine(), store);
        ASSERT_TRUE(fixture.load(QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/PermissionStatusRow.qml")),
                                 {{QStringLiteral("center"), QVariant::fromValue<QObject*>(&center)},
                                  {QStringLiteral("permission"), QStringLiteral("accessibility")},
                                  {QStringLiteral("width"), 420}}))
            << fixture.errors().toStdString();
        QObject* status = fixture.find(QStringLiteral("permissionStatus"));
        QQuickItem* button = fixture.findItem(QStringLiteral("permissionButton"));
        EXPECT_EQ(status->property("text").toString(), QStringLiteral("Not asked yet"));
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(button->property("text").toString(), QStringLiteral("Allow…"));

        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return center.status(SystemPermission::accessibility) == PermissionStatus::granted; }, 30000));
        fixture.settle(20);
        EXPECT_EQ(isEnabled(), true);
        EXPECT_EQ(status->property("text").toString(), QStringLiteral("Granted"));
        EXPECT_FALSE(button->isVisible());
    }

    // A display without XTEST restricts it, whatever the bus says.
    const auto bare = testing::PrivateXServer::start({QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_NE(bare, nullptr);
    platform::PermissionProbes withoutXTest;
    withoutXTest.accessibility =
        std::make_unique<platform::AtspiAccessibilityProbe>(QDBusConnection::sessionBus(), bare->display());
    withoutXTest.fillWithFakes();
    PermissionCenter bareCenter(withoutXTest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bareCenter.statuses().empty(); }, 30000));
    EXPECT_EQ(bareCenter.status(SystemPermission::accessibility), PermissionStatus::restricted);
}

// Takes "org.a11y.Bus" on the session bus and never answers anything sent to it; prints
// "ready" once it holds the name and "GetAddress" for each such call it receives.
class HungAccessibilityBus {
public:
    HungAccessibilityBus() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(R"(
import sys
import dbus, dbus.lowlevel, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
def swallow(connection, message):
    if message.get_type() == dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL and message.get_member() == "GetAddress":
        print("GetAddress", flush=True)
    return dbus.lowlevel.HANDLER_RESULT_HANDLED
bus.add_message_filter(swallow)
bus.request_name("org.a11y.Bus")
print("ready", flush=True)
GLib.MainLoop().run()
)")});
    }
    ~HungAccessibilityBus() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    // Waits (running the event loop) until it has printed the line.
    bool said(const QByteArray& line) {
        return QTest::qWaitFor(
            [&] {
                output_ += process_.readAllStandardOutput();
                return output_.split('\n').contains(line);
            },
            30000);
    }

private:
    QProcess process_;
    QByteArray output_;
};

// A launcher that takes the bus's name and never answers holds each read of the bus until
// the call times out. The centre's creation and refreshes must not wait for it: the first
// window shows and the main thread runs while the read is still pending.
TEST(AccessibilityBus, AHungBusNeverHoldsTheMainThread) {
    const testing::PrivateXServer* display = testing::PrivateXServer::shared();
    ASSERT_NE(display, nullptr);
    HungAccessibilityBus hung;
    ASSERT_TRUE(hung.said("ready"));
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kBus));

    platform::PermissionProbes probes;
    probes.accessibility =
        std::make_unique<platform::AtspiAccessibilityProbe>(QDBusConnection::sessionBus(), display->display());
    probes.fillWithFakes();
    PermissionCenter center(probes);
    // Back from creation with the read not done.
    EXPECT_TRUE(center.statuses().empty());
    // An activation starts another read and returns as well.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(center.statuses().empty());

    // The first window (as the notch's) shows before any read has landed: each waits a
    // second for the bus.
    QQuickWindow first;
    first.resize(200, 32);
    first.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&first, 30000));
    EXPECT_TRUE(center.statuses().empty());
    // The bus did get the call, and never answered it.
    EXPECT_TRUE(hung.said("GetAddress"));

    // The probe gives up on the bus: nobody answers for it, so nothing was asked yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center.statuses().empty(); }, 60000));
    EXPECT_EQ(center.status(SystemPermission::accessibility), PermissionStatus::notDetermined);
}

}  // namespace
}  // namespace orbly
