/*
 * Shows, replaces and closes desktop notifications through asynchronous D-Bus calls, tracked by
 * the caller's identifier. A post first asks for the server's capabilities, then sends Notify; the
 * answer brings the number kept in shown_, which a later post replaces and a withdraw closes. An
 * identifier has at most one Notify in flight, and the newest post that meets it waits in
 * deferred_. pending_ counts posts not yet settled, so that a withdraw in that time can leave a
 * mark in closeOnReply_ for the answer to act on.
 */
#include "platform/notifications/dbus_notification_center.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

namespace orbly::platform {

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "app.corvana.orbly.platform.notifications")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

DBusNotificationCenter::DBusNotificationCenter(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // SLOT() is matched by text at run time: the slot's name and its two uint parameters must stay
    // as written here, or closed notifications remain in shown_.
    bus_.connect(kService, kNotificationsPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

// A server that lists body-markup reads the body as markup: escaped, outside text shows
// as typed instead of being dropped as tags or failing to parse.
QString DBusNotificationCenter::escapeMarkup(const QString& body) {
    // One pass over the input, so the ampersand that starts a new entity is not escaped again.
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == QLatin1Char('&')) {
            escaped += QLatin1String("&amp;");
        } else if (c == QLatin1Char('<')) {
            escaped += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            escaped += QLatin1String("&gt;");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void DBusNotificationCenter::post(const NotificationRequest& request) {
    // A new post cancels an earlier withdraw still waiting for an answer; otherwise the reply
    // handler would close what was just posted.
    closeOnReply_.remove(request.identifier);
    ++pending_[request.identifier];
    // The capabilities are asked at every post: the server on the bus may have changed
    // since the last one.
    auto* capabilities = new QDBusPendingCallWatcher(
        bus_.asyncCall(QDBusMessage::createMethodCall(kService, kNotificationsPath, kInterface,
                                                      QStringLiteral("GetCapabilities"))),
        this);
    connect(capabilities, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QStringList> reply = *done;
        // A failed query counts as no markup: the body goes out as it is and Notify is still
        // tried.
        const bool markup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
        notify(request, markup ? escapeMarkup(request.body) : request.body);
    });
}

void DBusNotificationCenter::notify(const NotificationRequest& request, const QString& body) {
    const QString identifier = request.identifier;
    // A repost replaces by the number the server gave the one before it: sent before that
    // number came, it would show a second notification beside the first.
    if (notifying_.contains(identifier)) {
        if (deferred_.contains(identifier)) {
            // Overtaken by a newer repost: never sent.
            settle(identifier);
        }
        deferred_.insert(identifier, {request, body});
        return;
    }
    notifying_.insert(identifier);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kNotificationsPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("app.corvana.orbly")},
                            {QStringLiteral("suppress-sound"), true}};
    const uint replaces = shown_.value(identifier, 0);
    call << QStringLiteral("Orbly") << replaces << QStringLiteral("app.corvana.orbly") << request.title << body
         << QStringList() << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        notifying_.remove(identifier);
        settle(identifier);
        const QDBusPendingReply<uint> reply = *done;
        if (reply.isError()) {
            qCInfo(lcNotifications) << "notification not shown:" << reply.error().message();
        } else if (closeOnReply_.contains(identifier)) {
            // The mark outlives this answer while other posts are unsettled. With two still
            // counted after the withdraw, the first answer lowers the count to 1 and keeps the
            // mark, the second reaches 0 and drops it; both notifications are closed.
            if (!pending_.contains(identifier)) {
                closeOnReply_.remove(identifier);
            }
            bus_.asyncCall(QDBusMessage::createMethodCall(kService, kNotificationsPath, kInterface, QStringLiteral("CloseNotification"))
                           << reply.value());
        } else {
            shown_.insert(identifier, reply.value());
        }
        // Runs last: notifying_ no longer holds the identifier, so the waiting repost is sent and
        // not deferred again, and shown_ already has the number to replace.
        notifyDeferred(identifier);
    });
}

void DBusNotificationCenter::settle(const QString& identifier) {
    // The entry must go at zero, since the callers test pending_ with contains() and not by its
    // count.
    if (--pending_[identifier] <= 0) {
        pending_.remove(identifier);
    }
}

void DBusNotificationCenter::notifyDeferred(const QString& identifier) {
    const auto found = deferred_.find(identifier);
    if (found == deferred_.end()) {
        return;
    }
    const auto [request, body] = found.value();
    deferred_.erase(found);
    notify(request, body);
}

void DBusNotificationCenter::withdraw(const QString& identifier) {
    // A deferred post was never sent, so no answer will settle it; it is counted off before
    // pending_ is tested below.
    if (deferred_.remove(identifier) > 0) {
        settle(identifier);
    }
    if (pending_.contains(identifier)) {
        closeOnReply_.insert(identifier);
    }
    const auto found = shown_.constFind(identifier);
    if (found == shown_.constEnd()) {
        return;
    }
    const uint id = found.value();
    shown_.erase(found);
    bus_.asyncCall(QDBusMessage::createMethodCall(kService, kNotificationsPath, kInterface, QStringLiteral("CloseNotification"))
                   << id);
}

// A number not in shown_ is ignored: withdraw may have erased it already. Forgetting a closed one
// makes the next post send 0 and show anew.
void DBusNotificationCenter::notificationClosed(uint id, uint) {
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it.value() == id) {
            shown_.erase(it);
            return;
        }
    }
}

}  // namespace orbly::platform
