/*
 * Runs the app from settings to shutdown. `prepare` readies the stored settings and the updater,
 * the constructor wires the shared actions, shortcuts and tray menu, and
 * applicationDidFinishLaunching builds the theme, the environment and the notch controller. The
 * hooks in Options run at fixed points in between, and those left unset are skipped.
 * applicationWillTerminate tears the notch down, and the destructor then releases it and cuts the
 * links to objects that may live on.
 */
#include "app/shell/app_delegate.h"

#include "app/shell/app_info.h"
#include "app/shell/app_links.h"
#include "app/shell/app_updates.h"

#include "app/shell/menu_bar_item.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_services.h"
#include "app/shell/panel_keyboard.h"
#include "app/shell/notch_look.h"

#include "corvana/ui/corvana_links.h"
#include "corvana/ui/corvana_theme_store.h"
#include "corvana/updates/corvana_updater.h"
#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <system_error>

namespace orbly {

namespace {

// After launch, when the notch's first show and the services' first reads are done.
constexpr int kSettingsPrepareDelayMs = 1500;

// Without an app folder, shelfOutputFolder keeps its default value. The path is only put together
// here; no folder is created.
ShortcutsActions::Options shortcutsOptions(const platform::Platform& platform) {
    ShortcutsActions::Options options;
    options.tasks = platform.tasks();
    if (const auto folder = appFolder()) {
        options.shelfOutputFolder = QString::fromStdString((*folder / "Shelf Output").string());
    }
    options.temporaryFolder = QDir::tempPath();
    return options;
}

}  // namespace

void OrblyApp::prepare(SettingsStore& settings, const QVariantMap& featureDefaults,
                       const std::optional<std::filesystem::path>& appFolder) {
    settings.registerDefaults(OrblyDefaults::registrationDefaults());
    settings.registerDefaults(OrblyDefaults::panelDefaults());
    settings.registerDefaults(featureDefaults);
    OrblyDefaults::migrateKnownTabs(settings);
    OrblyDefaults::migrateJarLayout(settings);
    bool historyExists = false;
    if (appFolder) {
        // The error_code overload reports a failed lookup instead of throwing. With no app folder,
        // or with a lookup error, the migration is told that there is no history.
        std::error_code error;
        historyExists = std::filesystem::exists(*appFolder / "clipboard.json", error) && !error;
    }
    OrblyDefaults::migrateClipboardPrivacy(settings, historyExists);
    corvana::CorvanaAppIdentity::shared().configure(QStringLiteral("orbly"), QStringLiteral("Orbly"));
    AppLinks::configure(appInfo());
    AppUpdates::start(corvana::CorvanaUpdater::shared(), settings, appInfo());
}

AppDelegate::AppDelegate(platform::Platform& platform, Options options, QObject* parent)
    : QObject(parent),
      platform_(platform),
      options_(std::move(options)),
      shield_(platform.settings(), platform.panels()),
      actions_(options_.beep, options_.clock, &platform.keyTap()),
      hotKeys_(platform.hotKeys()),
      modifierKeyTap_(&platform.keyTap()),
      shortcuts_(actions_, shortcutsOptions(platform)),
      shortcutsService_(shortcuts_) {
    // With an engine the look comes from NotchLook::of and is only borrowed; without one, ownLook_
    // owns it. The rest of the class uses look_ in both cases.
    if (options_.engine) {
        look_ = &NotchLook::of(*options_.engine);
    } else {
        ownLook_ = std::make_unique<NotchLook>();
        look_ = ownLook_.get();
    }
    // Launch calls makeServices unconditionally, and calling an empty std::function throws, so a
    // default stands in.
    if (!options_.makeServices) {
        options_.makeServices = [] { return NotchServices(); };
    }
    // The open panel would cover the settings window's title bar and tabs.
    const auto showSettings = [this] {
        // The keyboard is looked up at each call and may be null, in which case there is no panel
        // to close.
        if (PanelKeyboard* keys = actions_.keyboard()) {
            keys->closePanel();
        }
        if (options_.showSettings) {
            options_.showSettings();
        }
    };
    // Copied, changed and set back, so that the collaborators already in place are kept.
    NotchActions::Collaborators collaborators = actions_.collaborators();
    collaborators.showSettings = showSettings;
    actions_.setCollaborators(std::move(collaborators));

    MenuBarActions menu;
    // The welcome window's entry is set by the root once its area is installed.
    if (options_.showAbout) {
        menu.showAbout = options_.showAbout;
    }
    corvana::CorvanaUpdater& updater = corvana::CorvanaUpdater::shared();
    menu.updater = &updater;
    menu.canCheckForUpdates = [&updater] { return updater.canCheckForUpdates(); };
    menu.checkForUpdates = [&updater] { updater.checkForUpdates(); };
    // Reads options_ when the menu is filled, which ties the closure to the life of this object.
    // With no filler set, the menu is left as it was passed in.
    menu.fillKeepAwakeMenu = [this](QMenu& keepAwake) {
        if (options_.fillKeepAwakeMenu) {
            options_.fillKeepAwakeMenu(keepAwake);
        }
    };
    menu.showSettings = showSettings;
    menu.quit = options_.quit;
    menuBarItem_ = std::make_unique<MenuBarItem>(std::move(menu), &platform.trayHost());
}

// The hooks bracket the controller's release: beforeNotchGoes still finds it alive, and
// afterNotchGoes runs once it is destroyed.
AppDelegate::~AppDelegate() {
    if (options_.beforeNotchGoes) {
        options_.beforeNotchGoes();
    }
    notch_.reset();
    if (options_.afterNotchGoes) {
        options_.afterNotchGoes();
    }
    // The look may outlive this object, so the settings and haptics pointers given to it at launch
    // are taken back.
    if (look_) {
        look_->configure(nullptr, nullptr);
    }
    // desktop_ is owned here while the theme may come from the options, so the theme has to let go
    // of the appearance before it is destroyed. theme_ is null if launch never ran.
    if (theme_) {
        theme_->setDesktopAppearance(nullptr);
    }
}

// The order carries the dependencies: the appearance and theme come first, then the environment,
// then the hooks that may extend it, and last the controller that takes it over.
void AppDelegate::applicationDidFinishLaunching() {
    // Made once: a later call keeps the same appearance and theme and only applies the theme
    // again.
    if (!desktop_) {
        desktop_ = std::make_unique<corvana::PortalDesktopAppearance>();
        if (options_.theme) {
            theme_ = options_.theme;
        } else {
            ownTheme_ = std::make_unique<corvana::CorvanaThemeStore>(platform_.settings());
            theme_ = ownTheme_.get();
        }
        theme_->setDesktopAppearance(desktop_.get());
    }
    theme_->apply();

    const Clock& clock = options_.clock ? *options_.clock : *SystemClock::shared();
    // The reference members have to be given here, while the pointers are filled in below. A
    // missing beep becomes an empty function, so the controller can call it without a check.
    NotchEnvironment environment{platform_.settings(), platform_.screens(), platform_.pointer(),
                                 platform_.panels(),   shield_,             clock,
                                 actions_,             options_.engine,     options_.beep ? options_.beep : [] {}};
    environment.drags = &platform_.drags();
    environment.workspace = &platform_.workspace();
    environment.systemEvents = &platform_.systemEvents();
    environment.menus = &platform_.menus();
    environment.appearance = desktop_.get();
    look_->configure(&platform_.settings(), &platform_.haptics());
    environment.look = look_;
    // One watch of the wall clock for the whole app; the panel's clock re-arms on it.
    platform_.clockChanges().start();
    // This hook runs before the hot keys and bus are put in the environment, and before
    // `configure`.
    if (options_.launching) {
        options_.launching();
    }
    environment.hotKeys = &hotKeys_;
    environment.bus = &bus_;
    // The last hook to receive the environment, which is moved into the controller next. Anything
    // a feature wants to add has to go in here.
    if (options_.configure) {
        options_.configure(environment);
    }
    // makeServices() runs after `configure` and before the controller's constructor, so the
    // services can rely on what that hook has set up.
    auto controller = std::make_unique<NotchController>(std::move(environment), options_.makeServices());
    if (options_.controllerMade) {
        options_.controllerMade(*controller);
    }
    // controllerMade has already run, so whatever it attaches is in place for the start. notch_ is
    // set only afterwards, which means that applicationWillTerminate does nothing while start() is
    // still running.
    controller->start();
    notch_ = std::move(controller);
    // The settings window's views are compiled once the notch is up, so Ctrl+comma only makes them.
    QTimer::singleShot(kSettingsPrepareDelayMs, this, [this] {
        // With `this` as the timer's context, the call is dropped if the delegate is destroyed
        // within the 1500 ms.
        if (options_.prepareSettings) {
            options_.prepareSettings();
        }
    });
    // The welcome window (once, 0.6 s after launch); the coach marks start here once they land.
    if (options_.launched) {
        options_.launched();
    }
}

bool AppDelegate::exportShortcutsActions(QDBusConnection connection) {
    return shortcutsService_.registerOn(std::move(connection));
}

// Goes through the collaborators rather than the constructor's own closure, so a showSettings that
// was replaced later is the one used.
void AppDelegate::reopen() {
    if (actions_.collaborators().showSettings) {
        actions_.collaborators().showSettings();
    }
}

void AppDelegate::openURLs(const QStringList& urls) {
    actions_.handleURLs(urls);
}

// Tears down at most once. A call before launch returns without setting terminated_, so a later
// call can still do the work. The controller itself stays alive until the destructor.
void AppDelegate::applicationWillTerminate() {
    if (terminated_ || !notch_) {
        return;
    }
    terminated_ = true;
    notch_->teardown();
}

}  // namespace orbly
