#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

class QDBusServiceWatcher;

namespace orbly::platform {

class X11SelectionOwner;

// Whether the desktop shows tray items now, and when that changes: tray hosts often
// start after the apps of a login session. Signals come on the main thread.
class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual bool isAvailable() const = 0;

Q_SIGNALS:
    void availableChanged(bool available);
};

// A StatusNotifierItem host (org.kde.StatusNotifierWatcher on the session bus reporting
// IsStatusNotifierHostRegistered, as Qt's tray asks before it uses the bus) or an XEmbed
// tray (an owner of _NET_SYSTEM_TRAY_S<screen>). Everything is asked asynchronously: a
// slow bus never holds the app up.
class DesktopTrayHost final : public TrayHost {
    Q_OBJECT
public:
    explicit DesktopTrayHost(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopTrayHost() override;

    void start() override;
    bool isAvailable() const override;

    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

private Q_SLOTS:
    void hostRegistered();
    void hostUnregistered();

private:
    void askWatcher();
    void setHost(bool registered);
    void update();

    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> serviceWatcher_;
    std::unique_ptr<X11SelectionOwner> xembed_;
    bool host_ = false;
    bool available_ = false;
    bool started_ = false;
    // Answers to older questions are dropped.
    int generation_ = 0;
};

// For tests: availability set by hand.
class FakeTrayHost final : public TrayHost {
    Q_OBJECT
public:
    using TrayHost::TrayHost;

    void start() override { started = true; }
    bool isAvailable() const override { return available_; }
    // Emits availableChanged when the value changes.
    void setAvailable(bool available);

    bool started = false;

private:
    bool available_ = true;
};

}  // namespace orbly::platform
