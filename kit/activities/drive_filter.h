#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orbly {

// What the drive filter needs to know of a mounted volume.
struct VolumeTraits {
    QString path;  // the mount point
    bool isLocal = true;
    bool isBrowsable = true;
    bool isEjectable = false;
    bool isRemovable = false;
    bool isInternal = false;
    bool isRootFileSystem = false;
    std::optional<QString> deviceModel;  // "Disk Image" for loop devices

    bool operator==(const VolumeTraits&) const = default;
};

// Whether a newly mounted volume is a user's drive that gets a drive peek.
namespace DriveFilter {

// Where the desktop mounts removable volumes for a user: "/media/<user>/" and
// "/run/media/<user>/".
QStringList mountRoots(const QString& userName);

// Local and browsable, not the root file system, mounted under one of `mountRoots`
// (each ending in "/"), not a disk image, and ejectable, removable or not internal.
bool isUserDrive(const VolumeTraits& traits, const QStringList& mountRoots);

}  // namespace DriveFilter

}  // namespace orbly
