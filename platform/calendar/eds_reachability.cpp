/*
 * Pings the source registry over D-Bus without blocking and keeps the latest verdict. check()
 * sends the ping, fromError() sorts a failed reply by its error name, and set() stores the result
 * and emits the signal only if it differs. While a ping is out, the previous verdict stands.
 */
#include "platform/calendar/eds_reachability.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orbly::platform {

namespace {
const QString kRegistryName = QStringLiteral("org.gnome.evolution.dataserver.Sources5");
const QString kRegistryPath = QStringLiteral("/org/gnome/evolution/dataserver/SourceManager");
}  // namespace

QString toString(EdsReach reach) {
    switch (reach) {
    case EdsReach::unknown:
        return QStringLiteral("unknown");
    case EdsReach::answering:
        return QStringLiteral("answering");
    case EdsReach::notRunning:
        return QStringLiteral("notRunning");
    case EdsReach::notInstalled:
        return QStringLiteral("notInstalled");
    }
    return {};
}

DBusEdsReachability::DBusEdsReachability(QDBusConnection bus, QObject* parent)
    : EdsReachability(parent), bus_(std::move(bus)) {}

EdsReach DBusEdsReachability::fromError(const QString& errorName) {
    // Neither owned nor activatable; a start that failed or a registry that hangs is
    // installed but not running.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ? EdsReach::notInstalled
                                                                                   : EdsReach::notRunning;
}

void DBusEdsReachability::check() {
    // One ping at a time: a call made while one is out is dropped, and the pending reply serves
    // both.
    if (asking_) {
        return;
    }
    // Without a bus the verdict is set at once, so `changed` can fire before this call returns.
    if (!bus_.isConnected()) {
        set(EdsReach::notRunning);
        return;
    }
    asking_ = true;
    const QDBusMessage ping = QDBusMessage::createMethodCall(kRegistryName, kRegistryPath,
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    // The watcher is a child of this object, so it cannot outlive it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ping, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        // Cleared before set(), so a slot on `changed` may call check() and really ask again.
        asking_ = false;
        const QDBusPendingReply<> reply = *answered;
        set(reply.isError() ? fromError(reply.error().name()) : EdsReach::answering);
    });
}

void DBusEdsReachability::set(EdsReach reach) {
    if (reach != reach_) {
        reach_ = reach;
        Q_EMIT changed();
    }
}

}  // namespace orbly::platform
