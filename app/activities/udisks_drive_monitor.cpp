/*
 * Watches UDisks2 for newly mounted user volumes and ejects them on request. The D-Bus slots run
 * on the main thread and keep mounted_, the set that tells a new mount from a known one; a new one
 * goes to examine, which reads its details on a queue and posts the event back. eject runs on a
 * second queue, and finishEject reports the outcome on the main thread. The queued work uses only
 * copies of what it needs, while members are touched on the main thread. Names and raw mount point
 * bytes saved by examine are what eject later relies on.
 */
#include "app/activities/udisks_drive_monitor.h"

#include "app/activities/dbus_object_manager.h"

#include "kit/activities/drive_filter.h"
#include "kit/activities/udisks_volume_traits.h"
#include "kit/foundation/serial_queue.h"
#include "kit/foundation/user_name.h"
#include "platform/proc/open_file_holders.h"

#include <QByteArrayList>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>

#include <limits>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace orbly {

namespace {

const QString udisks = QStringLiteral("org.freedesktop.UDisks2");
const QString managerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString loopInterface = QStringLiteral("org.freedesktop.UDisks2.Loop");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString objectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");

// Reading the daemon's objects is quick; a hung daemon must not hold the caller long.
constexpr int readTimeoutMs = 2000;
// Unmounting flushes the volume's pending writes, which on a slow stick takes minutes.
constexpr int ejectStepTimeoutMs = 5 * 60 * 1000;

using DBusObjectManager::Interfaces;
using DBusObjectManager::ManagedObjects;

// Properties whose D-Bus type Qt leaves undecoded ("aay" mount points) as plain values.
QVariantMap plainProperties(QVariantMap properties) {
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (it->metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument argument = it->value<QDBusArgument>();
            // The signature is checked before decoding, so an argument of another type is left as
            // it came.
            if (argument.currentSignature() == QLatin1String("aay")) {
                QByteArrayList list;
                argument >> list;
                *it = QVariant::fromValue(list);
            }
        }
    }
    return properties;
}

Interfaces plainInterfaces(Interfaces interfaces) {
    for (QVariantMap& properties : interfaces) {
        properties = plainProperties(std::move(properties));
    }
    return interfaces;
}

Interfaces interfacesOf(const QDBusArgument& argument) {
    return plainInterfaces(DBusObjectManager::interfacesOf(argument));
}

ManagedObjects managedObjects(const QDBusConnection& bus) {
    // Without a bus the result is an empty map, which callers read as nothing mounted.
    if (!bus.isConnected()) {
        return {};
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(udisks, managerPath, objectManager, QStringLiteral("GetManagedObjects"));
    // This blocks the calling thread for up to 2 s. start and ownerChanged accept that on the main
    // thread; examine and ejectDrive call it from their queues.
    ManagedObjects objects = DBusObjectManager::managedObjects(bus.call(call, QDBus::Block, readTimeoutMs));
    for (Interfaces& interfaces : objects) {
        interfaces = plainInterfaces(std::move(interfaces));
    }
    return objects;
}

// The mount points as the kernel names them: bytes, not always UTF-8.
QByteArrayList mountPointsOf(const QVariantMap& filesystem) {
    QByteArrayList points;
    for (QByteArray point : filesystem.value(UDisksVolumeTraits::Property::mountPoints).value<QByteArrayList>()) {
        // UDisks2 ends each path with a NUL byte, which would spoil comparisons with stored paths.
        // The bytes "/media/stick\0" become "/media/stick", and an entry with nothing left is
        // dropped, so an empty list means not mounted.
        while (point.endsWith('\0')) {
            point.chop(1);
        }
        if (!point.isEmpty()) {
            points.append(point);
        }
    }
    return points;
}

// The objects with a mounted filesystem.
QSet<QString> mountedObjects(const ManagedObjects& objects) {
    QSet<QString> mounted;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        // An object without the filesystem interface yields an empty property map here, hence no
        // mount points, so it needs no check of its own.
        if (!mountPointsOf(it->value(filesystemInterface)).isEmpty()) {
            mounted.insert(it.key());
        }
    }
    return mounted;
}

QString drivePathOf(const QVariantMap& block) {
    const QString path = block.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
    // UDisks2 gives "/" for a block device without a drive. That and a missing property both
    // become an empty string, the one value callers test for.
    return path == QLatin1String("/") ? QString() : path;
}

