#pragma once

#include "app/shell/activity_companion.h"
#include "kit/activities/download_activity.h"
#include "kit/activities/drive_activity.h"
#include "kit/activities/live_activity.h"
#include "kit/activities/privacy_state.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The monitors that feed the live-activity centre, seen through what the centre asks of
// each. A backend implements one interface (over X11, PulseAudio, inotify, UDisks2,
// BlueZ...) and the app's factory makes it; fakes for tests sit in
// fake_activity_monitors.h.
//
// Rules every implementation keeps:
// - start and stop may be called any number of times: a second start, or a stop while
//   stopped, does nothing;
// - the owner sets the callbacks before start; they are called on the main thread only,
//   never after stop (results of work still under way when stop came are dropped);
// - a monitor whose system service is missing starts without error and reports nothing.
namespace orbly {

class CustomActivityHub;
class NotchViewModel;

// Each change of the Caps Lock state. Start primes the state without a report.
class CapsLockMonitor {
public:
    virtual ~CapsLockMonitor() = default;
    std::function<void(bool on)> onChange = [](bool) {};
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Downloads that a browser is writing into the Downloads folder.
class DownloadsMonitor {
public:
    virtual ~DownloadsMonitor() = default;
    // The download the ears show, whenever it differs from the last one handed out;
    // stop hands out none when something was showing.
    std::function<void(const std::optional<DownloadActivity>&)> onChange = [](const std::optional<DownloadActivity>&) {};
    // Once per finished download: the final file's URL and its size in bytes.
    std::function<void(const QUrl& file, std::int64_t bytes)> onFinished = [](const QUrl&, std::int64_t) {};
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Removable volumes: mounts, and the course of an eject the user started.
class DriveMonitor {
public:
    virtual ~DriveMonitor() = default;
    // Every mount and eject event (mounted, ejecting, ejected, busy, failed).
    std::function<void(const DriveActivity&)> onEvent = [](const DriveActivity&) {};
    // Stop ends the mount reports; ejects under way still report their outcome.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Ejects the volume mounted at the path; nothing while an eject of it is under way.
    virtual void eject(const QString& path) = 0;
};

// Mutes and unmutes the default input device; undoes its own mute at stop.
class MicMuteController {
public:
    virtual ~MicMuteController() = default;
    // The new muted state, each time isMuted changes.
    std::function<void(bool muted)> onChange = [](bool) {};
    virtual bool isMuted() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Mutes when not muted, else unmutes; nothing while stopped or without an input device.
    virtual void toggle() = 0;
};

// Whether the microphone is in use and whether another application uses a camera. The
// state's microphoneMuted is never set here (the mute controller owns it).
class PrivacyMonitor {
public:
    virtual ~PrivacyMonitor() = default;
    std::function<void(const PrivacyState&)> onChange = [](const PrivacyState&) {};
    virtual PrivacyState state() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The default output device's volume and mute: a report on each change and one each time
// the monitor (re)binds to a device.
class VolumeMonitor {
public:
    virtual ~VolumeMonitor() = default;
    std::function<void(double level, bool muted, std::uint32_t device)> onChange = [](double, bool, std::uint32_t) {};
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Bluetooth devices connecting and disconnecting, each a one-off `bluetooth` activity.
class BluetoothMonitor {
public:
    virtual ~BluetoothMonitor() = default;
    std::function<void(const LiveActivity&)> onEvent = [](const LiveActivity&) {};
    virtual void start() = 0;
    virtual void stop() = 0;
};

// The reminders due soon and falling due, from the calendar service's reminder service
// (which the implementation is made with).
class ReminderFeed {
public:
    virtual ~ReminderFeed() = default;
    // Binds the callbacks and starts watching: onChange gets the activity due soon (or
    // none) whenever it changes, onDue the activity of each reminder that fell due since
    // the last check.
    virtual void start(std::function<void(const std::optional<LiveActivity>&)> onChange,
                       std::function<void(const LiveActivity&)> onDue) = 0;
    virtual void stop() = 0;
    // The activity due soon now, or none.
    virtual std::optional<LiveActivity> currentActivity() const = 0;
    // Re-evaluates at once (after a wake), announcing reminders that fell due when asked.
    virtual void refresh(bool announce) = 0;
};

// Makes the centre's sources, once each, when the centre is made (the companions on their
// first start). An empty maker leaves its source without a monitor: the source shows
// nothing and its actions do nothing, until a backend fills the maker in.
struct ActivityMonitorFactory {
    std::function<std::unique_ptr<PrivacyMonitor>()> privacy;
    std::function<std::unique_ptr<VolumeMonitor>()> volume;
    std::function<std::unique_ptr<BluetoothMonitor>()> bluetooth;
    std::function<std::unique_ptr<DownloadsMonitor>()> downloads;
    std::function<std::unique_ptr<DriveMonitor>()> drives;
    std::function<std::unique_ptr<CapsLockMonitor>()> capsLock;
    std::function<std::unique_ptr<MicMuteController>()> micMute;
    // Empty: the app's own hub on the activity socket.
    std::function<std::unique_ptr<CustomActivityHub>()> custom;
    std::function<std::unique_ptr<ReminderFeed>()> reminderFeed;
    std::function<std::unique_ptr<ActivityCompanion>(NotchViewModel&)> agents;
    std::function<std::unique_ptr<ActivityCompanion>(NotchViewModel&)> mailCodes;
};

}  // namespace orbly
