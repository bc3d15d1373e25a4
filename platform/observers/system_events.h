#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace orbly::platform {

// Sleep and wake of the machine, the screens and the login session. Each signal comes
// once per change of the state it reports; signals come on the main thread.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Whether the session's screen is locked, as last reported; false until the first
    // report and while nothing reports it.
    virtual bool isScreenLocked() const = 0;

Q_SIGNALS:
    void willSleep();
    void didWake();
    // The screens blanked (the screen saver came on) and came back.
    void screensDidSleep();
    void screensDidWake();
    // The user's session stopped being the one in front (another user's took over) and
    // came back.
    void sessionDidResignActive();
    void sessionDidBecomeActive();
    void screenLocked();
    void screenUnlocked();
};

// For tests: the signals are sent by hand.
class FakeSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    using SystemEvents::SystemEvents;
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    bool isScreenLocked() const override { return locked_; }

    // Sets the lock and sends screenLocked or screenUnlocked when it changes.
    void setScreenLocked(bool locked) {
        if (locked == locked_) {
            return;
        }
        locked_ = locked;
        if (locked) {
            Q_EMIT screenLocked();
        } else {
            Q_EMIT screenUnlocked();
        }
    }

private:
    bool running_ = false;
    bool locked_ = false;
};

// logind on the system bus: the manager's PrepareForSleep(true/false) for sleep and wake,
// the session's Active and LockedHint properties for the session and the lock; the
// screen saver's ActiveChanged on the session bus (org.freedesktop.ScreenSaver, and
// org.gnome.ScreenSaver where GNOME runs it) for the screens. The session is the one
// logind reports for this process, else $XDG_SESSION_ID's; without one only sleep, wake
// and the screen saver are followed. A missing service is no error: its events never
// come.
class LogindSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    explicit LogindSystemEvents(QDBusConnection systemBus = QDBusConnection::systemBus(),
                                QDBusConnection sessionBus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~LogindSystemEvents() override;

    void start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    // The session's LockedHint.
    bool isScreenLocked() const override { return locked_; }

    // The logind session followed, once found; empty before.
    const QString& sessionPath() const { return sessionPath_; }

private Q_SLOTS:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    void findSession();
    void followSession(const QString& path);
    void readSession();
    void applySession(const QVariantMap& properties);

    QDBusConnection system_;
    QDBusConnection session_;
    bool running_ = false;
    // Bumped by stop, so that answers to an earlier start are dropped.
    int generation_ = 0;
    QString sessionPath_;
    bool asleep_ = false;
    bool screensAsleep_ = false;
    bool sessionActive_ = true;
    bool locked_ = false;
};

}  // namespace orbly::platform
