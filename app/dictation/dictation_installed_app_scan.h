#pragma once

#include "app/dictation/dictation_app_rules_model.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace orbly {

namespace platform {
class InstalledApps;
class Workspace;
}  // namespace platform

// The applications a rule may be added for: desktop entries of type Application that show
// in menus, known by the identity the notch gives them.
namespace DictationInstalledApps {

// The app itself, never listed.
inline constexpr const char* ownBundleID = "app.corvana.orbly";

// One desktop file, as the user may pick it: none unless it is an Application entry that
// is neither NoDisplay nor Hidden. Its identity is a known counterpart's bundle identifier,
// else its file name without ".desktop"; its name the current language's Name without a
// final ".app".
std::optional<DictationInstalledApp> fromDesktopFile(const QString& path);

// The apps owning a window of the desktop's client list, in the list's order, each as its
// installed entry gives it (windows of apps without an installed entry are skipped).
// Main thread.
std::vector<DictationInstalledApp> runningApps(platform::Workspace& workspace, platform::InstalledApps& apps);

// The entries of the applications folders in order (an id found in an earlier folder
// shadows later ones, as the desktop reads them); unreadable or missing folders give
// nothing. Touches only the files: any thread.
std::vector<DictationInstalledApp> scanApplicationFolders(const QStringList& folders);

// The first entry of each identifier (compared lower-cased) with the excluded one left
// out, sorted by name, stable.
std::vector<DictationInstalledApp> uniqueSorted(const std::vector<DictationInstalledApp>& apps,
                                                const std::optional<QString>& excluding);

}  // namespace DictationInstalledApps

}  // namespace orbly
