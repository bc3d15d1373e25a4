#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// Resolves windows and processes to identities through the installed desktop files
// ($XDG_DATA_HOME and $XDG_DATA_DIRS, "applications" folders). The desktop files are read
// once, on first use.
class AppIdentityResolver {
public:
    // The folders holding desktop files, searched in order (the first id found wins).
    explicit AppIdentityResolver(QStringList applicationFolders = defaultApplicationFolders(),
                                 QString procRoot = QStringLiteral("/proc"));

    AppIdentity resolve(const AppIdentityHints& hints);

    static QStringList defaultApplicationFolders();
    // The bundle identifier of a known counterpart, matched on a desktop-file id, a window
    // class or an executable name without regard to case; nothing for other apps.
    static std::optional<QString> counterpartBundleID(const QString& name);

private:
    struct DesktopEntry {
        QString id;
        QString startupWMClass;
        // The file name of the program the entry runs.
        QString program;
    };
    void index();

    QStringList folders_;
    QString procRoot_;
    bool indexed_ = false;
    std::vector<DesktopEntry> entries_;
};

}  // namespace orbly::platform
