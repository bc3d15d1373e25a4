/*
 * Reads the loosely typed property maps of a UDisks2 block object and fills in the traits of a
 * mounted volume. The mount point decides first: without a usable one there is no result at all.
 * The block hints, the drive's properties and the loop flag then fill in the rest, in that order.
 */
#include "kit/activities/udisks_volume_traits.h"

#include <QByteArrayList>
#include <QStringList>

namespace orbly::UDisksVolumeTraits {

namespace {

// The type is tested first because toBool alone would also turn a non-zero number into true.
bool flag(const QVariantMap& properties, QLatin1String key) {
    const QVariant value = properties.value(key);
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

// D-Bus "ay" strings end in a NUL byte.
QByteArray withoutNul(QByteArray bytes) {
    while (bytes.endsWith('\0')) {
        bytes.chop(1);
    }
    return bytes;
}

}  // namespace

std::optional<QByteArray> mountPointBytes(const QVariantMap& filesystem) {
    const QVariant value = filesystem.value(Property::mountPoints);
    QByteArrayList points;
    // The list may arrive typed or as a list of variants; in the second form, items that are not
    // byte arrays are skipped.
    if (value.metaType().id() == QMetaType::QByteArrayList) {
        points = value.value<QByteArrayList>();
    } else if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& item : value.toList()) {
            if (item.metaType().id() == QMetaType::QByteArray) {
                points.append(item.toByteArray());
            }
        }
    }
    for (const QByteArray& point : points) {
        QByteArray bytes = withoutNul(point);
        // An entry holding nothing but NUL bytes is empty by now, and the next one is tried.
        if (!bytes.isEmpty()) {
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<VolumeTraits> traits(const Object& object) {
    const auto bytes = mountPointBytes(object.filesystem);
    if (!bytes) {
        return std::nullopt;
    }
    const QString path = QString::fromUtf8(*bytes);
    VolumeTraits result;
    result.path = path;
    result.isLocal = true;
    result.isBrowsable = !flag(object.block, Property::hintIgnore);
    result.isInternal = flag(object.block, Property::hintSystem);
    result.isRootFileSystem = path == QLatin1String("/");
    // Without a drive these traits keep the defaults of VolumeTraits.
    if (object.drive) {
        result.isEjectable = flag(*object.drive, Property::ejectable);
        result.isRemovable = flag(*object.drive, Property::removable) || flag(*object.drive, Property::mediaRemovable);
        const QVariant model = object.drive->value(Property::model);
        if (model.metaType().id() == QMetaType::QString && !model.toString().trimmed().isEmpty()) {
            result.deviceModel = model.toString().trimmed();
        }
    }
    // Comes after the drive so that a loop device's fixed model replaces any model read there.
    if (object.isLoop) {
        result.deviceModel = QString(diskImageModel);
    }
    return result;
}

}  // namespace orbly::UDisksVolumeTraits
