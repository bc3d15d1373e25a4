/*
 * Ties together desktop files on disk, running windows or processes, and bundle identifiers.
 * index() reads the desktop files into entries_ and notes the default audio player; resolve() goes
 * from a window's hints to an identity, while find() and launch() go from an identifier back to an
 * entry. Both directions use knownBundleID(), so an identifier given to a window leads back to an
 * installed app. Pointers to entries last only until the next index(), which launch(),
 * applications() and reload() run each time. displayName() adds a cache on top of whichever find()
 * the subclass has.
 */
#include "platform/observers/app_identity.h"

#include "platform/observers/desktop_entry.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace orbly::platform {

namespace {

// Linux apps that stand for apps the notch's catalogues name by bundle identifier. Keys
// are desktop-file ids, window classes and executable names, compared without case.
constexpr std::array<std::pair<const char*, const char*>, 47> kCounterparts{{
    {"firefox", "org.mozilla.firefox"},
    {"firefox-esr", "org.mozilla.firefox"},
    {"org.mozilla.firefox", "org.mozilla.firefox"},
    {"thunderbird", "org.mozilla.thunderbird"},
    {"org.mozilla.thunderbird", "org.mozilla.thunderbird"},
    {"chromium", "org.chromium.Chromium"},
    {"chromium-browser", "org.chromium.Chromium"},
    {"org.chromium.chromium", "org.chromium.Chromium"},
    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-stable", "com.google.Chrome"},
    {"com.google.chrome", "com.google.Chrome"},
    {"microsoft-edge", "com.microsoft.edgemac"},
    {"microsoft-edge-stable", "com.microsoft.edgemac"},
    {"com.microsoft.edge", "com.microsoft.edgemac"},
    {"vivaldi-stable", "com.vivaldi.Vivaldi"},
    {"vivaldi", "com.vivaldi.Vivaldi"},
    {"com.vivaldi.vivaldi", "com.vivaldi.Vivaldi"},
    {"brave-browser", "com.brave.Browser"},
    {"com.brave.browser", "com.brave.Browser"},
    {"opera", "com.operasoftware.Opera"},
    {"com.opera.opera", "com.operasoftware.Opera"},
    {"spotify", "com.spotify.client"},
    {"com.spotify.client", "com.spotify.client"},
    {"zoom", "us.zoom.xos"},
    {"us.zoom.zoom", "us.zoom.xos"},
    {"teams-for-linux", "com.microsoft.teams2"},
    {"com.github.ismaelmartinez.teams_for_linux", "com.microsoft.teams2"},
    {"skypeforlinux", "com.skype.skype"},
    {"skype", "com.skype.skype"},
    {"com.skype.client", "com.skype.skype"},
    {"webex", "Cisco-Systems.Spark"},
    {"signal-desktop", "org.whispersystems.signal-desktop"},
    {"signal", "org.whispersystems.signal-desktop"},
    {"org.signal.signal", "org.whispersystems.signal-desktop"},
    {"slack", "com.tinyspeck.slackmacgap"},
    {"com.slack.slack", "com.tinyspeck.slackmacgap"},
    {"discord", "com.hnc.Discord"},
    {"com.discordapp.discord", "com.hnc.Discord"},
    // One identifier for Telegram, the one the call catalogue lists among its chat apps.
    {"telegram-desktop", "ru.keepcoder.Telegram"},
    {"telegramdesktop", "ru.keepcoder.Telegram"},
    {"org.telegram.desktop", "ru.keepcoder.Telegram"},
    {"keepassxc", "org.keepassxc.keepassxc"},
    {"org.keepassxc.keepassxc", "org.keepassxc.keepassxc"},
    {"1password", "com.agilebits.onepassword"},
    {"alacritty", "io.alacritty"},
    {"org.alacritty.alacritty", "io.alacritty"},
    {"zulip", "com.zulip.Zulip"},
}};

// Works on its own copy and cuts the 8 characters of the suffix, matched with case:
// "firefox.desktop" becomes "firefox", and an id without the suffix comes back unchanged.
QString withoutDesktopSuffix(QString id) {
    if (id.endsWith(QLatin1String(".desktop"))) {
        id.chop(8);
    }
    return id;
}

}  // namespace

