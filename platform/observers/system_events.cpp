/*
 * Turns D-Bus messages from logind and the screen savers into signals about sleep, screens,
 * session and lock. start subscribes to the fixed sources at once, but the session's object path
 * has to be asked for first: findSession leads to followSession, which subscribes and calls
 * readSession for the current values. Those values and later property changes both end in
 * applySession. The handlers compare with the last known state and signal only a difference, so
 * repeated reports are harmless.
 */
#include "platform/observers/system_events.h"

#include "kit/foundation/log_categories.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

#include <unistd.h>

namespace orbly::platform {

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The service name serves as the interface name as well when subscribing.
struct ScreenSaver {
    const char* service;
    const char* path;
};
constexpr ScreenSaver kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

}  // namespace

LogindSystemEvents::LogindSystemEvents(QDBusConnection systemBus, QDBusConnection sessionBus, QObject* parent)
    : SystemEvents(parent), system_(std::move(systemBus)), session_(std::move(sessionBus)) {}

LogindSystemEvents::~LogindSystemEvents() {
    stop();
}

void LogindSystemEvents::start() {
    if (running_) {
        return;
    }
    running_ = true;
    if (system_.isConnected()) {
        // Qt D-Bus finds the receiving slot by its text signature at run time, so this text and
        // the one in stop must change together with the slot's declaration.
        system_.connect(kLogind, kLogindPath, kManager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
        findSession();
    }
    if (session_.isConnected()) {
        for (const ScreenSaver& saver : kScreenSavers) {
            session_.connect(QString::fromLatin1(saver.service), QString::fromLatin1(saver.path),
                             QString::fromLatin1(saver.service), QStringLiteral("ActiveChanged"), this,
                             SLOT(screenSaverActiveChanged(bool)));
        }
    }
}

void LogindSystemEvents::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    // Replies still on their way carry the old number and are dropped. Without this, a quick stop
    // and start could let an answer to the first start subscribe to the session a second time.
    ++generation_;
    if (system_.isConnected()) {
        system_.disconnect(kLogind, kLogindPath, kManager, QStringLiteral("PrepareForSleep"), this,
                           SLOT(prepareForSleep(bool)));
        // An empty path means that no session was ever followed since start, so there is nothing
        // to disconnect.
        if (!sessionPath_.isEmpty()) {
            system_.disconnect(kLogind, sessionPath_, kProperties, QStringLiteral("PropertiesChanged"), this,
                               SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        }
    }
    if (session_.isConnected()) {
        for (const ScreenSaver& saver : kScreenSavers) {
            session_.disconnect(QString::fromLatin1(saver.service), QString::fromLatin1(saver.path),
                                QString::fromLatin1(saver.service), QStringLiteral("ActiveChanged"), this,
                                SLOT(screenSaverActiveChanged(bool)));
        }
    }
    // Cleared last, since the disconnect above needs the path.
    sessionPath_.clear();
}

void LogindSystemEvents::findSession() {
    // Sends one request to the manager that answers with a session path. A valid reply leads to
    // followSession, an error to orElse, and a reply from before a stop to neither.
    const auto ask = [this](const QString& method, const QVariant& argument, auto orElse) {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kManager, method);
        call << argument;
        auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
        const int generation = generation_;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, generation, orElse](QDBusPendingCallWatcher*) {
                    watcher->deleteLater();
                    if (generation != generation_) {
                        return;
                    }
                    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                    if (reply.isValid()) {
                        followSession(reply.value().path());
                    } else {
                        orElse();
                    }
                });
    };
    const QString sessionID = QString::fromLocal8Bit(qgetenv("XDG_SESSION_ID"));
    // The process number is sent as an unsigned 32-bit value because D-Bus calls are matched by
    // type and logind expects that one. The fallback holds its own copy of ask, as it runs after
    // findSession has returned.
    ask(QStringLiteral("GetSessionByPID"), QVariant::fromValue(quint32(::getpid())), [this, sessionID, ask] {
        if (sessionID.isEmpty()) {
            qCDebug(lcNotch) << "no login session to follow";
            return;
        }
        ask(QStringLiteral("GetSession"), QVariant(sessionID),
            [] { qCDebug(lcNotch) << "no login session to follow"; });
    });
}

void LogindSystemEvents::followSession(const QString& path) {
    sessionPath_ = path;
    // Subscribes before reading, so that a change between the two steps is not lost. If both
    // report the same value, applySession ignores the second.
    system_.connect(kLogind, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    readSession();
}

void LogindSystemEvents::readSession() {
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, sessionPath_, kProperties, QStringLiteral("GetAll"));
    call << kSession;
    auto* watcher = new QDBusPendingCallWatcher(system_.asyncCall(call), this);
    const int generation = generation_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation](QDBusPendingCallWatcher*) {
        watcher->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        // A failed read leaves the known state as it was; later property changes are still
        // applied.
        if (generation == generation_ && reply.isValid()) {
            applySession(reply.value());
        }
    });
}

// logind sends true before the machine sleeps and false after it has woken.
void LogindSystemEvents::prepareForSleep(bool start) {
    if (start == asleep_) {
        return;
    }
    asleep_ = start;
    if (start) {
        Q_EMIT willSleep();
    } else {
        Q_EMIT didWake();
    }
}

void LogindSystemEvents::screenSaverActiveChanged(bool active) {
    // Both screen saver services feed this one flag, so when each of them reports the same
    // blanking, the second report sends nothing.
    if (active == screensAsleep_) {
        return;
    }
    screensAsleep_ = active;
    if (active) {
        Q_EMIT screensDidSleep();
    } else {
        Q_EMIT screensDidWake();
    }
}

void LogindSystemEvents::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList& invalidated) {
    // The properties signal is shared by all interfaces of the object, so those of other
    // interfaces are left out here.
    if (interface != kSession) {
        return;
    }
    applySession(changed);
    // A property can be announced as changed by name alone, without its new value; the values are
    // then fetched again.
    if (invalidated.contains(QStringLiteral("Active")) || invalidated.contains(QStringLiteral("LockedHint"))) {
        readSession();
    }
}

// Takes a full set of properties as well as a partial one: a missing key leaves its state
// untouched. The session is assumed active and unlocked at first, so a first reading that says
// just that sends no signal, while one with Active false sends sessionDidResignActive.
void LogindSystemEvents::applySession(const QVariantMap& properties) {
    if (const auto it = properties.find(QStringLiteral("Active")); it != properties.end()) {
        const bool active = it->toBool();
        if (active != sessionActive_) {
            sessionActive_ = active;
            if (active) {
                Q_EMIT sessionDidBecomeActive();
            } else {
                Q_EMIT sessionDidResignActive();
            }
        }
    }
    if (const auto it = properties.find(QStringLiteral("LockedHint")); it != properties.end()) {
        const bool locked = it->toBool();
        if (locked != locked_) {
            // Stored before the signal goes out, so a receiver that asks isScreenLocked gets the
            // new answer.
            locked_ = locked;
            if (locked) {
                Q_EMIT screenLocked();
            } else {
                Q_EMIT screenUnlocked();
            }
        }
    }
}

}  // namespace orbly::platform
