#pragma once

#include "app/activities/activity_monitors.h"
#include "platform/audio/audio_objects.h"

#include <QObject>

#include <memory>
#include <vector>

namespace orbly {

class SerialQueue;

// The default output device's volume and mute over the audio objects: follows the default
// output, listens on the device's first volume candidate and its mute, and reports every
// read (telling changes apart is the centre's filter's job). Reads run on the monitor's
// queue; a read still under way when stop comes is dropped.
class AudioVolumeMonitor final : public VolumeMonitor {
public:
    // A null queue means one of the monitor's own.
    explicit AudioVolumeMonitor(platform::AudioObjects& objects, std::shared_ptr<SerialQueue> queue = nullptr);
    ~AudioVolumeMonitor() override;

    void start() override;
    void stop() override;

    SerialQueue& queue() const { return *queue_; }

private:
    void rebind();
    void bind(std::uint32_t device);
    void read(std::uint32_t device);

    platform::AudioObjects& objects_;
    // Before the queue: the queue drains first, and what it posts then finds the guard.
    QObject guard_;
    std::shared_ptr<SerialQueue> queue_;
    bool running_ = false;
    std::unique_ptr<platform::AudioListener> defaultOutputListener_;
    std::vector<std::unique_ptr<platform::AudioListener>> deviceListeners_;
};

}  // namespace orbly
