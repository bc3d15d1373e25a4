#pragma once

#include "app/activities/activity_monitors.h"
#include "kit/activities/open_file_owners.h"
#include "kit/foundation/main_thread.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace orbly {

class SerialQueue;

namespace platform {
class ProcReader;
}

// Removable volumes over UDisks2 on the system bus. A mount is a filesystem whose
// MountPoints turn non-empty after start (InterfacesAdded or PropertiesChanged); volumes
// already mounted at start, or when the daemon (re)starts, are not reported, and a
// filesystem that goes (InterfacesRemoved) counts as unmounted. The drive filter decides which count, with
// the user's mount roots. An eject unmounts every mounted filesystem of the volume's
// drive, then powers the drive off (or ejects its medium), all without asking the user;
// when that fails, the processes holding the volume (a /proc scan bounded to 3 s) name
// the blocker. Without UDisks2 nothing is reported. Main thread only.
class UDisksDriveMonitor final : public QObject, public DriveMonitor {
    Q_OBJECT
public:
    // How long the scan for the volume's holders may run.
    static constexpr std::chrono::seconds holderScanLimit{3};

    struct Options {
        // The filter's mount roots (the current user's when empty).
        QStringList mountRoots;
        // The application name of a process id (none by default).
        std::function<std::optional<QString>(std::int32_t pid)> appName;
        // What the holder scan reads (the real /proc by default).
        std::function<std::unique_ptr<platform::ProcReader>()> procReader;
        // The holder scan's clock (a steady clock by default).
        std::function<std::chrono::steady_clock::time_point()> now;
    };

    explicit UDisksDriveMonitor(QDBusConnection bus = QDBusConnection::systemBus(), Options options = {},
                                QObject* parent = nullptr);
    ~UDisksDriveMonitor() override;

    void start() override;
    void stop() override;
    void eject(const QString& path) override;

    bool isStarted() const { return started_; }

    // The processes holding anything under the mount point (its bytes), in pid order, found
    // within the limit (those found by then when it runs out).
    static QList<OpenFileOwners::Owner> holdersOf(platform::ProcReader& reader, const QByteArray& mountPoint,
                                                  const std::function<std::chrono::steady_clock::time_point()>& now);

private Q_SLOTS:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);
    void ownerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    void subscribe(bool on);
    // A filesystem object got a mount point: read it on the queue and report it.
    void examine(const QString& objectPath);
    void finishEject(const QString& name, const QString& path, bool ok, const QList<OpenFileOwners::Owner>& owners);

    QDBusConnection bus_;
    Options options_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<SerialQueue> ejectQueue_;
    bool started_ = false;
    // Filesystem objects with a mount point, so that only new mounts report.
    QSet<QString> mounted_;
    // The names of the volumes reported, by mount point, for their eject events.
    QHash<QString, QString> names_;
    // The bytes of each reported mount point, by the path shown.
    QHash<QString, QByteArray> mountPoints_;
    // The daemon's comings and goings while started.
    std::unique_ptr<QDBusServiceWatcher> ownerWatch_;
    QSet<QString> ejecting_;
    Generation generation_;
};

}  // namespace orbly
