#include "app/shell/app_delegate.h"

#include "app/shell/panel_keyboard.h"

#include "app/activities/app_live_activity_center.h"
#include "app/activities/audio_mic_mute_controller.h"
#include "app/activities/audio_output_service.h"
#include "app/activities/audio_volume_monitor.h"
#include "app/activities/device_privacy_monitor.h"
#include "app/activities/bluez_bluetooth_monitor.h"
#include "app/activities/inotify_downloads_monitor.h"
#include "app/activities/running_app_name.h"
#include "app/activities/udisks_drive_monitor.h"
#include "app/activities/keyboard_caps_lock_monitor.h"
#include "app/activities/system_activity_gate.h"
#include "app/activities/upower_battery_monitor.h"
#include "app/agents/agent_overlay_controller.h"
#include "app/mailcodes/mail_code_center.h"
#include "app/home/app_now_playing_service.h"
#include "app/home/clock_view_model.h"
#include "app/home/keep_awake_controls.h"
#include "app/home/keep_awake_service.h"
#include "app/home/mirror_setup.h"
#include "app/home/mirror_service.h"
#include "app/home/now_playing_card_model.h"
#include "app/home/now_playing_setup.h"
#include "app/productivity/timers_setup.h"
#include "app/activities/reveal_in_file_manager.h"
#include "app/clipboard/clipboard_panel_setup.h"
#include "app/clipboard/clipboard_service.h"
#include "app/clipboard/clipboard_view_models.h"
#include "app/productivity/focus_alert_setup.h"
#include "app/productivity/timer_service.h"
#include "app/shell/notch_look.h"

#include "corvana/ui/corvana_theme_store.h"
#include "corvana/ui/desktop_appearance.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/input/x11_caps_lock_watcher.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QTimer>

#include <system_error>

