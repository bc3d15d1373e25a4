#include "platform/notifications/dbus_notification_center.h"
#include "tests/platform/notifications/notification_bus.h"
#include "tests/support/category_log.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace orbly::testing {
namespace {

using platform::DBusNotificationCenter;
using platform::NotificationRequest;

struct NotificationDaemon {
    explicit NotificationDaemon(const QString& capabilities = {}) : mock(bus, capabilities) {}
    NotificationBus bus;
    NotificationMock mock;
    QDBusConnection client = bus.connect(QStringLiteral("notifications-client"));

    ~NotificationDaemon() { QDBusConnection::disconnectFromBus(client.name()); }

    std::vector<QVariantList> calls(const QString& method) { return mock.calls(method); }
};

QVariant plain(const QVariant& value) {
    // Arguments inside the recorded call come as variants of D-Bus values.
    if (value.canConvert<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

TEST(DBusNotificationCenter, PostsReplacesAndWithdrawsByIdentifier) {
    NotificationDaemon daemon;
    ASSERT_TRUE(daemon.bus.ok());
    ASSERT_TRUE(daemon.mock.ok());
    DBusNotificationCenter center(daemon.client);

    center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), QStringLiteral("Tea is up.")});
    ASSERT_TRUE(waitUntil([&] { return daemon.calls(QStringLiteral("Notify")).size() == 1; }));
    const QVariantList first = daemon.calls(QStringLiteral("Notify")).front();
    ASSERT_EQ(first.size(), 8);
    EXPECT_EQ(plain(first[0]).toString(), QStringLiteral("Orbly"));
    EXPECT_EQ(plain(first[1]).toUInt(), 0u);
    EXPECT_EQ(plain(first[2]).toString(), QStringLiteral("app.corvana.orbly"));
    EXPECT_EQ(plain(first[3]).toString(), QStringLiteral("Timer finished"));
    EXPECT_EQ(plain(first[4]).toString(), QStringLiteral("Tea is up."));
    EXPECT_TRUE(qdbus_cast<QStringList>(plain(first[5])).isEmpty());
    const QVariantMap hints = qdbus_cast<QVariantMap>(plain(first[6]));
    EXPECT_EQ(plain(hints.value(QStringLiteral("desktop-entry"))).toString(), QStringLiteral("app.corvana.orbly"));
    EXPECT_EQ(plain(hints.value(QStringLiteral("suppress-sound"))).toBool(), true);
    EXPECT_EQ(plain(first[7]).toInt(), -1);

    // The same identifier again replaces the shown one, whether or not the server's answer
    // to the first has come yet; another gets its own.
    center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), QStringLiteral("Tea is up.")});
    center.post({QStringLiteral("B"), QStringLiteral("Break time"), QStringLiteral("Focus 1 done · 5 min break")});
    ASSERT_TRUE(waitUntil([&] { return daemon.calls(QStringLiteral("Notify")).size() == 3; }));
    std::map<QString, std::vector<uint>> replaces;
    for (const QVariantList& call : daemon.calls(QStringLiteral("Notify"))) {
        replaces[plain(call[3]).toString()].push_back(plain(call[1]).toUInt());
    }
    EXPECT_EQ(replaces[QStringLiteral("Timer finished")], (std::vector<uint>{0u, 1u}));
    EXPECT_EQ(replaces[QStringLiteral("Break time")], (std::vector<uint>{0u}));

    center.withdraw(QStringLiteral("unknown"));
    center.withdraw(QStringLiteral("B"));
    ASSERT_TRUE(waitUntil([&] { return daemon.calls(QStringLiteral("CloseNotification")).size() == 1; }));
    EXPECT_EQ(plain(daemon.calls(QStringLiteral("CloseNotification")).front()[0]).toUInt(), 2u);
}

