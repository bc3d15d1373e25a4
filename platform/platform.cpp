/*
 * Builds the one object that owns the platform services, either from Linux backends or from fakes.
 * Both factories end in the same constructor, which takes a set of services and puts a fake in
 * each slot that is still empty. That is what lets the accessors in the header dereference their
 * pointers without a check. A new service therefore needs a slot, a fallback in the constructor,
 * an accessor, and a line in createLinux; without that last line the Linux build would run on the
 * fake with no error.
 */
#include "platform/platform.h"

#include "platform/accessibility/atspi_accessibility_client.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/calendar/eds_calendar_store.h"
#include "platform/calendar/eds_task_store.h"
#include "platform/camera/device_node_camera_access.h"
#include "platform/camera/fake_camera_access.h"
#include "platform/camera/fake_camera_session.h"
#include "platform/camera/fake_capture_devices.h"
#include "platform/camera/qt_camera_session.h"
#include "platform/camera/v4l2_capture_devices.h"

#include "kit/bridge/bridge_protocol.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "platform/input/fake_drag_pasteboard.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/fake_key_event_tap.h"
#include "platform/input/fake_pointer_monitor.h"
#include "platform/input/x11_drag_pasteboard.h"
#include "platform/input/x11_global_hot_keys.h"
#include "platform/input/x11_key_event_tap.h"
#include "platform/input/x11_pointer_monitor.h"
#include "platform/mpris/dbus_mpris_client.h"
#include "platform/notifications/dbus_notification_center.h"
#include "platform/observers/x11_workspace.h"
#include "platform/panel/x11_panel_window_system.h"
#include "platform/peer/linux_peer_verifier.h"
#include "platform/settings/file_settings_store.h"
#include "platform/sounds/canberra_event_sounds.h"

#include <QCoreApplication>

