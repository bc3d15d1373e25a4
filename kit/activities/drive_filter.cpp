/*
 * Decides whether a mounted volume is a user's drive by ruling out one trait after another. The
 * mount path is matched against the given roots, such as those from `mountRoots`, before the
 * device model and the hardware flags are looked at.
 */
#include "kit/activities/drive_filter.h"

#include "kit/foundation/qstring_text.h"

namespace orbly::DriveFilter {

namespace {

// Returns a view into the caller's text, which must outlive it.
QStringView trimmedSpacesAndTabs(QStringView text) {
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

QStringList mountRoots(const QString& userName) {
    return {QStringLiteral("/media/") + userName + QLatin1Char('/'),
            QStringLiteral("/run/media/") + userName + QLatin1Char('/')};
}

bool isUserDrive(const VolumeTraits& traits, const QStringList& roots) {
    if (!traits.isLocal || !traits.isBrowsable || traits.isRootFileSystem) {
        return false;
    }
    bool underRoot = false;
    // The roots' closing slash matters: "/media/ann/" doesn't match "/media/anna/disk".
    for (const QString& root : roots) {
        // The system's own hidden volumes sit under the same roots with this prefix.
        if (!root.isEmpty() && traits.path.startsWith(root) &&
            !traits.path.startsWith(root + QLatin1String("com.apple."))) {
            underRoot = true;
            break;
        }
    }
    if (!underRoot) {
        return false;
    }
    if (traits.deviceModel &&
        text::lowercased(trimmedSpacesAndTabs(*traits.deviceModel)) == QLatin1String("disk image")) {
        return false;
    }
    // Either flag outweighs `isInternal`, so an internal card reader marked removable passes.
    if (traits.isEjectable || traits.isRemovable) {
        return true;
    }
    return !traits.isInternal;
}

}  // namespace orbly::DriveFilter