// Built on the first call and kept for the program's life, so the reference may be held. Lookups
// in a QSet respect case, which is why some names are listed in two spellings.
const QSet<QString>& passwordManagerIdentities() {
    static const QSet<QString> identities = {
        QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"),
        QStringLiteral("bitwarden"),               QStringLiteral("Bitwarden"),
        QStringLiteral("com.bitwarden.desktop"),   QStringLiteral("1password"),
        QStringLiteral("1Password"),               QStringLiteral("com.1password.1password"),
    };
    return identities;
}

// Cuts one suffix of 4 characters: "Notes.APP" gives "Notes", and "Notes.app.app" gives
// "Notes.app".
QString InstalledApps::withoutAppSuffix(const QString& name) {
    return name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive) ? name.left(name.size() - 4) : name;
}

QString InstalledApps::displayName(const QString& bundleID) {
    if (const auto cached = names_.constFind(bundleID); cached != names_.constEnd()) {
        return *cached;
    }
    const auto app = find(bundleID);
    const QString name = app && !app->name.isEmpty() ? withoutAppSuffix(app->name) : bundleID;
    // The fallback is kept as well: once an identifier without an entry has been asked for, it
    // stays its own name here, even if the app is installed later.
    names_.insert(bundleID, name);
    return name;
}

std::optional<InstalledApp> FakeInstalledApps::find(const QString& bundleID) {
    for (const InstalledApp& app : apps) {
        // An empty identifier finds nothing, even if an app in the list has an empty one.
        if (!bundleID.isEmpty() && app.bundleID.compare(bundleID, Qt::CaseInsensitive) == 0) {
            return app;
        }
    }
    return std::nullopt;
}

std::expected<void, DesktopLaunchError> FakeInstalledApps::launch(const QString& bundleID) {
    if (!find(bundleID)) {
        return std::unexpected(DesktopLaunchError{DesktopLaunchError::Kind::unreadable, bundleID});
    }
    // Records the identifier as the caller spelled it, which may differ in case from the app's
    // own.
    launched.push_back(bundleID);
    return {};
}

// Uses the desktop-file hint alone for the bundle identifier: the window class is only passed
// through, the pid is ignored, and without a hint the identifier stays empty.
AppIdentity FakeInstalledApps::resolve(const AppIdentityHints& hints) {
    AppIdentity identity;
    identity.windowClass = hints.windowClass;
    identity.desktopFileID = withoutDesktopSuffix(hints.desktopFileHint);
    const auto bundle = AppIdentityResolver::counterpartBundleID(identity.desktopFileID);
    identity.bundleID = bundle ? *bundle : identity.desktopFileID;
    return identity;
}

// Reads no desktop file yet; the first call that needs entries does so through ensureIndexed().
AppIdentityResolver::AppIdentityResolver(QStringList applicationFolders, QString procRoot, QString language,
                                         QStringList mimeAppsFiles)
    : folders_(std::move(applicationFolders)),
      mimeAppsFiles_(std::move(mimeAppsFiles)),
      procRoot_(std::move(procRoot)),
      language_(language.isEmpty() ? QLocale().name() : std::move(language)) {}

