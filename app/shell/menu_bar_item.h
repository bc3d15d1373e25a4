#pragma once

#include <QIcon>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace corvana {
class CorvanaUpdater;
}

namespace orbly {

namespace platform {
class TrayHost;
}

// What the menu's entries do. An empty entry is a service that is not there: its menu
// entry stays in its place, disabled.
struct MenuBarActions {
    // Brings the app forward and shows the About window.
    std::function<void()> showAbout;
    std::function<bool()> canCheckForUpdates;
    std::function<void()> checkForUpdates;
    // Its pending update puts "Update Available (…)…" first in the menu and a dot on the
    // icon; the item follows its changes. Null: neither.
    corvana::CorvanaUpdater* updater = nullptr;
    // Fills the Keep Awake submenu (each time it opens).
    std::function<void(QMenu&)> fillKeepAwakeMenu;
    std::function<void()> showSettings;
    // Shows the welcome window again.
    std::function<void()> presentOnboarding;
    // Asks the application to terminate.
    std::function<void()> quit;
};

// The menu-bar item: a tray icon (StatusNotifierItem where the desktop hosts one) with
// the app's menu. Without a tray host the icon waits for one: Qt settles on a tray
// protocol when the first icon is made and never looks again, so the icon is made
// once a host is there (tray hosts often start after the apps of a login). The menu
// exists from the start.
class MenuBarItem : public QObject {
    Q_OBJECT
public:
    // No host given: the icon is made at once.
    explicit MenuBarItem(MenuBarActions actions, platform::TrayHost* host = nullptr, QObject* parent = nullptr);
    ~MenuBarItem() override;

    QMenu* menu() const { return menu_; }
    QAction* updateAvailableAction() const { return updateAvailable_; }
    QAction* aboutAction() const { return about_; }
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    QAction* keepAwakeAction() const { return keepAwake_; }
    QAction* settingsAction() const { return settings_; }
    QAction* helpAction() const { return help_; }
    QAction* welcomeAction() const { return welcome_; }
    QAction* quitAction() const { return quit_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }

    // Re-reads what can change while the app runs (the updater's state).
    void refresh();
    // The welcome window's entry, shown only while set (the root sets it once its area installed).
    void setPresentOnboarding(std::function<void()> present);

    // The icon and tooltip for the updater's state: with the dot while an update is pending.
    QIcon currentIcon() const;
    QString currentToolTip() const;

private:
    void makeTrayIcon();
    bool updatePending() const;

    MenuBarActions actions_;
    QMenu* menu_ = nullptr;
    QMenu* keepAwakeMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* updateAvailable_ = nullptr;
    QAction* updateSeparator_ = nullptr;
    QAction* about_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QAction* keepAwake_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* help_ = nullptr;
    QAction* welcome_ = nullptr;
    QAction* welcomeSeparator_ = nullptr;
    QAction* quit_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace orbly
