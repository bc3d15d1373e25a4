#pragma once

#include "kit/media/now_playing_activity.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <vector>

namespace orbly {

class SettingsStore;
namespace platform {
class SystemEvents;
}

// When reading players is worth doing at all: sleep, screens, lock and session from the
// platform's system events, and two settings (whether the Home jar wants now playing,
// and "nowPlayingAnyApp"). A flag or setting that does not change calls nothing. The
// events are run by their owner; the monitor only listens. Main thread only.
class NowPlayingActivityMonitor final : public QObject {
    Q_OBJECT
public:
    NowPlayingActivityMonitor(platform::SystemEvents& events, const SettingsStore& settings, QObject* parent = nullptr);
    ~NowPlayingActivityMonitor() override;

    // Set by the service.
    std::function<void()> onChange;

    const NowPlayingActivity& activity() const { return activity_; }
    bool anyApp() const { return anyApp_; }
    bool isStarted() const { return started_; }

    // Follows the events and settings and reads the settings without notifying; nothing
    // while started. Stopping keeps what the events set; a new start reads the settings again.
    void start();
    void stop();

private:
    void observe(void (platform::SystemEvents::*signal)(), std::function<void(NowPlayingActivity&)> change);
    void readSettings(bool notify);

    platform::SystemEvents& events_;
    const SettingsStore& settings_;
    NowPlayingActivity activity_{.jarEnabled = true};
    bool anyApp_ = true;
    bool started_ = false;
    std::vector<QMetaObject::Connection> tokens_;
};

}  // namespace orbly
