#pragma once

#include "platform/notifications/notification_center.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

#include <utility>

namespace orbly::platform {

// org.freedesktop.Notifications on the session bus. The server names each notification
// by a number; the identifier → number map lets a repost replace and a withdraw close the
// right one. Calls never block: with no server on the bus they fail and nothing shows.
// The body is escaped for a server that lists body-markup among its capabilities.
class DBusNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    explicit DBusNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void post(const NotificationRequest& request) override;
    void withdraw(const QString& identifier) override;

    // `&`, `<` and `>` as entities: the body for a server that reads markup.
    static QString escapeMarkup(const QString& body);

private Q_SLOTS:
    void notificationClosed(uint id, uint reason);

private:
    void notify(const NotificationRequest& request, const QString& body);
    // One answer fewer outstanding for the identifier.
    void settle(const QString& identifier);
    // The repost that waited for the server's answer to the one before it.
    void notifyDeferred(const QString& identifier);

    QDBusConnection bus_;
    QHash<QString, uint> shown_;
    // Withdrawn while the server had not yet answered the post.
    QSet<QString> closeOnReply_;
    // Answers still outstanding per identifier (a repost may overtake the first).
    QHash<QString, int> pending_;
    // A Notify sent whose answer has not come yet, and the newest repost waiting for it.
    QSet<QString> notifying_;
    QHash<QString, std::pair<NotificationRequest, QString>> deferred_;
};

}  // namespace orbly::platform
