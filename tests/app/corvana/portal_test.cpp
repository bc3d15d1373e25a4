/*
 * Checks over a real session bus that desktop settings reach an open QML window, and that a
 * missing portal leaves the defaults. A changed value travels from FakePortal as a D-Bus signal to
 * PortalDesktopAppearance, from there to the theme store and on to the bindings in the window. The
 * fake portal must own its service name and hold its first values before the desktop object is
 * created. Both tests are skipped when there is no session bus.
 */
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/qml_test_helper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvana {
namespace {

// The settings portal as xdg-desktop-portal serves it, on its own bus connection.
class FakePortal : public QDBusVirtualObject {
public:
    // A QDBusConnection is a handle, so this copy sends over the same connection on which the test
    // registers the object.
    explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The value is stored before the signal goes out, so a Read that follows the signal already
    // finds it. The newline keeps namespace and key apart in the joined key.
    void set(const QString& nameSpace, const QString& key, const QVariant& value) {
        values_.insert(nameSpace + QLatin1Char('\n') + key, value);
        QDBusMessage signal = QDBusMessage::createSignal(PortalDesktopAppearance::path,
                                                         PortalDesktopAppearance::interface,
                                                         QStringLiteral("SettingChanged"));
        // The signal wraps the value in one variant, whereas the reply to Read wraps it in two.
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    // Read answers a variant holding the variant, as the portal does.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false leaves the message unhandled, and Qt answers it with an error of its
        // own. The argument count is checked here because both arguments are read by index below.
        if (message.interface() != PortalDesktopAppearance::interface ||
            message.member() != QLatin1String("Read") || message.arguments().size() != 2) {
            return false;
        }
        const QString id = message.arguments().at(0).toString() + QLatin1Char('\n') +
                           message.arguments().at(1).toString();
        if (!values_.contains(id)) {
            // An unset value is answered with an error, so the reader can tell it from a value of
            // false; the message still counts as handled.
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found")));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(
            QDBusVariant(QVariant::fromValue(QDBusVariant(values_.value(id)))))));
        return true;
    }

private:
    QDBusConnection bus_;
    QHash<QString, QVariant> values_;
};

TEST(DesktopPortal, ColourSchemeChangeRethemesAnOpenWindow) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus (run through scripts/run-tests)";
    }
    // A second, named connection has its own address on the bus, so the messages really cross it
    // as they would between two processes.
    QDBusConnection serverBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(serverBus.isConnected());
    FakePortal portal(serverBus);
    // The object comes before the service name: once the name is owned, clients may call, and the
    // path must answer by then.
    ASSERT_TRUE(serverBus.registerVirtualObject(PortalDesktopAppearance::path, &portal));
    ASSERT_TRUE(serverBus.registerService(PortalDesktopAppearance::service));
    portal.set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
               false);

    orbly::MemorySettingsStore settings;
    CorvanaThemeStore store(settings);
    PortalDesktopAppearance desktop;
    QSignalSpy ready(&desktop, &PortalDesktopAppearance::ready);
    // Waiting runs the event loop, which FakePortal also needs to answer the first reads, as it
    // lives in the same thread.
    ASSERT_TRUE(ready.wait(5000));
    store.setDesktopAppearance(&desktop);
    store.apply();
    // No color-scheme value yet: light. The animation switch came through.
    EXPECT_FALSE(desktop.prefersDark());
    // The meaning is reversed: enable-animations set to false reads as reduced motion.
    EXPECT_TRUE(desktop.reduceMotion());

    orbly::test::QmlFixture fixture;
    prepareEngine(fixture.engine());
    CorvanaThemeStore::attach(fixture.engine(), store);
    ASSERT_TRUE(fixture.loadData(R"(
import QtQuick
import Corvana.UI
Rectangle {
    width: 40; height: 40
    color: Corvana.colors.background
    property bool isDark: Corvana.dark
    property bool reduceMotion: Corvana.reduceMotion
})")) << fixture.errors().toStdString();
    QObject* view = fixture.root();
    EXPECT_FALSE(view->property("isDark").toBool());
    EXPECT_TRUE(view->property("reduceMotion").toBool());
    EXPECT_EQ(fixture.window()->grabWindow().pixelColor(20, 20),
              platformColor(ThemeColorToken::background, false));

    // The spy exists before the value is sent, so the signal cannot slip past it.
    QSignalSpy changed(&desktop, &DesktopAppearance::changed);
    // Sent as an unsigned number, the type the portal uses for this key. 1 asks for dark; the 2
    // sent further down asks for light.
    portal.set(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(desktop.prefersDark());
    EXPECT_TRUE(view->property("isDark").toBool());
    // The properties have already changed, but the picture needs a new frame before it is grabbed.
    fixture.settle();
    EXPECT_EQ(fixture.window()->grabWindow().pixelColor(20, 20),
              platformColor(ThemeColorToken::background, true));

    // A forced appearance wins over the desktop; back in system mode the desktop rules.
    store.setMode(CorvanaAppearanceMode::light);
    EXPECT_FALSE(view->property("isDark").toBool());
    store.setMode(CorvanaAppearanceMode::system);
    // Nothing new was sent over the bus: the dark value received earlier still holds and applies
    // again at once.
    EXPECT_TRUE(view->property("isDark").toBool());

    portal.set(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2u);
    // The spy already holds the first change, but wait() returns true only for a signal that
    // arrives during the wait.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(view->property("isDark").toBool());

    // The desktop object is declared after the store and so destroyed before it; detaching it
    // keeps the store from pointing at a dead object.
    store.setDesktopAppearance(nullptr);
    // Gives up the service name, so that a later test on the same bus does not find the fake
    // portal.
    serverBus.unregisterService(PortalDesktopAppearance::service);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

TEST(DesktopPortal, MissingPortalReadsAsLight) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus (run through scripts/run-tests)";
    }
    PortalDesktopAppearance desktop;
    QSignalSpy ready(&desktop, &PortalDesktopAppearance::ready);
    // Asks isReady() first, because a signal sent before the wait began would not end it.
    ASSERT_TRUE(desktop.isReady() || ready.wait(10000));
    EXPECT_EQ(desktop.colorScheme(), DesktopAppearance::ColorScheme::noPreference);
    EXPECT_FALSE(desktop.reduceMotion());
    EXPECT_FALSE(desktop.increasedContrast());
}

}  // namespace
}  // namespace corvana