namespace orbly {

namespace {

// After launch, when the notch's first show and the services' first reads are done.
constexpr int kSettingsPrepareDelayMs = 1500;

ShortcutsActions::Options shortcutsOptions() {
    ShortcutsActions::Options options;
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
        std::error_code error;
        historyExists = std::filesystem::exists(*appFolder / "clipboard.json", error) && !error;
    }
    OrblyDefaults::migrateClipboardPrivacy(settings, historyExists);
    // The updater starts here (feed slug "orbly") once it lands.
}

AppDelegate::AppDelegate(platform::Platform& platform, Options options, QObject* parent)
    : QObject(parent),
      platform_(platform),
      options_(std::move(options)),
      shield_(platform.settings(), platform.panels()),
      actions_(options_.beep, options_.clock, &platform.keyTap()),
      hotKeys_(platform.hotKeys()),
      modifierKeyTap_(&platform.keyTap()),
      shortcuts_(actions_, shortcutsOptions()),
      shortcutsService_(shortcuts_) {
    ModifierKeyTap::installShared(&modifierKeyTap_);
    // The clipboard's views, which the settings window and the panel place.
    registerClipboardQmlTypes();
    if (!options_.makeServices) {
        options_.makeServices = [this] {
            return makeServices(platform_, options_.clock ? *options_.clock : *SystemClock::shared(), &shield_,
                                options_.engine);
        };
    }
    SettingsWindowPresenter::Environment settings;
    settings.engine = options_.engine;
    settings.settings = &platform.settings();
    settings.loginItem = &platform.loginItem();
    settings.installedApps = &platform.installedApps();
    settings.keyboard = &platform.keyboardLayout();
    settings.screens = &platform.screens();
    settings.hotKeys = &hotKeys_;
    settings.shield = &shield_;
    settings.beep = options_.beep;
    settings.battery = [this]() -> const BatteryMonitor* { return notch_ ? notch_->services().battery.get() : nullptr; };
    settings.clipboard = [this]() -> AppClipboardService* {
        return notch_ ? dynamic_cast<AppClipboardService*>(notch_->services().clipboard.get()) : nullptr;
    };
    settingsWindow_ = std::make_unique<SettingsWindowPresenter>(std::move(settings));
    SettingsWindowPresenter::installShared(settingsWindow_.get());
    // The open panel would cover the settings window's title bar and tabs.
    const auto showSettings = [this] {
        if (PanelKeyboard* keys = actions_.keyboard()) {
            keys->closePanel();
        }
        settingsWindow_->show();
    };
    NotchActions::Collaborators collaborators = actions_.collaborators();
    collaborators.showSettings = showSettings;
    actions_.setCollaborators(std::move(collaborators));

    MenuBarActions menu;
    // About, updates and the welcome window are absent until their services land: their
    // entries stay in place, disabled.
    menu.fillKeepAwakeMenu = [](QMenu& keepAwake) {
        if (AppKeepAwakeService* service = AppKeepAwakeService::shared()) {
            KeepAwakeMenuItems::fill(keepAwake, *service);
        }
    };
    menu.showSettings = showSettings;
    menu.quit = options_.quit;
    menuBarItem_ = std::make_unique<MenuBarItem>(std::move(menu), &platform.trayHost());
}

AppDelegate::~AppDelegate() {
    if (SettingsWindowPresenter::shared() == settingsWindow_.get()) {
        SettingsWindowPresenter::installShared(nullptr);
    }
    // The window's models read the notch's services.
    settingsWindow_.reset();
    // The tray's menu and the ears read the shared keep-awake service, which the notch owns.
    if (notch_ && AppKeepAwakeService::shared() == notch_->services().keepAwake.get()) {
        AppKeepAwakeService::installShared(nullptr);
    }
    notch_.reset();
    ClockShifts::shared().follow(nullptr, nullptr);
    NotchLook::shared().configure(nullptr, nullptr);
    if (ModifierKeyTap::shared() == &modifierKeyTap_) {
        ModifierKeyTap::installShared(nullptr);
    }
    if (theme_) {
        corvana::CorvanaThemeStore::setDesktopAppearance(nullptr);
        corvana::CorvanaThemeStore::installShared(nullptr);
    }
}

std::unique_ptr<AppClipboardService> AppDelegate::makeClipboardService(platform::Platform& platform,
                                                                      const Clock& clock, ActivityGate* gate) {
    AppClipboardService::Environment environment{platform.clipboard(), platform.workspace(), platform.systemEvents(),
                                                 platform.keyPoster(), platform.settings()};
    environment.clock = std::shared_ptr<const Clock>(&clock, [](const Clock*) {});
    if (gate) {
        // Both live in the controller's services, the gate no shorter than the clipboard's ticks.
        environment.gate = [gate] { return gate->state(); };
    }
    if (const auto home = homeFolder()) {
        environment.homeDirectory = QString::fromStdString(home->string());
    }
    environment.beep = [] { QApplication::beep(); };
    environment.reveal = [](const QString& path) { revealInFileManager(path); };
    environment.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return std::make_unique<AppClipboardService>(std::move(environment));
}

NotchServices AppDelegate::makeServices(platform::Platform& platform, const Clock& clock, CaptureShield* shield,
                                        QQmlEngine* engine) {
    NotchServices services;
    AppLiveActivityCenter::Options center;
    // The clock outlives the services (the platform's or the process's).
    center.clock = std::shared_ptr<const Clock>(&clock, [](const Clock*) {});
    // The monitors' backends fill the factory in as they land.
    ActivityMonitorFactory monitors;
    monitors.capsLock = [] {
        return std::make_unique<KeyboardCapsLockMonitor>(std::make_unique<platform::X11CapsLockWatcher>());
    };
    monitors.bluetooth = [] { return std::make_unique<BluezBluetoothMonitor>(); };
    monitors.downloads = [] { return std::make_unique<InotifyDownloadsMonitor>(); };
    monitors.drives = [&platform] {
        UDisksDriveMonitor::Options drives;
        drives.appName = [&platform](std::int32_t pid) {
            return runningAppName(platform.workspace(), platform.installedApps(), pid);
        };
        return std::make_unique<UDisksDriveMonitor>(QDBusConnection::systemBus(), std::move(drives));
    };
    platform::AudioObjects& audio = platform.audio();
    AudioOutputService::useObjects(audio);
    monitors.volume = [&audio] { return std::make_unique<AudioVolumeMonitor>(audio); };
    platform::CaptureDevices& cameras = platform.cameras();
    monitors.privacy = [&audio, &cameras] { return std::make_unique<DevicePrivacyMonitor>(audio, cameras); };
    monitors.micMute = [&audio] { return std::make_unique<AudioMicMuteController>(audio); };
    if (shield) {
        monitors.agents = [&platform, shield, engine](NotchViewModel& model) {
            return makeAgentOverlay(platform, model, *shield, engine);
        };
        monitors.mailCodes = [&platform, shield, engine](NotchViewModel& model) {
            return makeMailCodeCenter(platform, model, *shield, engine);
        };
    }
    services.center = std::make_unique<AppLiveActivityCenter>(platform.settings(), std::move(monitors), center);
    services.activityGate = std::make_unique<SystemActivityGate>(platform.systemEvents());
    services.battery = std::make_unique<UPowerBatteryMonitor>();
    services.nowPlaying = makeNowPlayingService(platform.mpris(), platform.installedApps(), platform.systemEvents(),
                                                platform.settings(), clock);
    services.clipboard = makeClipboardService(platform, clock, services.activityGate.get());
    AppTimerService::Environment timers{platform.settings(), platform.notifications(), platform.sounds(),
                                        std::shared_ptr<const Clock>(&clock, [](const Clock*) {})};
    timers.clockChanges = &platform.clockChanges();
    timers.systemEvents = &platform.systemEvents();
    if (const auto folder = appFolder()) {
        timers.dataFolder = folder->parent_path();
    }
    timers.beep = [] { QApplication::beep(); };
    services.timers = std::make_unique<AppTimerService>(std::move(timers));
    services.mirror = makeMirrorService(platform);
    services.keepAwake = std::make_unique<AppKeepAwakeService>(AppKeepAwakeService::Environment{
        platform.idleInhibitor(), std::shared_ptr<const Clock>(&clock, [](const Clock*) {}), &platform.installedApps()});
    return services;
}

void AppDelegate::applicationDidFinishLaunching() {
    if (!theme_) {
        desktop_ = std::make_unique<corvana::PortalDesktopAppearance>();
        corvana::CorvanaThemeStore::setDesktopAppearance(desktop_.get());
        theme_ = std::make_unique<corvana::CorvanaThemeStore>(platform_.settings());
        corvana::CorvanaThemeStore::installShared(theme_.get());
    }
    theme_->apply();

    const Clock& clock = options_.clock ? *options_.clock : *SystemClock::shared();
    NotchEnvironment environment{platform_.settings(), platform_.screens(), platform_.pointer(),
                                 platform_.panels(),   shield_,             clock,
                                 actions_,             options_.engine,     options_.beep ? options_.beep : [] {}};
    environment.drags = &platform_.drags();
    environment.workspace = &platform_.workspace();
    environment.systemEvents = &platform_.systemEvents();
    environment.menus = &platform_.menus();
    environment.appearance = desktop_.get();
    NotchLook::shared().configure(&platform_.settings(), &platform_.haptics());
    // One watch of the wall clock for the whole app; the panel's clock re-arms on it.
    platform_.clockChanges().start();
    ClockShifts::shared().follow(&platform_.systemEvents(), &platform_.clockChanges());
    environment.hotKeys = &hotKeys_;
    environment.makeNowPlayingCard = [this, &clock](NowPlayingService* service, const NotchViewModel& notch) {
        return std::unique_ptr<QObject>(makeNowPlayingCardModel(service, platform_.settings(),
                                                                platform_.installedApps(), clock, notch));
    };
    environment.makePanelModels[QStringLiteral("focus")] = [this](NotchServices& s, NotchViewModel&) { return makeFocusPanelModel(s, platform_.settings()); };
    environment.makePanelModels[QStringLiteral("timerAlert")] = [](NotchServices& s, NotchViewModel& m) { return makeTimerAlertModel(s, m); };
    environment.makePanelModels[QStringLiteral("clipboard")] = makeClipboardPanelModel;
    environment.makePanelModels[QStringLiteral("mirror")] = makeMirrorViewModel;
    environment.makePanelModels[QStringLiteral("timers")] = [this, &clock](NotchServices& services, NotchViewModel&) { return std::unique_ptr<QObject>(makeTimersTabModel(services, platform_.settings(), clock)); };
    auto controller = std::make_unique<NotchController>(std::move(environment), options_.makeServices());
    // The controls find the one keep-awake service from the first view on.
    AppKeepAwakeService::installShared(dynamic_cast<AppKeepAwakeService*>(controller->services().keepAwake.get()));
    controller->start();
    notch_ = std::move(controller);
    // The settings window is made hidden once the notch is up, so Ctrl+comma only maps it.
    QTimer::singleShot(kSettingsPrepareDelayMs, this, [this] { settingsWindow_->prepare(); });
    // The welcome window (once, 0.6 s after launch) and the coach marks start here once
    // they land.
}

bool AppDelegate::exportShortcutsActions(QDBusConnection connection) {
    return shortcutsService_.registerOn(std::move(connection));
}

void AppDelegate::reopen() {
    settingsWindow_->show();
}

void AppDelegate::openURLs(const QStringList& urls) {
    actions_.handleURLs(urls);
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_ || !notch_) {
        return;
    }
    terminated_ = true;
    notch_->teardown();
}

}  // namespace orbly