// Reposts made before the server answered the first post (a busy server, or two at once)
// wait for its number: each replaces the one shown, and only the newest waiting is sent.
TEST(DBusNotificationCenter, RepostsBeforeTheAnswerReplaceTheShownOne) {
    NotificationDaemon daemon;
    ASSERT_TRUE(daemon.bus.ok());
    ASSERT_TRUE(daemon.mock.ok());
    DBusNotificationCenter center(daemon.client);

    center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), QStringLiteral("first")});
    center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), QStringLiteral("second")});
    center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), QStringLiteral("third")});
    center.post({QStringLiteral("B"), QStringLiteral("Break time"), QStringLiteral("own")});
    const auto sent = [&] {
        std::vector<std::pair<QString, uint>> bodies;
        for (const QVariantList& call : daemon.calls(QStringLiteral("Notify"))) {
            bodies.emplace_back(plain(call[4]).toString(), plain(call[1]).toUInt());
        }
        return bodies;
    };
    // A repost is sent after the one before it, so "second" would come before "third".
    ASSERT_TRUE(waitUntil([&] {
        const auto bodies = sent();
        return std::ranges::any_of(bodies, [](const auto& body) { return body.first == QStringLiteral("third"); }) &&
               std::ranges::any_of(bodies, [](const auto& body) { return body.first == QStringLiteral("own"); });
    }));
    std::map<QString, uint> replaces;
    for (const auto& [body, id] : sent()) {
        replaces[body] = id;
    }
    const std::map<QString, uint> expected{
        {QStringLiteral("first"), 0u}, {QStringLiteral("third"), 1u}, {QStringLiteral("own"), 0u}};
    EXPECT_EQ(replaces, expected);
}

// A body is outside text (a timer's label): a server that reads markup in bodies gets
// it escaped, so it shows the characters as typed; one that does not gets it as it is.
TEST(DBusNotificationCenter, TheBodyIsEscapedOnlyForAServerThatReadsMarkup) {
    const QString label = QStringLiteral("<b>BOLD</b> & <u>under is up.");
    const struct {
        QString capabilities;
        QString body;
    } cases[] = {
        {QStringLiteral("body body-markup"), QStringLiteral("&lt;b&gt;BOLD&lt;/b&gt; &amp; &lt;u&gt;under is up.")},
        {QStringLiteral("body"), label},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.toStdString());
        NotificationDaemon daemon(c.capabilities);
        ASSERT_TRUE(daemon.mock.ok());
        DBusNotificationCenter center(daemon.client);
        center.post({QStringLiteral("A"), QStringLiteral("<i>Timer</i> finished"), label});
        ASSERT_TRUE(waitUntil([&] { return daemon.calls(QStringLiteral("Notify")).size() == 1; }));
        const QVariantList call = daemon.calls(QStringLiteral("Notify")).front();
        EXPECT_EQ(plain(call[4]).toString().toStdString(), c.body.toStdString());
        // The summary is never markup.
        EXPECT_EQ(plain(call[3]).toString().toStdString(), "<i>Timer</i> finished");
    }
}

TEST(DBusNotificationCenter, WithdrawBeforeTheServerAnsweredStillCloses) {
    NotificationDaemon daemon;
    ASSERT_TRUE(daemon.mock.ok());
    DBusNotificationCenter center(daemon.client);
    center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), QStringLiteral("1 min is up.")});
    center.withdraw(QStringLiteral("A"));
    ASSERT_TRUE(waitUntil([&] { return daemon.calls(QStringLiteral("CloseNotification")).size() == 1; }));
}

TEST(DBusNotificationCenter, WithoutAServerNothingIsShownAndNothingFails) {
    NotificationBus bus;
    ASSERT_TRUE(bus.ok());
    QDBusConnection client = bus.connect(QStringLiteral("notifications-lonely"));
    CategoryLog log("app.corvana.orbly.platform.notifications");
    {
        DBusNotificationCenter center(client);
        center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), QStringLiteral("1 min is up.")});
        // The bus refuses the capabilities and then the post: the center says so and shows nothing.
        ASSERT_TRUE(waitUntil([&log] { return !log.lines.isEmpty(); }));
        EXPECT_TRUE(log.lines.front().startsWith(QStringLiteral("notification not shown:")))
            << log.lines.front().toStdString();
        // Nothing was shown, so there is nothing to close.
        center.withdraw(QStringLiteral("A"));
    }
    QDBusConnection::disconnectFromBus(client.name());
}

}  // namespace
}  // namespace orbly::testing