QStringList AppIdentityResolver::defaultApplicationFolders() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QStringList AppIdentityResolver::defaultMimeAppsFiles() {
    QStringList desktops;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        desktops.append(desktop.toLower());
    }
    // Within a folder the desktop-specific files come before the plain one, as
    // defaultAudioPlayer() takes the first answer. "ubuntu:GNOME" gives ubuntu-mimeapps.list,
    // gnome-mimeapps.list, then mimeapps.list.
    const auto inFolder = [&desktops](const QString& folder, QStringList& files) {
        for (const QString& desktop : desktops) {
            files.append(folder + QLatin1Char('/') + desktop + QLatin1String("-mimeapps.list"));
        }
        files.append(folder + QLatin1String("/mimeapps.list"));
    };
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        inFolder(folder, files);
    }
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        inFolder(folder, files);
    }
    return files;
}

// Takes the first non-empty id of the first file that has one: the value
// ";vlc.desktop;mpv.desktop" gives "vlc". A file whose audio/mpeg line is missing or blank leaves
// the choice to the next file. Whether the handler is installed is not checked here.
std::optional<QString> AppIdentityResolver::defaultAudioPlayer(const QStringList& mimeAppsFiles) {
    for (const QString& path : mimeAppsFiles) {
        std::optional<QString> handler;
        readDesktopGroup(path, QLatin1String("[Default Applications]"), 10000, [&handler](const QString& key, const QString& value) {
            if (key != QLatin1String("audio/mpeg")) {
                return true;
            }
            for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (const QString trimmed = withoutDesktopSuffix(id.trimmed()); !trimmed.isEmpty()) {
                    handler = trimmed;
                    return false;
                }
            }
            return true;
        });
        if (handler) {
            return handler;
        }
    }
    return std::nullopt;
}

// The order of the names is their priority, and the table goes before the audio player: a default
// player with the id "spotify" remains com.spotify.client. Needs index() to have run, since that
// sets defaultAudioPlayer_.
std::optional<QString> AppIdentityResolver::knownBundleID(const QString& desktopFileID, const QStringList& names) const {
    for (const QString& name : names) {
        if (const auto bundle = counterpartBundleID(name)) {
            return bundle;
        }
    }
    if (defaultAudioPlayer_ && !desktopFileID.isEmpty() && desktopFileID == *defaultAudioPlayer_) {
        return QString::fromLatin1(musicPlayerBundleID);
    }
    return std::nullopt;
}

std::optional<QString> AppIdentityResolver::counterpartBundleID(const QString& name) {
    if (name.isEmpty()) {
        return std::nullopt;
    }
    // The first key that matches wins. Several keys share one bundle identifier, so the way back
    // is found by computing each entry's identifier in entryFor() and not by searching this table
    // in reverse.
    for (const auto& [key, bundle] : kCounterparts) {
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(bundle);
        }
    }
    return std::nullopt;
}

// Keeps resolve() and find() from reading the disk on every call; after the first index they see
// new files only once something calls index() again.
void AppIdentityResolver::ensureIndexed() {
    if (!indexed_) {
        index();
    }
}

