#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/observers/desktop_entry.h"

#include <expected>
#include <optional>
#include <vector>

class QIcon;

namespace orbly::platform {

// An application as the notch identifies it: by a bundle identifier. A Linux app that is
// the counterpart of an app known by its bundle identifier carries that one; any other
// carries its desktop-file id (without ".desktop"), or, without a desktop file, its
// window class or the name of its executable.
struct AppIdentity {
    QString bundleID;
    // Without ".desktop"; empty when no desktop file was found.
    QString desktopFileID;
    QString windowClass;
    // The absolute path of the process's executable, when readable.
    QString executable;

    bool operator==(const AppIdentity&) const = default;
};

// Identities of Linux password managers that the counterpart table does not turn into
// the bundle identifiers the clipboard's policy lists (desktop-file ids, window classes):
// their copies are never captured either.
const QSet<QString>& passwordManagerIdentities();

// What a window or process tells about its application.
struct AppIdentityHints {
    std::optional<int> pid;
    // WM_CLASS: the instance name and the class name.
    QString windowInstance;
    QString windowClass;
    // A desktop-file id the window names itself (_GTK_APPLICATION_ID,
    // _KDE_NET_WM_DESKTOP_FILE), with or without ".desktop".
    QString desktopFileHint;
};

// An installed application, as its desktop entry presents it.
struct InstalledApp {
    // The identity it carries: a known counterpart's bundle identifier, else its
    // desktop-file id.
    QString bundleID;
    // Without ".desktop".
    QString desktopFileID;
    // The entry's Name in the current language.
    QString name;
    // The entry's Icon: a name in the icon theme or an absolute path; empty when none.
    QString icon;
    // Its Categories name TerminalEmulator (a terminal pastes its own way).
    bool terminalEmulator = false;
    // The absolute path of its desktop file; empty when not known (fakes set it by hand).
    QString path = {};

    bool operator==(const InstalledApp&) const = default;
};

// The installed applications, found by the bundle identifier an identity carries (the
// reverse of resolving a window).
class InstalledApps {
public:
    virtual ~InstalledApps() = default;
    // The installed entry of that identifier, compared without regard to case; nothing
    // when no installed entry carries it.
    virtual std::optional<InstalledApp> find(const QString& bundleID) = 0;

    // The name a user knows the app by: its installed entry's localised Name without a
    // final ".app" (in any case), else the identifier itself. Looked up once per
    // identifier and kept for this object's life, not refreshed. Main thread.
    QString displayName(const QString& bundleID);
    // The installed entry's Icon, from the icon theme or its absolute path. Kept once
    // found; none (and asked again next time, for an app installed later) when no entry
    // carries the identifier or its icon cannot be found. Main thread of a
    // QGuiApplication.
    std::optional<QIcon> icon(const QString& bundleID);
    // A desktop entry's Icon value as an icon: an absolute path to an image file, else a
    // name in the icon theme (or its fallback folders); none when nothing draws it.
    static std::optional<QIcon> iconNamed(const QString& nameOrPath);
    // A name without a final ".app" (in any case).
    static QString withoutAppSuffix(const QString& name);
    // The applications a user may pick (entries that show in menus), sorted by name,
    // read afresh so that apps installed meanwhile are there.
    virtual std::vector<InstalledApp> applications() = 0;
    // The identity of a window or process (see AppIdentityResolver::resolve).
    virtual AppIdentity resolve(const AppIdentityHints& hints) = 0;
    // Starts the installed entry of that identifier (as find() finds it), read afresh,
    // without waiting for it; an error when none is installed or it does not start.
    virtual std::expected<void, DesktopLaunchError> launch(const QString& bundleID) = 0;
    // Reads the installed entries again, so that find() sees apps installed or removed
    // since (the names and icons already kept stay).
    virtual void reload() {}

private:
    QHash<QString, QString> names_;
    // QIcon values, kept as variants so that this header and app_identity.cpp need no
    // Qt Gui: the now-playing helper builds them without it. See app_icons.cpp.
    QHash<QString, QVariant> icons_;
};

// For tests: the installed apps set by hand.
class FakeInstalledApps final : public InstalledApps {
public:
    std::optional<InstalledApp> find(const QString& bundleID) override;
    std::vector<InstalledApp> applications() override { return apps; }
    // The counterpart table on the desktop-file hint, else the hint itself.
    AppIdentity resolve(const AppIdentityHints& hints) override;
    // Records the identifier of an installed app.
    std::expected<void, DesktopLaunchError> launch(const QString& bundleID) override;

