#pragma once

#include "kit/activities/drive_filter.h"

#include <QByteArray>
#include <QLatin1String>
#include <QVariantMap>

#include <optional>

namespace orbly {

// Translates a UDisks2 block object (the properties of its Block and Filesystem
// interfaces, of its Drive object when it has one, and whether it is a loop device)
// into VolumeTraits:
//   the first of Filesystem.MountPoints (NUL-terminated bytes) → path; none unmounted;
//   local (UDisks2 only manages local block devices);
//   Block.HintIgnore → not browsable;
//   Drive.Ejectable → isEjectable; Drive.Removable or MediaRemovable → isRemovable;
//   Block.HintSystem → isInternal;
//   a mount point of "/" → isRootFileSystem;
//   a loop device → the model "Disk Image", else Drive.Model when not blank.
// A property that is missing or of an unexpected type counts as absent.
namespace UDisksVolumeTraits {

struct Property {
    static constexpr QLatin1String mountPoints{"MountPoints"};
    static constexpr QLatin1String hintIgnore{"HintIgnore"};
    static constexpr QLatin1String hintSystem{"HintSystem"};
    static constexpr QLatin1String ejectable{"Ejectable"};
    static constexpr QLatin1String removable{"Removable"};
    static constexpr QLatin1String mediaRemovable{"MediaRemovable"};
    static constexpr QLatin1String model{"Model"};
};

inline constexpr QLatin1String diskImageModel{"Disk Image"};

struct Object {
    QVariantMap block;
    QVariantMap filesystem;
    std::optional<QVariantMap> drive;
    bool isLoop = false;
};

std::optional<VolumeTraits> traits(const Object& object);

// The bytes of the first of Filesystem.MountPoints without the NUL, as the kernel names the
// folder: a path that is not UTF-8 is shown with U+FFFD in `traits`, but only these bytes
// reach the folder itself.
std::optional<QByteArray> mountPointBytes(const QVariantMap& filesystem);

}  // namespace UDisksVolumeTraits

}  // namespace orbly