namespace orbly::platform {

// Takes ownership of the whole set, then tests the slots one by one, independently of each other.
// A test that passes Services with only settings filled keeps that store and gets fakes for the
// rest. After the body no pointer slot is null, and nothing later in this class empties one.
Platform::Platform(Services services) : services_(std::move(services)) {
    if (!services_.settings) {
        services_.settings = std::make_unique<MemorySettingsStore>();
    }
    if (!services_.screens) {
        services_.screens = std::make_unique<FakeScreenService>();
    }
    if (!services_.pointer) {
        services_.pointer = std::make_unique<FakePointerMonitor>();
    }
    if (!services_.panels) {
        services_.panels = std::make_unique<FakePanelWindowSystem>();
    }
    if (!services_.instance) {
        services_.instance = std::make_unique<FakeSingleInstance>();
    }
    if (!services_.hotKeys) {
        services_.hotKeys = std::make_unique<FakeGlobalHotKeys>();
    }
    if (!services_.keyTap) {
        services_.keyTap = std::make_unique<FakeKeyEventTap>();
    }
    if (!services_.drags) {
        services_.drags = std::make_unique<FakeDragPasteboard>();
    }
    if (!services_.systemEvents) {
        services_.systemEvents = std::make_unique<FakeSystemEvents>();
    }
    if (!services_.clockChanges) {
        services_.clockChanges = std::make_unique<FakeClockChanges>();
    }
    if (!services_.workspace) {
        services_.workspace = std::make_unique<FakeWorkspace>();
    }
    if (!services_.menus) {
        services_.menus = std::make_unique<FakeMenuTracking>();
    }
    if (!services_.haptics) {
        services_.haptics = std::make_unique<FakeHapticPerformer>();
    }
    if (!services_.screenReader) {
        services_.screenReader = std::make_unique<FakeScreenReader>();
    }
    // The probes are held by value, so there is no pointer to test here; the set is asked to fill
    // itself instead.
    services_.permissions.fillWithFakes();
    if (!services_.trayHost) {
        services_.trayHost = std::make_unique<FakeTrayHost>();
    }
    if (!services_.audio) {
        services_.audio = std::make_unique<FakeAudioObjects>();
    }
    // The camera list, the access check and the mirror session are three separate slots, so a
    // caller can supply one of them and still get fakes for the other two.
    if (!services_.cameras) {
        services_.cameras = std::make_unique<FakeCaptureDevices>();
    }
    if (!services_.cameraAccess) {
        services_.cameraAccess = std::make_unique<FakeCameraAccess>();
    }
    if (!services_.mirrorCamera) {
        services_.mirrorCamera = std::make_unique<FakeCameraSession>();
    }
    // This slot is shared and points to a const verifier; the new fake converts to that on
    // assignment.
    if (!services_.bridgePeers) {
        services_.bridgePeers = std::make_shared<FakePeerVerifier>();
    }
    if (!services_.installedApps) {
        services_.installedApps = std::make_unique<FakeInstalledApps>();
    }
    if (!services_.loginItem) {
        services_.loginItem = std::make_unique<FakeLoginItem>();
    }
    if (!services_.keyboardLayout) {
        // The fake is set up through a local pointer of its own type and moved into the slot last,
        // because the local is null after the move. It gets the US layout here, so a default
        // platform starts with those keysyms.
        auto layout = std::make_unique<FakeKeyboardLayout>();
        layout->unshiftedKeysyms = FakeKeyboardLayout::usLayout();
        services_.keyboardLayout = std::move(layout);
    }
    if (!services_.mpris) {
        services_.mpris = std::make_unique<FakeMprisClient>();
    }
    if (!services_.clipboard) {
        services_.clipboard = std::make_unique<FakeSystemClipboard>();
    }
    if (!services_.keyPoster) {
        services_.keyPoster = std::make_unique<FakeKeyPoster>();
    }
    if (!services_.notifications) {
        services_.notifications = std::make_unique<FakeNotificationCenter>();
    }
    if (!services_.sounds) {
        services_.sounds = std::make_unique<FakeEventSounds>();
    }
    if (!services_.idleInhibitor) {
        services_.idleInhibitor = std::make_unique<FakeIdleInhibitor>();
    }
    // Calendars and tasks are shared like the bridge verifier, so the fakes are made with
    // make_shared and the accessors can hand out the pointer itself.
    if (!services_.calendars) {
        services_.calendars = std::make_shared<FakeCalendarStore>();
    }
    if (!services_.tasks) {
        services_.tasks = std::make_shared<FakeTaskStore>();
    }
    if (!services_.accessibility) {
        services_.accessibility = std::make_unique<FakeAccessibilityClient>();
    }
    if (!services_.colorSampler) {
        services_.colorSampler = std::make_unique<FakeColorSampler>();
    }
}

// The services go in reverse order of their declaration in Services, the colour sampler first and
// the settings last, whatever order they were assigned in. The bridge verifier, calendars and
// tasks outlive the platform if someone else still holds a copy of the pointer.
Platform::~Platform() = default;

// Fills the slots with real backends and leaves the final check to the constructor. The
// application object must exist before this is called, since the login item asks Qt for the path
// of the running program.
std::unique_ptr<Platform> Platform::createLinux() {
    Services services;
    services.settings = std::make_unique<FileSettingsStore>(FileSettingsStore::defaultPath());
    services.screens = std::make_unique<QtScreenService>();
    services.pointer = std::make_unique<X11PointerMonitor>();
    services.panels = std::make_unique<X11PanelWindowSystem>();
    services.instance = std::make_unique<DBusSingleInstance>();
    services.hotKeys = std::make_unique<X11GlobalHotKeys>();
    services.keyTap = std::make_unique<X11KeyEventTap>();
    services.drags = std::make_unique<X11DragPasteboard>();
    services.systemEvents = std::make_unique<LogindSystemEvents>();
    services.clockChanges = std::make_unique<TimerfdClockChanges>();
    services.workspace = std::make_unique<X11Workspace>();
    services.menus = std::make_unique<QtMenuTracking>();
    services.haptics = std::make_unique<NoHapticPerformer>();
    services.screenReader = std::make_unique<SilentScreenReader>();
    services.permissions = PermissionProbes::createLinux();
    services.trayHost = std::make_unique<DesktopTrayHost>();
    // The bundle identifier lookup takes over a resolver of its own. It is a different object from
    // the one stored in installedApps below, so neither depends on how long the other lives.
    services.audio = std::make_unique<PulseAudioObjects>(
        std::chrono::seconds(1), PulseAudioObjects::installedBundleIDs(std::make_unique<AppIdentityResolver>()));
    services.cameras = std::make_unique<V4l2CaptureDevices>();
    services.cameraAccess = std::make_unique<DeviceNodeCameraAccess>();
    services.mirrorCamera = std::make_unique<QtCameraSession>();
    // The verifier is given the mail program's name from the bridge protocol, converted from Qt's
    // string type to std::string.
    services.bridgePeers =
        std::make_shared<LinuxPeerVerifier>(BridgeProtocol::peerProgram().toStdString());
    services.installedApps = std::make_unique<AppIdentityResolver>();
    // Two paths go in: first the default place of the autostart entry, then the file path of this
    // executable.
    services.loginItem = std::make_unique<XdgAutostartLoginItem>(XdgAutostartLoginItem::defaultPath(),
                                                                 QCoreApplication::applicationFilePath());
    services.keyboardLayout = std::make_unique<X11KeyboardLayout>();
    services.mpris = std::make_unique<DBusMprisClient>();
    // Comes from a factory rather than make_unique; if that returned null, the constructor would
    // put the fake clipboard in its place.
    services.clipboard = QtSystemClipboard::create();
    services.keyPoster = std::make_unique<X11KeyPoster>();
    services.notifications = std::make_unique<DBusNotificationCenter>();
    services.sounds = std::make_unique<CanberraEventSounds>();
    services.idleInhibitor = std::make_unique<DBusIdleInhibitor>();
    services.calendars = std::make_shared<EdsCalendarStore>();
    services.tasks = std::make_shared<EdsTaskStore>();
    services.accessibility = std::make_unique<AtspiAccessibilityClient>();
    services.colorSampler = std::make_unique<X11ColorSampler>();
    // Services holds unique pointers and cannot be copied, so the set has to be moved in; the
    // local is not used after this.
    return std::make_unique<Platform>(std::move(services));
}

// An empty set makes every test in the constructor true, so each slot gets its fake.
std::unique_ptr<Platform> Platform::createFake() {
    return std::make_unique<Platform>(Services{});
}

}  // namespace orbly::platform
