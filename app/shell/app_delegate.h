#pragma once

#include "app/shell/capture_shield.h"
#include "app/shell/feature_bus.h"
#include "app/shell/hot_key_center.h"
#include "app/shell/modifier_key_tap.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_look.h"
#include "app/shell/shortcuts_actions.h"
#include "app/shell/shortcuts_dbus.h"

#include <QDBusConnection>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QQmlEngine;

namespace corvana {
class CorvanaThemeStore;
class DesktopAppearance;
}  // namespace corvana

namespace orbly {

class Clock;
class MenuBarItem;
class NotchController;
class SettingsStore;
struct NotchEnvironment;
struct NotchServices;
namespace platform {
class Platform;
}

// The work before anything shows: every default registered, the settings migrations run
// in their order, the app's identity set for the UI kit's links, the updater started.
namespace OrblyApp {

// Registers the notch-surface defaults, the panel defaults and the features' defaults,
// in that order, then runs the known-tabs, jar-layout and clipboard-privacy migrations.
// `appFolder` is where "clipboard.json" would be; none counts as no file.
void prepare(SettingsStore& settings, const QVariantMap& featureDefaults,
             const std::optional<std::filesystem::path>& appFolder);

}  // namespace OrblyApp

// The application delegate: at launch the theme, the notch controller and the first-run
// windows; orbly:// URLs to the notch actions; the controller's teardown at quit.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Null: panels get no views (tests of the logic).
        QQmlEngine* engine = nullptr;
        // The app's theme store, applied at launch and pointed at the desktop; without one
        // the delegate makes its own over the platform's settings.
        corvana::CorvanaThemeStore* theme = nullptr;
        const Clock* clock = nullptr;
        std::function<void()> beep;
        // Makes the services for a new controller; by default none.
        std::function<NotchServices()> makeServices;
        std::function<void()> quit;
        // What the composition root adds for its features; each may be unset.
        // The settings window (the tray's entry, Ctrl+comma, a second launch) and its build
        // ahead of time once the notch is up.
        std::function<void()> showSettings;
        std::function<void()> prepareSettings;
        std::function<void(QMenu&)> fillKeepAwakeMenu;
        // The About window (the tray's entry).
        std::function<void()> showAbout;
        // Right before the controller is made, then what the panel's models and card need.
        std::function<void()> launching;
        std::function<void(NotchEnvironment&)> configure;
        // Once the controller is made, before it starts.
        std::function<void(NotchController&)> controllerMade;
        // At the end of launching, once the controller has started.
        std::function<void()> launched;
        // When the delegate goes: before the controller goes and after.
        std::function<void()> beforeNotchGoes;
        std::function<void()> afterNotchGoes;
    };

    AppDelegate(platform::Platform& platform, Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // URLs from the launch's command line or from a second launch, in order.
    void openURLs(const QStringList& urls);
    // The app launched again without URLs: shows the settings window, the menu's road
    // for a desktop that shows no tray.
    void reopen();
    // Runs the controller's teardown once, when there is a controller.
    void applicationWillTerminate();

    NotchController* notch() const { return notch_.get(); }
    NotchActions& actions() { return actions_; }
    MenuBarItem& menuBarItem() { return *menuBarItem_; }
    CaptureShield& captureShield() { return shield_; }
    // The app's look: its engine's, or one of its own without views.
    NotchLook& look() { return *look_; }

    // Notch actions, hot keys and scripted actions.
    HotKeyCenter& hotKeys() { return hotKeys_; }
    // The state the features share, outliving the controller.
    FeatureBus& bus() { return bus_; }
    ModifierKeyTap& modifierKeyTap() { return modifierKeyTap_; }
    ShortcutsActions& shortcuts() { return shortcuts_; }
    // Offers the scripted actions on the connection that owns the app's name.
    bool exportShortcutsActions(QDBusConnection connection);

private:
    platform::Platform& platform_;
    Options options_;
    FeatureBus bus_;
    CaptureShield shield_;
    NotchActions actions_;
    HotKeyCenter hotKeys_;
    ModifierKeyTap modifierKeyTap_;
    ShortcutsActions shortcuts_;
    ShortcutsDBusService shortcutsService_;
    std::unique_ptr<corvana::DesktopAppearance> desktop_;
    std::unique_ptr<corvana::CorvanaThemeStore> ownTheme_;
    QPointer<corvana::CorvanaThemeStore> theme_;
    std::unique_ptr<MenuBarItem> menuBarItem_;
    std::unique_ptr<NotchController> notch_;
    std::unique_ptr<NotchLook> ownLook_;
    QPointer<NotchLook> look_;
    bool terminated_ = false;
};

}  // namespace orbly
