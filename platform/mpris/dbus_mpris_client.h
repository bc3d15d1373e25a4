#pragma once

#include "platform/mpris/mpris_client.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSet>

#include <map>
#include <memory>

namespace orbly::platform {

// Hands one player's PropertiesChanged on with its well-known bus name (the bus delivers
// the signal from the owner's unique name).
class MprisSignalRelay final : public QObject {
    Q_OBJECT
public:
    MprisSignalRelay(QString busName, QObject* parent) : QObject(parent), busName_(std::move(busName)) {}

Q_SIGNALS:
    void changed(const QString& busName, const QVariantMap& changed, const QStringList& invalidated);
    void seekedTo(const QString& busName, qlonglong positionMicros);

public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void seeked(qlonglong positionMicros) { Q_EMIT seekedTo(busName_, positionMicros); }

private:
    QString busName_;
};

// MPRIS over the session bus (QtDBus): names followed through a service watcher on the
// "org.mpris.MediaPlayer2" namespace, every call asynchronous with a 3 s time-out.
// Nothing runs while no player comes or goes.
class DBusMprisClient final : public MprisClient {
    Q_OBJECT
public:
    explicit DBusMprisClient(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DBusMprisClient() override;

    void start() override;
    void stop() override;
    bool hasOwner(const QString& busName) const override { return owned_.contains(busName); }
    void listPlayers(std::function<void(QStringList)> done) override;
    void desktopEntry(const QString& busName, std::function<void(std::optional<QString>)> done) override;
    void playerProperties(const QString& busName, std::function<void(std::optional<QVariantMap>)> done) override;
    void position(const QString& busName, std::function<void(std::optional<qlonglong>)> done) override;
    void callPlayer(const QString& busName, const QString& method, const QVariantList& arguments,
                    std::function<void(bool)> done = {}) override;

    // D-Bus containers inside variants (QDBusArgument) as plain Qt values: dictionaries
    // as QVariantMap, arrays as QVariantList (QStringList for strings), object paths as
    // text.
    static QVariant demarshalled(const QVariant& value);

private:
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void follow(const QString& name);
    void unfollow(const QString& name);

    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool running_ = false;
    QSet<QString> owned_;
    std::map<QString, MprisSignalRelay*> relays_;
};

}  // namespace orbly::platform