void AppIdentityResolver::index() {
    indexed_ = true;
    // Ends the life of every DesktopEntry pointer handed out before, so callers must look entries
    // up after indexing, as launch() does.
    entries_.clear();
    defaultAudioPlayer_ = defaultAudioPlayer(mimeAppsFiles_);
    QSet<QString> seen;
    for (const QString& folder : folders_) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id of applications/foo/bar.desktop is "foo-bar".
            const QString id = withoutDesktopSuffix(root.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-')));
            if (seen.contains(id)) {
                continue;
            }
            // Marked as seen before the file is read: an entry that is hidden or cannot be read in
            // an earlier folder still masks the same id in later ones.
            seen.insert(id);
            // The values are given by position, so the order of DesktopEntry's fields matters. The
            // first true makes a file without a Type line count as an application.
            DesktopEntry entry{id, path, {}, {}, {}, {}, true, false, false};
            // Starts below 0 so that a match ranked 0 is taken. Names ranked 0, 2 and 1 in file
            // order leave the one ranked 2, so the order of the lines does not decide; of equal
            // ranks the first stays.
            int nameRank = -1;
            // Desktop files are small; a broken huge one is cut off.
            const bool read = readDesktopGroup(path, QLatin1String("[Desktop Entry]"), 2000, [&](const QString& key, const QString& value) {
                if (key == QLatin1String("StartupWMClass")) {
                    entry.startupWMClass = value;
                } else if (key == QLatin1String("Exec")) {
                    // The file name of the program it runs; nothing for a broken line.
                    const auto arguments = desktopExecArguments(value, {});
                    entry.program = arguments ? QFileInfo(arguments->front()).fileName() : QString();
                } else if (key == QLatin1String("Icon")) {
                    entry.icon = desktopStringValue(value);
                } else if (key == QLatin1String("Type")) {
                    entry.application = value == QLatin1String("Application");
                } else if (key == QLatin1String("NoDisplay")) {
                    entry.noDisplay = value == QLatin1String("true");
                } else if (key == QLatin1String("Hidden")) {
                    entry.hidden = value == QLatin1String("true");
                } else if (key == QLatin1String("Categories")) {
                    entry.terminalEmulator =
                        value.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(QLatin1String("TerminalEmulator"));
                } else if (const int rank = localisedKeyMatch(key, QLatin1String("Name"), language_); rank > nameRank) {
                    nameRank = rank;
                    entry.name = desktopStringValue(value);
                }
                return true;
            });
            if (read) {
                entries_.push_back(std::move(entry));
            }
        }
    }
}

