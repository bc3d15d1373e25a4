#pragma once

#include "kit/foundation/settings_store.h"
#include "platform/accessibility/accessibility_client.h"
#include "platform/audio/audio_objects.h"
#include "platform/calendar/calendar_store.h"
#include "platform/calendar/task_store.h"
#include "platform/camera/camera_access.h"
#include "platform/camera/camera_session.h"
#include "platform/camera/capture_devices.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/instance/single_instance.h"
#include "platform/panel/panel_window_system.h"
#include "platform/panel/tray_host.h"
#include "platform/peer/peer_verifier.h"
#include "platform/input/color_sampler.h"
#include "platform/input/drag_pasteboard.h"
#include "platform/input/global_hot_keys.h"
#include "platform/input/key_event_tap.h"
#include "platform/input/keyboard_layout.h"
#include "platform/input/pointer_monitor.h"
#include "platform/login/login_item.h"
#include "platform/mpris/mpris_client.h"
#include "platform/notifications/notification_center.h"
#include "platform/feedback/haptic_performer.h"
#include "platform/feedback/screen_reader.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/menu_tracking.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "platform/permissions/permission_probes.h"
#include "platform/power/idle_inhibitor.h"
#include "platform/screens/screen_service.h"
#include "platform/sounds/event_sounds.h"

#include <memory>

namespace orbly::platform {

// The platform services the app uses, built once at start and handed down; nothing
// reaches for a global instead. Each service is an interface with a Linux backend and a
// fake beside it (FileSettingsStore / MemorySettingsStore, QtScreenService /
// FakeScreenService, X11PointerMonitor / FakePointerMonitor, X11PanelWindowSystem /
// FakePanelWindowSystem, DBusSingleInstance / FakeSingleInstance, X11GlobalHotKeys /
// FakeGlobalHotKeys, X11KeyEventTap / FakeKeyEventTap, X11DragPasteboard /
// FakeDragPasteboard).
class Platform {
public:
    struct Services {
        std::unique_ptr<SettingsStore> settings;
        std::unique_ptr<ScreenService> screens;
        std::unique_ptr<PointerMonitor> pointer;
        std::unique_ptr<PanelWindowSystem> panels;
        std::unique_ptr<SingleInstance> instance;
        std::unique_ptr<GlobalHotKeys> hotKeys;
        std::unique_ptr<KeyEventTap> keyTap;
        std::unique_ptr<DragPasteboard> drags;
        // System observers and feedback (LogindSystemEvents / FakeSystemEvents,
        // X11Workspace / FakeWorkspace, QtMenuTracking / FakeMenuTracking,
        // NoHapticPerformer / FakeHapticPerformer, SilentScreenReader / FakeScreenReader).
        std::unique_ptr<SystemEvents> systemEvents;
        std::unique_ptr<Workspace> workspace;
        std::unique_ptr<MenuTracking> menus;
        std::unique_ptr<HapticPerformer> haptics;
        std::unique_ptr<ScreenReader> screenReader;
        // What the permission centre reads (PulseMicrophoneProbe, PocketSphinxModelProbe,
        // AtspiAccessibilityProbe, X11InputMonitoringProbe / the Fake…Probe of each).
        PermissionProbes permissions;
        // DesktopTrayHost / FakeTrayHost.
        std::unique_ptr<TrayHost> trayHost;
        // PulseAudioObjects / FakeAudioObjects.
        std::unique_ptr<AudioObjects> audio;
        // V4l2CaptureDevices / FakeCaptureDevices.
        std::unique_ptr<CaptureDevices> cameras;
        // The mirror's camera access and capture session (DeviceNodeCameraAccess /
        // FakeCameraAccess, QtCameraSession / FakeCameraSession).
        std::unique_ptr<CameraAccess> cameraAccess;
        std::unique_ptr<CameraSession> mirrorCamera;
        // The bridge's check of the mail app at the other end (LinuxPeerVerifier naming
        // the build's mail program / FakePeerVerifier). Shared: the listener's queue uses it.
        std::shared_ptr<const PeerVerifier> bridgePeers;
        // The installed applications by bundle identifier (AppIdentityResolver /
        // FakeInstalledApps).
        std::unique_ptr<InstalledApps> installedApps;
        // Launch at login (XdgAutostartLoginItem / FakeLoginItem).
        std::unique_ptr<LoginItem> loginItem;
        // What a pressed key stands for (X11KeyboardLayout / FakeKeyboardLayout).
        std::unique_ptr<KeyboardLayout> keyboardLayout;
        // Media players over MPRIS (DBusMprisClient / FakeMprisClient).
        std::unique_ptr<MprisClient> mpris;
        // The CLIPBOARD selection (QtSystemClipboard / FakeSystemClipboard) and synthetic
        // paste keys (X11KeyPoster / FakeKeyPoster).
        std::unique_ptr<SystemClipboard> clipboard;
        std::unique_ptr<KeyPoster> keyPoster;
        // Jumps of the wall clock (TimerfdClockChanges / FakeClockChanges).
        std::unique_ptr<ClockChanges> clockChanges;
        // Desktop notifications (DBusNotificationCenter / FakeNotificationCenter) and event
        // sounds (CanberraEventSounds / FakeEventSounds).
        std::unique_ptr<NotificationCenter> notifications;
        std::unique_ptr<EventSounds> sounds;
        // Keeping the display awake (DBusIdleInhibitor / FakeIdleInhibitor).
        std::unique_ptr<IdleInhibitor> idleInhibitor;
        // The user's calendars (EdsCalendarStore / FakeCalendarStore). Shared: the calendar
        // fetch queue's tasks keep it while they run.
        std::shared_ptr<CalendarStore> calendars;
        // The user's task lists (EdsTaskStore / FakeTaskStore). Shared, as the calendars.
        std::shared_ptr<TaskStore> tasks;
        // Other apps' elements (AtspiAccessibilityClient / FakeAccessibilityClient); read
        // off the main thread only.
        std::unique_ptr<AccessibilityClient> accessibility;
        // The screen colour sampler (X11ColorSampler / FakeColorSampler).
        std::unique_ptr<ColorSampler> colorSampler;
    };

