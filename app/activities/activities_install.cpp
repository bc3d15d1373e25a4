/*
 * Plugs the live activities into the shell by storing callbacks in a FeatureContext; apart from
 * one shared reminder holder, nothing is built until those callbacks run. The service slots make
 * the activity centre, the activity gate and the battery monitor, and the settings section makes
 * its model on request. The centre receives a factory of further callbacks, one per monitor. The
 * reminder feed depends on order: its service pointer is filled in by the controllerMade callback,
 * after the centre itself has been constructed.
 */
#include "app/activities/activities_install.h"

#include "app/activities/activities_settings_model.h"
#include "app/activities/activity_view_models.h"
#include "app/activities/app_live_activity_center.h"
#include "app/activities/audio_mic_mute_controller.h"
#include "app/activities/audio_volume_monitor.h"
#include "app/activities/bluez_bluetooth_monitor.h"
#include "app/activities/device_privacy_monitor.h"
#include "app/activities/inotify_downloads_monitor.h"
#include "app/activities/keyboard_caps_lock_monitor.h"
#include "app/activities/reminder_activity_feed.h"
#include "app/activities/running_app_name.h"
#include "app/activities/system_activity_gate.h"
#include "app/activities/udisks_drive_monitor.h"
#include "app/activities/upower_battery_monitor.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "platform/input/x11_caps_lock_watcher.h"
#include "platform/platform.h"

#include <QDBusConnection>

namespace orbly::activities {

// The stored lambdas hold the context by reference, so it must outlive the callbacks and whatever
// they have built.
void install(FeatureContext& context) {
    // The Activities pane shows the notch's battery monitor when there is one.
    context.settingsSections[QStringLiteral("activities")] = [&context]() -> std::unique_ptr<QObject> {
        ActivitiesSettingsModel::Environment activities;
        NotchController* notch = context.notch();
        // The model gets a plain pointer and does not own the monitor, so the monitor has to
        // outlive it. Without a notch the pointer is null, which the model reads as no battery.
        activities.battery = notch ? notch->services().battery.get() : nullptr;
        return std::make_unique<ActivitiesSettingsModel>(context.platform.settings(), std::move(activities));
    };
    context.qmlTypes.push_back(registerActivityQmlTypes);
    // The calendar service's reminder service, once the controller holds the services (the
    // centre is made before the calendar, and the feed looks the service up when it starts).
    auto reminders = std::make_shared<QPointer<ReminderService>>();
    // Both lambdas copy the same shared_ptr, so what is written here is what the feed reads later.
    // The QPointer inside turns null by itself once the reminder service is deleted.
    context.controllerMade.push_back([reminders](NotchController& notch) {
        CalendarService* calendar = notch.services().calendar.get();
        *reminders = calendar ? calendar->reminders() : nullptr;
    });
    context.services[ServiceSlot::center] = [&context, reminders](NotchServices& services) {
        platform::Platform& platform = context.platform;
        AppLiveActivityCenter::Options center;
        // The clock outlives the services (the platform's or the process's).
        center.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
        // The buttons of the app's views reach this centre.
        center.actions = context.engine ? &ActivityActions::of(*context.engine) : nullptr;
        // The monitors' backends fill the factory in as they land.
        ActivityMonitorFactory monitors;
        monitors.capsLock = [] {
            return std::make_unique<KeyboardCapsLockMonitor>(std::make_unique<platform::X11CapsLockWatcher>());
        };
        monitors.bluetooth = [] { return std::make_unique<BluezBluetoothMonitor>(); };
        monitors.downloads = [] { return std::make_unique<InotifyDownloadsMonitor>(); };
        // The platform is captured by reference because the process name is looked up later, when
        // the monitor asks about a pid.
        monitors.drives = [&platform] {
            UDisksDriveMonitor::Options drives;
            drives.appName = [&platform](std::int32_t pid) {
                return runningAppName(platform.workspace(), platform.installedApps(), pid);
            };
            return std::make_unique<UDisksDriveMonitor>(QDBusConnection::systemBus(), std::move(drives));
        };
        // The audio objects and the cameras are fetched once, while the centre is being made. The
        // volume, privacy and mute monitors then share these references.
        platform::AudioObjects& audio = platform.audio();
        monitors.volume = [&audio] { return std::make_unique<AudioVolumeMonitor>(audio); };
        platform::CaptureDevices& cameras = platform.cameras();
        monitors.privacy = [&audio, &cameras] { return std::make_unique<DevicePrivacyMonitor>(audio, cameras); };
        monitors.micMute = [&audio] { return std::make_unique<AudioMicMuteController>(audio); };
        monitors.reminderFeed = [&context, reminders] {
            ReminderActivityFeed::Environment feed;
            // A getter is handed over instead of the pointer, because at this point the holder may
            // still be empty.
            feed.service = [reminders] { return reminders->data(); };
            feed.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
            feed.clockChanges = &context.platform.clockChanges();
            return std::make_unique<ReminderActivityFeed>(std::move(feed));
        };
        // Without a shield no overlay hangs under the notch.
        if (context.shield) {
            // When the shield is missing, these two entries keep their default state in the
            // factory.
            monitors.agents = context.agentsCompanion;
            monitors.mailCodes = context.mailCodesCompanion;
        }
        services.center = std::make_unique<AppLiveActivityCenter>(platform.settings(), std::move(monitors), center);
    };
    context.services[ServiceSlot::activityGate] = [&context](NotchServices& services) {
        services.activityGate = std::make_unique<SystemActivityGate>(context.platform.systemEvents());
    };
    // The settings section above reads this same slot when it builds its model.
    context.services[ServiceSlot::battery] = [](NotchServices& services) {
        services.battery = std::make_unique<UPowerBatteryMonitor>();
    };
}

}  // namespace orbly::activities