    std::vector<InstalledApp> apps;
    std::vector<QString> launched;
};

// Resolves windows and processes to identities through the installed desktop files
// ($XDG_DATA_HOME and $XDG_DATA_DIRS, "applications" folders), and bundle identifiers
// back to installed entries. The desktop files are read once, on first use, and again
// each time the applications are listed; so is the desktop's default audio player (the
// first `audio/mpeg` handler the mimeapps.list files name), which stands for the
// system's music player ("com.apple.Music") unless the counterpart table maps it to
// another app.
class AppIdentityResolver final : public InstalledApps {
public:
    // The folders holding desktop files, searched in order (the first id found wins).
    // `language` picks the localised names ("de_DE"; the current locale's when empty).
    explicit AppIdentityResolver(QStringList applicationFolders = defaultApplicationFolders(),
                                 QString procRoot = QStringLiteral("/proc"), QString language = {},
                                 QStringList mimeAppsFiles = defaultMimeAppsFiles());

    AppIdentity resolve(const AppIdentityHints& hints) override;

    // Through the counterpart table backwards, else the identifier taken as a
    // desktop-file id. An entry marked Hidden counts as not installed.
    std::optional<InstalledApp> find(const QString& bundleID) override;
    std::vector<InstalledApp> applications() override;
    // The entry's Exec line run as the desktop entry rules say (launchDesktopEntry), from
    // the files as they are now.
    std::expected<void, DesktopLaunchError> launch(const QString& bundleID) override;
    void reload() override { index(); }

    static QStringList defaultApplicationFolders();
    // The mimeapps.list files in the order XDG reads them, the user's first: the
    // desktop-specific and plain files of $XDG_CONFIG_HOME and $XDG_CONFIG_DIRS, then
    // those in the "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static QStringList defaultMimeAppsFiles();
    // The desktop-file id of the first `audio/mpeg` default handler in the files, in
    // order; none when no file names one.
    static std::optional<QString> defaultAudioPlayer(const QStringList& mimeAppsFiles);
    // The bundle identifier the desktop's default audio player carries.
    static constexpr const char* musicPlayerBundleID = "com.apple.Music";
    // The bundle identifier of a known counterpart, matched on a desktop-file id, a window
    // class or an executable name without regard to case; nothing for other apps.
    static std::optional<QString> counterpartBundleID(const QString& name);

private:
    struct DesktopEntry {
        QString id;
        QString path;
        QString startupWMClass;
        // The file name of the program the entry runs.
        QString program;
        QString name;
        QString icon;
        bool application = true;
        bool noDisplay = false;
        bool hidden = false;
        bool terminalEmulator = false;
    };
    void index();
    void ensureIndexed();
    InstalledApp installedApp(const DesktopEntry& entry) const;
    // The entry find() answers with; null when none.
    const DesktopEntry* entryFor(const QString& bundleID);
    // The table's identifier for any of the names, else the music player's for the
    // default audio player's desktop-file id.
    std::optional<QString> knownBundleID(const QString& desktopFileID, const QStringList& names) const;

    QStringList folders_;
    QStringList mimeAppsFiles_;
    std::optional<QString> defaultAudioPlayer_;
    QString procRoot_;
    QString language_;
    bool indexed_ = false;
    std::vector<DesktopEntry> entries_;
};

}  // namespace orbly::platform
