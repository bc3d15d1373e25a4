#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace orbly {

// A mounted file system: its mount point and whether it is stored on this computer.
struct ShelfMount {
    QString path;
    bool isLocal = true;

    bool operator==(const ShelfMount&) const = default;
};

// Which shelf items lost their files, without throwing off files on a disk that is merely
// not connected. Volume roots are the folders under which removable volumes get a folder
// of their own ("/media/<user>" and "/run/media/<user>", as `DriveFilter::mountRoots`
// gives them): a path under a volume folder whose mount lies above that folder is on a
// volume that is not mounted.
namespace ShelfPruning {

// Seconds the app waits after a change before it prunes.
inline constexpr double debounceDelay = 0.6;

// The mount holding the path: the longest of "/", a mount equal to the path and the
// mounts whose folder contains it (the earliest of equally long ones); works on the list
// only, no file-system calls.
std::optional<ShelfMount> mount(QStringView path, const QList<ShelfMount>& mounts);

// Whether the path lies on a mounted local volume.
bool isOnMountedLocalVolume(QStringView path, const QList<ShelfMount>& mounts, const QStringList& volumeRoots);

// The paths (as given) whose files are gone. Paths on network volumes, on volumes that
// are not mounted and outside every mount are kept; `exists` is asked at most once per
// path and only about the others.
QSet<QString> missingItems(const QStringList& paths, const QList<ShelfMount>& mounts,
                           const std::function<bool(const QString& path)>& exists, const QStringList& volumeRoots);

// The mounts of a mount table in the form of /proc/self/mountinfo, in table order; a mount
// point listed again (mounted over) keeps its place and takes the later entry's type.
QList<ShelfMount> mountsFromMountInfo(QByteArrayView table);

// Whether a file system type keeps its files on this computer (false for network and
// remote file systems: nfs, cifs, sshfs, …).
bool isLocalFileSystem(QByteArrayView type);

}  // namespace ShelfPruning

}  // namespace orbly