QString lastComponent(const QString& path) {
    // cleanPath drops a trailing slash, after which fileName would be empty: "/media/stick/" gives
    // "stick".
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

std::optional<std::int64_t> freeBytes(const QByteArray& path) {
    struct statvfs info {};
    if (::statvfs(path.constData(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000 bytes.
    const unsigned long long blocks = info.f_bavail;
    const unsigned long long size = info.f_frsize;
    constexpr auto most = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    // Dividing the limit instead of multiplying first keeps the test itself from overflowing. A
    // size of zero skips the division and gives 0 bytes; a product too large for the signed result
    // is held at its maximum.
    if (size != 0 && blocks > most / size) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(blocks * size);
}

// The activity carries the path as text for display; the bytes beside it are what system calls and
// the eject compare with.
struct Mounted {
    DriveActivity activity;
    QByteArray mountPoint;
};

// The mounted volume the object stands for, when the drive filter accepts it.
std::optional<Mounted> activityOf(const ManagedObjects& objects, const QString& objectPath,
                                  const QStringList& mountRoots) {
    const auto object = objects.find(objectPath);
    // The object can be gone by the time the queue reads the daemon again.
    if (object == objects.end() || !object->contains(filesystemInterface)) {
        return std::nullopt;
    }
    UDisksVolumeTraits::Object volume;
    volume.block = object->value(blockInterface);
    volume.filesystem = object->value(filesystemInterface);
    volume.isLoop = object->contains(loopInterface);
    const QString drivePath = drivePathOf(volume.block);
    // A volume without a known drive goes on with empty drive properties, and the filter decides
    // on what is left.
    if (!drivePath.isEmpty() && objects.contains(drivePath)) {
        volume.drive = objects.value(drivePath).value(driveInterface);
    }
    const auto traits = UDisksVolumeTraits::traits(volume);
    const auto mountPoint = UDisksVolumeTraits::mountPointBytes(volume.filesystem);
    if (!traits || !mountPoint || !DriveFilter::isUserDrive(*traits, mountRoots)) {
        return std::nullopt;
    }
    const QString label = volume.block.value(QStringLiteral("IdLabel")).toString();
    // The label wins over the folder: a volume labelled BACKUP at "/media/x" is called BACKUP, and
    // without a label it is called x. Free space stays empty when it cannot be read.
    return Mounted{DriveActivity{label.isEmpty() ? lastComponent(traits->path) : label, traits->path,
                                 freeBytes(*mountPoint), DriveActivity::Phase::mounted()},
                   *mountPoint};
}

bool succeeded(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(udisks, path, interface, method);
    // With this option a step that needs authorisation fails instead of opening a password prompt.
    // An error reply, a timeout included, counts as failure.
    message.setArguments({QVariantMap{{QStringLiteral("auth.no_user_interaction"), true}}});
    return bus.call(message, QDBus::Block, ejectStepTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// Unmounts every mounted filesystem of the drive holding the mount point, then powers the
// drive off, or ejects its medium; true when every step succeeded.
bool ejectDrive(const QDBusConnection& bus, const QByteArray& mountPoint) {
    const ManagedObjects objects = managedObjects(bus);
    QString target;
    for (auto it = objects.begin(); it != objects.end() && target.isEmpty(); ++it) {
        // The objects are read afresh and matched by the raw bytes of the mount point, since the
        // caller holds a path and not an object path.
        if (mountPointsOf(it->value(filesystemInterface)).contains(mountPoint)) {
            target = it.key();
        }
    }
    if (target.isEmpty()) {
        return false;
    }
    const QString drivePath = drivePathOf(objects.value(target).value(blockInterface));
    QStringList filesystems{target};
    if (!drivePath.isEmpty()) {
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            // Other mounted volumes of the same drive have to go too: for a stick with two mounted
            // partitions, both are unmounted before the drive is powered off.
            if (it.key() != target && drivePathOf(it->value(blockInterface)) == drivePath &&
                !mountPointsOf(it->value(filesystemInterface)).isEmpty()) {
                filesystems.append(it.key());
            }
        }
    }
    for (const QString& filesystem : filesystems) {
        if (!succeeded(bus, filesystem, filesystemInterface, QStringLiteral("Unmount"))) {
            // The first refusal ends the eject before the drive itself is touched. Filesystems
            // unmounted earlier in this loop stay unmounted.
            return false;
        }
    }
    if (drivePath.isEmpty()) {
        return true;
    }
    const QVariantMap drive = objects.value(drivePath).value(driveInterface);
    // Powering off is preferred, and Eject is tried only for a drive that cannot power off. A
    // drive that offers neither is done once its filesystems are unmounted.
    if (drive.value(QStringLiteral("CanPowerOff")).toBool()) {
        return succeeded(bus, drivePath, driveInterface, QStringLiteral("PowerOff"));
    }
    if (drive.value(UDisksVolumeTraits::Property::ejectable).toBool()) {
        return succeeded(bus, drivePath, driveInterface, QStringLiteral("Eject"));
    }
    return true;
}


}  // namespace

UDisksDriveMonitor::UDisksDriveMonitor(QDBusConnection bus, Options options, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)) {
    // Unset options get defaults here, so the rest of the class can call them without checking.
    if (options_.mountRoots.isEmpty()) {
        options_.mountRoots = DriveFilter::mountRoots(currentUserName());
    }
    if (!options_.appName) {
        options_.appName = [](std::int32_t) { return std::nullopt; };
    }
    if (!options_.procReader) {
        options_.procReader = [] { return std::make_unique<platform::LinuxProcReader>(); };
    }
    if (!options_.now) {
        options_.now = [] { return std::chrono::steady_clock::now(); };
    }
    // Two queues, because an unmount can take minutes and must not hold up the reading of newly
    // mounted volumes.
    queue_ = std::make_shared<SerialQueue>("app.corvana.orbly.drives");
    ejectQueue_ = std::make_shared<SerialQueue>("app.corvana.orbly.drives.eject");
}

UDisksDriveMonitor::~UDisksDriveMonitor() {
    stop();
}

void UDisksDriveMonitor::start() {
    if (started_) {
        return;
    }
    started_ = true;
    mounted_.clear();
    if (!bus_.isConnected()) {
        return;
    }
    // Subscribing comes before the read: a mount that happens in between is then either in the
    // snapshot or still to arrive as a signal, and is not lost.
    subscribe(true);
    // What is mounted now is not news.
    mounted_ = mountedObjects(managedObjects(bus_));
}

void UDisksDriveMonitor::ownerChanged(const QString&, const QString&, const QString& newOwner) {
    if (!started_) {
        return;
    }
    // A daemon that went away says nothing of what it unmounted meanwhile, and one that
    // starts announces the objects it finds as they are: what it has mounted now is the
    // state to compare later mounts with.
    mounted_ = newOwner.isEmpty() ? QSet<QString>() : mountedObjects(managedObjects(bus_));
}

void UDisksDriveMonitor::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    subscribe(false);
    mounted_.clear();
    // Examinations still under way hold the older token, so their results are dropped even if the
    // monitor has been started again by then. An eject under way is not cancelled and still
    // reports its end.
    generation_.next();
}

void UDisksDriveMonitor::subscribe(bool on) {
    if (!bus_.isConnected()) {
        return;
    }
    if (on) {
        bus_.connect(udisks, managerPath, objectManager, QStringLiteral("InterfacesAdded"), this,
                     SLOT(interfacesAdded(QDBusMessage)));
        bus_.connect(udisks, managerPath, objectManager, QStringLiteral("InterfacesRemoved"), this,
                     SLOT(interfacesRemoved(QDBusMessage)));
        // The empty path matches signals from any object, since each filesystem sends
        // PropertiesChanged from its own path.
        bus_.connect(udisks, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(propertiesChanged(QDBusMessage)));
        ownerWatch_ = std::make_unique<QDBusServiceWatcher>(udisks, bus_, QDBusServiceWatcher::WatchForOwnerChange);
        connect(ownerWatch_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this, &UDisksDriveMonitor::ownerChanged);
    } else {
        // The arguments have to match those of the connect calls above, or the subscription stays
        // in place.
        bus_.disconnect(udisks, managerPath, objectManager, QStringLiteral("InterfacesAdded"), this,
                        SLOT(interfacesAdded(QDBusMessage)));
        bus_.disconnect(udisks, managerPath, objectManager, QStringLiteral("InterfacesRemoved"), this,
                        SLOT(interfacesRemoved(QDBusMessage)));
        bus_.disconnect(udisks, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                        SLOT(propertiesChanged(QDBusMessage)));
        ownerWatch_.reset();
    }
}

void UDisksDriveMonitor::interfacesAdded(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (!started_ || arguments.size() < 2) {
        return;
    }
    const QString path = arguments.at(0).value<QDBusObjectPath>().path();
    const Interfaces interfaces = interfacesOf(arguments.at(1).value<QDBusArgument>());
    // The path is recorded before the examination, so a PropertiesChanged for the same mount finds
    // it known and does not report it twice.
    if (!mountPointsOf(interfaces.value(filesystemInterface)).isEmpty() && !mounted_.contains(path)) {
        mounted_.insert(path);
        examine(path);
    }
}

// A filesystem that goes (a stick pulled out without an eject takes its whole object along)
// is unmounted: the next mount at the same object path is news.
void UDisksDriveMonitor::interfacesRemoved(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (!started_ || arguments.size() < 2) {
        return;
    }
    // Losing some other interface leaves the object counted as mounted.
    if (arguments.at(1).toStringList().contains(filesystemInterface)) {
        mounted_.remove(arguments.at(0).value<QDBusObjectPath>().path());
    }
}

void UDisksDriveMonitor::propertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The first argument names the interface whose properties changed; the object is known only
    // from the message's own path.
    if (!started_ || arguments.size() < 2 || arguments.at(0).toString() != filesystemInterface) {
        return;
    }
    QVariantMap changed;
    arguments.at(1).value<QDBusArgument>() >> changed;
    changed = plainProperties(changed);
    if (!changed.contains(UDisksVolumeTraits::Property::mountPoints)) {
        return;
    }
    const QString path = message.path();
    // Only the step from no mount point to some is news. From none to "/media/a" the volume is
    // examined; a second mount point added later changes nothing; back to none removes the path,
    // so the next mount reports again.
    if (mountPointsOf(changed).isEmpty()) {
        mounted_.remove(path);
    } else if (!mounted_.contains(path)) {
        mounted_.insert(path);
        examine(path);
    }
}

void UDisksDriveMonitor::examine(const QString& objectPath) {
    // The token is taken on the main thread now and compared when the result returns. The daemon
    // call and the free space query may block, so they run on the queue.
    const Generation::Token token = generation_.current();
    QPointer<QObject> self(this);
    queue_->async([this, self, token, objectPath, bus = bus_, roots = options_.mountRoots] {
        auto mounted = activityOf(managedObjects(bus), objectPath, roots);
        if (!mounted) {
            return;
        }
        postToMainThread(self, [this, token, mounted = std::move(*mounted)] {
            if (started_ && generation_.isCurrent(token)) {
                names_.insert(mounted.activity.path, mounted.activity.name);
                mountPoints_.insert(mounted.activity.path, mounted.mountPoint);
                onEvent(mounted.activity);
            }
        });
    });
}

void UDisksDriveMonitor::eject(const QString& path) {
    // A repeated request for the same path is ignored until finishEject has taken the path out of
    // the set.
    if (ejecting_.contains(path)) {
        return;
    }
    ejecting_.insert(path);
    // A path that was not reported by this monitor has no saved name, so its folder name stands
    // in.
    const QString name = names_.value(path, lastComponent(path));
    onEvent(DriveActivity{name, path, std::nullopt, DriveActivity::Phase::ejecting()});

    // The folder's own bytes: the path shown may have lost some to U+FFFD.
    const QByteArray mountPoint = mountPoints_.value(path, QFile::encodeName(path));

    QPointer<QObject> self(this);
    // The task keeps its queue alive, so a monitor going away never waits for a slow unmount.
    ejectQueue_->async([this, self, name, path, mountPoint, bus = bus_, queue = ejectQueue_,
                        reader = options_.procReader, now = options_.now] {
        if (ejectDrive(bus, mountPoint)) {
            postToMainThread(self, [this, name, path] { finishEject(name, path, true, {}); });
            return;
        }
        // Still on the eject queue, as the scan may take seconds. It runs only after a failed
        // eject, to find out which processes hold the volume.
        const std::unique_ptr<platform::ProcReader> proc = reader();
        QList<OpenFileOwners::Owner> owners = holdersOf(*proc, mountPoint, now);
        postToMainThread(self, [this, name, path, owners = std::move(owners)] { finishEject(name, path, false, owners); });
    });
}

void UDisksDriveMonitor::finishEject(const QString& name, const QString& path, bool ok,
                                     const QList<OpenFileOwners::Owner>& owners) {
    DriveActivity::Phase phase = DriveActivity::Phase::ejected();
    if (!ok) {
        // With no holder found the failure is reported plainly; otherwise the phase carries a
        // description of the processes.
        phase = owners.isEmpty() ? DriveActivity::Phase::failed()
                                 : DriveActivity::Phase::busy(OpenFileOwners::describe(owners, options_.appName));
    }
    // Cleared before the event goes out, so a handler that asks for another eject at once is not
    // turned away.
    ejecting_.remove(path);
    // After a failure the name and the bytes are kept, because the volume may still be mounted and
    // a further attempt needs them.
    if (ok) {
        names_.remove(path);
        mountPoints_.remove(path);
    }
    onEvent(DriveActivity{name, path, std::nullopt, phase});
}

QList<OpenFileOwners::Owner> UDisksDriveMonitor::holdersOf(
    platform::ProcReader& reader, const QByteArray& mountPoint,
    const std::function<std::chrono::steady_clock::time_point()>& now) {
    platform::HolderQuery query;
    query.path = mountPoint.toStdString();
    // The query covers whatever lies under the mount point, not just the folder itself.
    query.folder = true;
    query.timeLimit = holderScanLimit;
    QList<OpenFileOwners::Owner> owners;
    for (const platform::FileHolder& holder : platform::findFileHolders(reader, query, now)) {
        owners.append({holder.pid, QString::fromLocal8Bit(holder.command.c_str())});
    }
    return owners;
}

}  // namespace orbly
