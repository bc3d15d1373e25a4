/*
 * Turns desktop entry files and open windows into lists of applications a rule can name. Folder
 * scans and single picked files share one parser, which rejects anything but a visible application
 * and settles its identity and display name. Running applications come from window owners instead,
 * each looked up among the installed ones. Removing repeats and sorting is a separate last step
 * that takes a finished list, and no state is kept between calls.
 */
#include "app/dictation/dictation_installed_app_scan.h"

#include "platform/observers/app_identity.h"
#include "platform/observers/desktop_entry.h"
#include "platform/observers/workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace orbly::DictationInstalledApps {

namespace {

QString withoutDesktopSuffix(QString id) {
    if (id.endsWith(QLatin1String(".desktop"))) {
        id.chop(8);
    }
    return id;
}

// `id` is the desktop-file id the folder gives the file.
std::optional<DictationInstalledApp> readEntry(const QString& path, const QString& id) {
    bool application = false;
    bool hidden = false;
    QString name;
    QString icon;
    QString wmClass;
    // Best rank so far among the Name keys. Only a strictly higher rank replaces the name, so the
    // first of two equal matches stays, whatever order the translations come in.
    int nameRank = -1;
    const QString language = QLocale().name();
    const bool read = platform::readDesktopGroup(path, QLatin1String("[Desktop Entry]"), 2000,
                                                 [&](const QString& key, const QString& value) {
        if (key == QLatin1String("Type")) {
            application = value == QLatin1String("Application");
        } else if (key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden")) {
            // Either key hides the entry for good: NoDisplay=true followed by Hidden=false still
            // leaves it hidden.
            hidden = hidden || value == QLatin1String("true");
        } else if (key == QLatin1String("Icon")) {
            icon = platform::desktopStringValue(value);
        } else if (key == QLatin1String("StartupWMClass")) {
            wmClass = value;
        } else if (const int rank = platform::localisedKeyMatch(key, QLatin1String("Name"), language); rank > nameRank) {
            nameRank = rank;
            name = platform::desktopStringValue(value);
        }
        return true;
    });
    if (!read || !application || hidden || id.isEmpty()) {
        return std::nullopt;
    }
    QString bundleID = id;
    // The desktop-file id is tried before the window class, and the first one with a known
    // counterpart wins; with neither, the plain id stays. The emptiness test keeps an entry
    // without StartupWMClass from matching through an empty class.
    for (const QString& known : {id, wmClass}) {
        if (const auto counterpart = platform::AppIdentityResolver::counterpartBundleID(known); counterpart && !known.isEmpty()) {
            bundleID = *counterpart;
            break;
        }
    }
    return DictationInstalledApp{bundleID, platform::InstalledApps::withoutAppSuffix(name.isEmpty() ? id : name),
                                 QFileInfo(path).absoluteFilePath(), icon};
}

}  // namespace

// Only the file name counts here, not its folder: foo/bar.desktop gives "bar", while a scan of the
// folder above foo gives "foo-bar".
std::optional<DictationInstalledApp> fromDesktopFile(const QString& path) {
    if (!path.endsWith(QLatin1String(".desktop")) || !QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return readEntry(path, withoutDesktopSuffix(QFileInfo(path).fileName()));
}

std::vector<DictationInstalledApp> runningApps(platform::Workspace& workspace, platform::InstalledApps& apps) {
    std::vector<DictationInstalledApp> running;
    const auto windows = workspace.windowList();
    // A window list that can't be had gives the same empty result as a desktop without windows.
    if (!windows) {
        return running;
    }
    QSet<std::int32_t> seenPIDs;
    for (const platform::WindowInfo& window : *windows) {
        const std::int32_t pid = window.snapshot.ownerPID;
        // Windows without a usable process id are skipped, and a process with several windows is
        // looked up once. Two processes of one application can still give two equal entries, which
        // uniqueSorted reduces to one.
        if (pid <= 0 || seenPIDs.contains(pid)) {
            continue;
        }
        seenPIDs.insert(pid);
        const platform::AppIdentity identity = apps.resolve(platform::AppIdentityHints{pid, {}, {}, {}});
        if (const auto installed = apps.find(identity.bundleID)) {
            running.push_back(DictationInstalledApp{installed->bundleID,
                                                    platform::InstalledApps::withoutAppSuffix(installed->name),
                                                    installed->path, installed->icon});
        }
    }
    return running;
}

std::vector<DictationInstalledApp> scanApplicationFolders(const QStringList& folders) {
    std::vector<DictationInstalledApp> found;
    QSet<QString> seenIDs;
    for (const QString& folder : folders) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // applications/foo/bar.desktop is "foo-bar".
            const QString id = withoutDesktopSuffix(root.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-')));
            if (seenIDs.contains(id)) {
                continue;
            }
            // The id is claimed before the entry is read, so a hidden or unreadable entry in an
            // earlier folder also suppresses a visible one of the same id in a later folder.
            seenIDs.insert(id);
            if (auto app = readEntry(path, id)) {
                found.push_back(std::move(*app));
            }
        }
    }
    return found;
}

std::vector<DictationInstalledApp> uniqueSorted(const std::vector<DictationInstalledApp>& apps,
                                                const std::optional<QString>& excluding) {
    QSet<QString> seen;
    // Marking the excluded identifier as already seen lets the loop below drop it like any repeat.
    if (excluding) {
        seen.insert(excluding->toLower());
    }
    std::vector<DictationInstalledApp> kept;
    for (const DictationInstalledApp& app : apps) {
        if (seen.contains(app.id())) {
            continue;
        }
        seen.insert(app.id());
        kept.push_back(app);
    }
    const QCollator collator = dictationNameCollator();
    std::stable_sort(kept.begin(), kept.end(), [&collator](const DictationInstalledApp& a, const DictationInstalledApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return kept;
}

}  // namespace orbly::DictationInstalledApps
