#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class QThread;

namespace orbly::platform {

// One running app per user session. The first launch becomes the primary instance; a
// later launch hands its URLs to the primary and ends. A later launch without URLs
// activates the primary: with no tray to click, that is how a user reaches the app.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,
        // Another instance runs: forward and quit.
        secondary,
        // No way to tell (no session bus): run alone.
        unavailable,
    };

    using QObject::QObject;

    virtual Role claim() = 0;
    // Sends the URLs to the primary instance (none: activates it); false when it could not
    // be reached.
    virtual bool forward(const QStringList& urls) = 0;

Q_SIGNALS:
    // The primary instance received URLs from another launch, in their order.
    void urlsReceived(const QStringList& urls);
    // The primary instance was launched again without URLs.
    void activated();
};

// The session bus: the primary owns the name "app.corvana.orbly" and serves the standard
// org.freedesktop.Application interface at "/app/corvana/orbly" (the desktop launches
// it with Open for orbly:// links, as for any D-Bus-activatable application). The
// interface answers on a thread of its own and hands the work to the main thread: a
// second launch gets its reply while the main thread is still starting or busy (a long
// window build under load), instead of a timeout after which the work happens anyway.
class DBusSingleInstance : public SingleInstance {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("app.corvana.orbly");
    static inline const QString objectPath = QStringLiteral("/app/corvana/orbly");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");

    explicit DBusSingleInstance(QObject* parent = nullptr);
    ~DBusSingleInstance() override;

    Role claim() override;
    bool forward(const QStringList& urls) override;

private:
    class Adaptor;
    Adaptor* adaptor_ = nullptr;
    std::unique_ptr<QThread> thread_;
    bool claimed_ = false;
};

// For tests: instances that share one `Registry` find each other.
class FakeSingleInstance : public SingleInstance {
    Q_OBJECT
public:
    struct Registry {
        FakeSingleInstance* primary = nullptr;
        bool available = true;
    };

    explicit FakeSingleInstance(std::shared_ptr<Registry> registry = std::make_shared<Registry>(),
                                QObject* parent = nullptr);
    ~FakeSingleInstance() override;

    Role claim() override;
    bool forward(const QStringList& urls) override;

private:
    std::shared_ptr<Registry> registry_;
};

}  // namespace orbly::platform
