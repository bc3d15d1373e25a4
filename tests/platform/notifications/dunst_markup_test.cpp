#include "platform/notifications/dbus_notification_center.h"
#include "tests/platform/notifications/notification_bus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

using platform::DBusNotificationCenter;

// Debian's dunst with markup on, on a bus of the test's own and the test's X server. It
// shows the body alone, so what it lays out is the body as it took it.
class Dunst {
public:
    explicit Dunst(const NotificationBus& bus) : bus_(bus) {
        const QString config = dir_.filePath(QStringLiteral("dunstrc"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write("[global]\n    markup = full\n    format = \"%b\"\n");
        file.close();
        process_.setProcessEnvironment(environment());
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config});
        QDBusConnection client = bus.connect(QStringLiteral("dunst-probe"));
        ready_ = process_.waitForStarted(10000) && waitUntil([&] {
                     QDBusMessage ping = QDBusMessage::createMethodCall(
                         NotificationMock::kService, NotificationMock::kPath, NotificationMock::kService,
                         QStringLiteral("GetServerInformation"));
                     return client.call(ping, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
                 });
        QDBusConnection::disconnectFromBus(client.name());
    }
    ~Dunst() {
        process_.terminate();
        process_.waitForFinished(10000);
    }
    bool ok() const { return ready_; }

    // dunstctl: once a notification shows, closes what is shown and reads the history: the
    // texts dunst laid out, the latest first.
    QStringList shownMessages() {
        // A count, not just an answer other than "0": dunstctl prints nothing when dunst
        // did not answer in time.
        if (!waitUntil([&] {
                bool number = false;
                const int shown = run({QStringLiteral("count"), QStringLiteral("displayed")}).trimmed().toInt(&number);
                return number && shown > 0;
            })) {
            return {};
        }
        run({QStringLiteral("close-all")});
        QStringList messages;
        (void)waitUntil([&] {
            const QJsonObject history = QJsonDocument::fromJson(run({QStringLiteral("history")})).object();
            messages.clear();
            for (const QJsonValue& entry : history.value(QStringLiteral("data")).toArray().at(0).toArray()) {
                messages.append(
                    entry.toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("data")).toString());
            }
            return !messages.isEmpty();
        });
        return messages;
    }
    QString log() { return QString::fromUtf8(process_.readAllStandardError() + process_.readAllStandardOutput()); }

private:
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        return env;
    }
    QByteArray run(const QStringList& arguments) {
        QProcess ctl;
        ctl.setProcessEnvironment(environment());
        ctl.start(QStringLiteral("dunstctl"), arguments);
        ctl.waitForFinished(10000);
        return ctl.readAllStandardOutput();
    }

    const NotificationBus& bus_;
    QTemporaryDir dir_;
    QProcess process_;
    bool ready_ = false;
};

// Pango's reading of a markup text without tags: its entities resolved.
QString unescaped(QString markup) {
    return markup.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

TEST(DunstNotifications, ALabelWithTagsAndAnAmpersandShowsAsTyped) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "dunst needs the test runner's X server";
    NotificationBus bus;
    ASSERT_TRUE(bus.ok());
    Dunst dunst(bus);
    ASSERT_TRUE(dunst.ok()) << dunst.log().toStdString();
    QDBusConnection client = bus.connect(QStringLiteral("dunst-client"));
    {
        DBusNotificationCenter center(client);
        const QString body = QStringLiteral("<b>BOLD</b> & <u>under is up.");
        center.post({QStringLiteral("A"), QStringLiteral("Timer finished"), body});
        const QStringList shown = dunst.shownMessages();
        ASSERT_EQ(shown.size(), 1) << dunst.log().toStdString();
        // No tag reaches the layout: every character is text, and reads as the label.
        EXPECT_FALSE(shown[0].contains(QLatin1Char('<'))) << shown[0].toStdString();
        EXPECT_EQ(unescaped(shown[0]).toStdString(), body.toStdString());
        EXPECT_FALSE(dunst.log().contains(QStringLiteral("Unable to parse markup"))) << dunst.log().toStdString();
    }
    QDBusConnection::disconnectFromBus(client.name());
}

}  // namespace
}  // namespace orbly::testing