    // A service left empty gets its fake.
    explicit Platform(Services services);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The Linux backends: settings in $XDG_CONFIG_HOME/Orbly/settings.json, screens from
    // Qt, the pointer, keys, drags and panels over X11, the single instance on the
    // session bus.
    // The screen service needs a QGuiApplication.
    static std::unique_ptr<Platform> createLinux();
    // Fakes only, for tests: nothing touches the disk or the desktop.
    static std::unique_ptr<Platform> createFake();

    SettingsStore& settings() const { return *services_.settings; }
    ScreenService& screens() const { return *services_.screens; }
    PointerMonitor& pointer() const { return *services_.pointer; }
    PanelWindowSystem& panels() const { return *services_.panels; }
    SingleInstance& instance() const { return *services_.instance; }
    GlobalHotKeys& hotKeys() const { return *services_.hotKeys; }
    KeyEventTap& keyTap() const { return *services_.keyTap; }
    DragPasteboard& drags() const { return *services_.drags; }
    SystemEvents& systemEvents() const { return *services_.systemEvents; }
    Workspace& workspace() const { return *services_.workspace; }
    MenuTracking& menus() const { return *services_.menus; }
    HapticPerformer& haptics() const { return *services_.haptics; }
    ScreenReader& screenReader() const { return *services_.screenReader; }
    PermissionProbes& permissions() { return services_.permissions; }
    TrayHost& trayHost() const { return *services_.trayHost; }
    AudioObjects& audio() const { return *services_.audio; }
    CaptureDevices& cameras() const { return *services_.cameras; }
    CameraAccess& cameraAccess() const { return *services_.cameraAccess; }
    CameraSession& mirrorCamera() const { return *services_.mirrorCamera; }
    const std::shared_ptr<const PeerVerifier>& bridgePeers() const { return services_.bridgePeers; }
    InstalledApps& installedApps() const { return *services_.installedApps; }
    LoginItem& loginItem() const { return *services_.loginItem; }
    KeyboardLayout& keyboardLayout() const { return *services_.keyboardLayout; }
    MprisClient& mpris() const { return *services_.mpris; }
    SystemClipboard& clipboard() const { return *services_.clipboard; }
    KeyPoster& keyPoster() const { return *services_.keyPoster; }
    ClockChanges& clockChanges() const { return *services_.clockChanges; }
    NotificationCenter& notifications() const { return *services_.notifications; }
    EventSounds& sounds() const { return *services_.sounds; }
    IdleInhibitor& idleInhibitor() const { return *services_.idleInhibitor; }
    const std::shared_ptr<CalendarStore>& calendars() const { return services_.calendars; }
    const std::shared_ptr<TaskStore>& tasks() const { return services_.tasks; }
    AccessibilityClient& accessibility() const { return *services_.accessibility; }
    ColorSampler& colorSampler() const { return *services_.colorSampler; }

private:
    Services services_;
};

}  // namespace orbly::platform
