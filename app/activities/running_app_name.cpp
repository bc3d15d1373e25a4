/*
 * Finds the name of a process's application in steps, each of which ends in no name when it fails:
 * the process must own a window in the workspace's list, resolve to an identity with a desktop
 * file, and have an installed entry whose name is not empty.
 */
#include "app/activities/running_app_name.h"

#include "platform/observers/app_identity.h"
#include "platform/observers/workspace.h"

#include <algorithm>

namespace orbly {

std::optional<QString> runningAppName(platform::Workspace& workspace, platform::InstalledApps& apps,
                                      std::int32_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const auto windows = workspace.windowList();
    if (!windows || std::none_of(windows->begin(), windows->end(), [pid](const platform::WindowInfo& window) {
            return window.snapshot.ownerPID == pid;
        })) {
        return std::nullopt;
    }
    platform::AppIdentityHints hints;
    hints.pid = pid;
    const platform::AppIdentity identity = apps.resolve(hints);
    if (identity.desktopFileID.isEmpty()) {
        return std::nullopt;
    }
    const auto entry = apps.find(identity.bundleID);
    if (!entry || entry->name.isEmpty()) {
        return std::nullopt;
    }
    return entry->name;
}

}  // namespace orbly
