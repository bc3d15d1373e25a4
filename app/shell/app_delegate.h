#pragma once

#include "app/settings/settings_window_presenter.h"
#include "app/shell/capture_shield.h"
#include "app/shell/hot_key_center.h"
#include "app/shell/modifier_key_tap.h"
#include "app/shell/menu_bar_item.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_services.h"
#include "app/shell/shortcuts_actions.h"
#include "app/shell/shortcuts_dbus.h"

#include <QDBusConnection>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace corvana {
class CorvanaThemeStore;
class DesktopAppearance;
}  // namespace corvana

namespace orbly {

class AppClipboardService;
class Clock;
class SettingsStore;
namespace platform {
class Platform;
}

// The work before anything shows: every default registered, the settings migrations run
// in their order, the updater started (once it lands).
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
        const Clock* clock = nullptr;
        std::function<void()> beep;
        // Makes the services for a new controller; by default the services that exist.
        std::function<NotchServices()> makeServices;
        std::function<void()> quit;
    };

    AppDelegate(platform::Platform& platform, Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The services the app has today, on the platform's services and the clock, each
    // created here. Without a shield no overlay panels hang under the
    // notch (the agents' overlay).
    static NotchServices makeServices(platform::Platform& platform, const Clock& clock,
                                      CaptureShield* shield = nullptr, QQmlEngine* engine = nullptr);
    // The clipboard service on the platform's clipboard, following the activity gate.
    static std::unique_ptr<AppClipboardService> makeClipboardService(platform::Platform& platform, const Clock& clock,
                                                                     ActivityGate* gate);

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

    // Notch actions, hot keys and scripted actions.
    HotKeyCenter& hotKeys() { return hotKeys_; }
    ModifierKeyTap& modifierKeyTap() { return modifierKeyTap_; }
    ShortcutsActions& shortcuts() { return shortcuts_; }
    // Offers the scripted actions on the connection that owns the app's name.
    bool exportShortcutsActions(QDBusConnection connection);

    // The settings window, for the tray's Settings entry and Ctrl+comma; installed as the
    // shared presenter.
    SettingsWindowPresenter& settingsWindow() { return *settingsWindow_; }

private:
    platform::Platform& platform_;
    Options options_;
    CaptureShield shield_;
    NotchActions actions_;
    HotKeyCenter hotKeys_;
    ModifierKeyTap modifierKeyTap_;
    ShortcutsActions shortcuts_;
    ShortcutsDBusService shortcutsService_;
    std::unique_ptr<corvana::DesktopAppearance> desktop_;
    std::unique_ptr<corvana::CorvanaThemeStore> theme_;
    std::unique_ptr<SettingsWindowPresenter> settingsWindow_;
    std::unique_ptr<MenuBarItem> menuBarItem_;
    std::unique_ptr<NotchController> notch_;
    bool terminated_ = false;
};

}  // namespace orbly
