#pragma once

#include "app/activities/activity_monitors.h"
#include "platform/audio/audio_objects.h"

#include <QObject>

#include <memory>

namespace orbly {

class SerialQueue;

// Whether the default input device runs somewhere (whoever records, this app included),
// over the audio objects: follows the default input and listens on its running flag.
// Reads run on the monitor's queue; one still under way when stop comes is dropped.
class AudioPrivacyMonitor final : public PrivacyMonitor {
public:
    // A null queue means one of the monitor's own.
    explicit AudioPrivacyMonitor(platform::AudioObjects& objects, std::shared_ptr<SerialQueue> queue = nullptr);
    ~AudioPrivacyMonitor() override;

    PrivacyState state() const override { return state_; }
    void start() override;
    void stop() override;

private:
    void rebind();
    void bind(std::optional<std::uint32_t> device);
    void read(std::uint32_t device);
    void publishMicrophone(bool inUse);

    platform::AudioObjects& objects_;
    // Before the queue: the queue drains first, and what it posts then finds the guard.
    QObject guard_;
    std::shared_ptr<SerialQueue> queue_;
    bool running_ = false;
    PrivacyState state_;
    std::unique_ptr<platform::AudioListener> defaultInputListener_;
    std::unique_ptr<platform::AudioListener> runningListener_;
};

}  // namespace orbly