// Tries the clues in a fixed order and stops at the first entry found: the window's own
// desktop-file hint, StartupWMClass, the entry's id, then the program's file name. The entry gives
// the desktop-file id, from which, with the other names, the bundle identifier is chosen.
AppIdentity AppIdentityResolver::resolve(const AppIdentityHints& hints) {
    ensureIndexed();
    AppIdentity identity;
    identity.windowClass = hints.windowClass;
    QString programName;
    if (hints.pid && *hints.pid > 0) {
        const QString exe = QFile::symLinkTarget(QStringLiteral("%1/%2/exe").arg(procRoot_).arg(*hints.pid));
        // An empty target, as for a process that has ended or may not be read, leaves the program
        // name empty, and the remaining hints decide.
        if (!exe.isEmpty()) {
            identity.executable = exe;
            programName = QFileInfo(exe).fileName();
        }
    }

    const auto find = [this](auto&& matches) -> const DesktopEntry* {
        for (const DesktopEntry& entry : entries_) {
            if (matches(entry)) {
                return &entry;
            }
        }
        return nullptr;
    };
    const auto same = [](const QString& a, const QString& b) {
        return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const QString hint = withoutDesktopSuffix(hints.desktopFileHint);
    const DesktopEntry* entry = nullptr;
    if (!hint.isEmpty()) {
        entry = find([&](const DesktopEntry& e) { return e.id == hint; });
    }
    // StartupWMClass is tried for both names before any id is, so a match on the instance name
    // here goes before an id equal to the class name.
    for (const QString& name : {hints.windowClass, hints.windowInstance}) {
        if (!entry && !name.isEmpty()) {
            entry = find([&](const DesktopEntry& e) { return same(e.startupWMClass, name); });
        }
    }
    for (const QString& name : {hints.windowClass, hints.windowInstance}) {
        if (!entry && !name.isEmpty()) {
            entry = find([&](const DesktopEntry& e) { return same(e.id, name); });
        }
    }
    // Tried last, as several entries may run the same program; the first one indexed is then
    // taken.
    if (!entry && !programName.isEmpty()) {
        entry = find([&](const DesktopEntry& e) { return same(e.program, programName); });
    }
    if (entry) {
        identity.desktopFileID = entry->id;
    } else if (!hint.isEmpty()) {
        // A hint that matches no installed entry is still kept as the desktop-file id, and so can
        // still reach the counterpart table.
        identity.desktopFileID = hint;
    }

    // All the names are tried, so a window without an entry can have a counterpart: the class
    // "Google-chrome" gives com.google.Chrome.
    if (const auto bundle = knownBundleID(identity.desktopFileID,
                                          {identity.desktopFileID, hints.windowClass, hints.windowInstance, programName})) {
        identity.bundleID = *bundle;
        return identity;
    }
    // The instance name is no fallback here. With all three empty, the bundle identifier stays
    // empty.
    for (const QString& name : {identity.desktopFileID, hints.windowClass, programName}) {
        if (!name.isEmpty()) {
            identity.bundleID = name;
            break;
        }
    }
    return identity;
}

// Computes the identifier from the entry alone, with the same rules as resolve(): an entry
// "my-browser" that runs "firefox" carries org.mozilla.firefox. A missing Name is filled with the
// id, so lists have something to show.
InstalledApp AppIdentityResolver::installedApp(const DesktopEntry& entry) const {
    QString bundleID = entry.id;
    if (const auto bundle = knownBundleID(entry.id, {entry.id, entry.startupWMClass, entry.program})) {
        bundleID = *bundle;
    }
    return InstalledApp{bundleID, entry.id, entry.name.isEmpty() ? entry.id : entry.name, entry.icon,
                        entry.terminalEmulator, entry.path};
}

const AppIdentityResolver::DesktopEntry* AppIdentityResolver::entryFor(const QString& bundleID) {
    if (bundleID.isEmpty()) {
        return nullptr;
    }
    ensureIndexed();
    const DesktopEntry* byID = nullptr;
    for (const DesktopEntry& entry : entries_) {
        // Entries marked NoDisplay are not skipped: find() and launch() reach them although
        // applications() leaves them out.
        if (entry.hidden) {
            continue;
        }
        // A counterpart's entry wins over an entry that merely has the identifier's name.
        if (installedApp(entry).bundleID.compare(bundleID, Qt::CaseInsensitive) == 0) {
            return &entry;
        }
        // Matters for entries that carry a counterpart's identifier: "firefox" is not the computed
        // identifier org.mozilla.firefox, yet it still finds that entry by id. Only remembered,
        // because a later entry may match above.
        if (!byID && entry.id.compare(bundleID, Qt::CaseInsensitive) == 0) {
            byID = &entry;
        }
    }
    return byID;
}

std::optional<InstalledApp> AppIdentityResolver::find(const QString& bundleID) {
    // The result is a copy, so it stays valid when the index is rebuilt.
    if (const DesktopEntry* entry = entryFor(bundleID)) {
        return installedApp(*entry);
    }
    return std::nullopt;
}

std::expected<void, DesktopLaunchError> AppIdentityResolver::launch(const QString& bundleID) {
    // Read afresh: the entry may have gone or changed since the index was made.
    index();
    // Must follow index(), as the pointer leads into the new entries_. The path comes from that
    // entry, so the file launched is the one that wins among the folders now.
    const DesktopEntry* entry = entryFor(bundleID);
    if (!entry) {
        return std::unexpected(DesktopLaunchError{DesktopLaunchError::Kind::unreadable,
                                                  bundleID + QStringLiteral(" is not installed")});
    }
    return launchDesktopEntry(entry->path, language_);
}

std::vector<InstalledApp> AppIdentityResolver::applications() {
    index();
    std::vector<InstalledApp> apps;
    for (const DesktopEntry& entry : entries_) {
        // Hidden entries are in entries_ to mask later folders, so they have to be filtered out
        // here.
        if (entry.application && !entry.hidden && !entry.noDisplay) {
            apps.push_back(installedApp(entry));
        }
    }
    // In the order of the names' language.
    QCollator collator{QLocale(language_)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare as equal; the stable sort then keeps them in index
    // order, that is, by folder.
    std::stable_sort(apps.begin(), apps.end(),
                     [&collator](const InstalledApp& a, const InstalledApp& b) { return collator.compare(a.name, b.name) < 0; });
    return apps;
}

}  // namespace orbly::platform
