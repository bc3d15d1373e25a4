#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orbly {

namespace platform {
class InstalledApps;
class Workspace;
}  // namespace platform

// The localised name of the application a process runs, when the process shows a window
// on the desktop (an application the user sees, not a service): its desktop entry's name
// in the current language. None for any other process, and when the windows cannot be
// read. Main thread.
std::optional<QString> runningAppName(platform::Workspace& workspace, platform::InstalledApps& apps,
                                      std::int32_t pid);

}  // namespace orbly
