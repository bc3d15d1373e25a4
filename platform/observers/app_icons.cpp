// The icon half of InstalledApps: Qt Gui, so it lives apart from app_identity.cpp, which
// the now-playing helper builds without Qt Gui.
#include "platform/observers/app_identity.h"

#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

namespace orbly::platform {

std::optional<QIcon> InstalledApps::icon(const QString& bundleID) {
    if (const auto cached = icons_.constFind(bundleID); cached != icons_.constEnd()) {
        return cached->value<QIcon>();
    }
    const auto app = find(bundleID);
    if (!app) {
        return std::nullopt;
    }
    auto found = iconNamed(app->icon);
    if (found) {
        icons_.insert(bundleID, QVariant::fromValue(*found));
    }
    return found;
}

std::optional<QIcon> InstalledApps::iconNamed(const QString& nameOrPath) {
    if (nameOrPath.isEmpty()) {
        return std::nullopt;
    }
    if (QFileInfo(nameOrPath).isAbsolute()) {
        if (!QFileInfo(nameOrPath).isFile()) {
            return std::nullopt;
        }
        QIcon icon(nameOrPath);
        // A file that does not decode draws nothing.
        if (icon.pixmap(32).isNull()) {
            return std::nullopt;
        }
        return icon;
    }
    QIcon icon = QIcon::fromTheme(nameOrPath);
    if (icon.isNull()) {
        return std::nullopt;
    }
    return icon;
}

}  // namespace orbly::platform
