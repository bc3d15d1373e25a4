#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace orbly {

// The menu-bar item: a tray icon with the app's menu.
class MenuBarItem : public QObject {
    Q_OBJECT
public:
    explicit MenuBarItem(QObject* parent = nullptr);
    ~MenuBarItem() override;

    QMenu* menu() const { return menu_; }
    QAction* quitAction() const { return quit_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }

private:
    QMenu* menu_ = nullptr;
    QAction* quit_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace orbly
