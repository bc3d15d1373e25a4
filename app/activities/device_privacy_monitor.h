#pragma once

#include "app/activities/activity_monitors.h"
#include "platform/audio/audio_objects.h"
#include "platform/camera/capture_devices.h"

#include <QObject>

#include <memory>
#include <vector>

namespace orbly {

class SerialQueue;

// Whether the default input device runs somewhere (whoever records, this app included),
// over the audio objects, and whether another program uses a camera: follows the default
// input and listens on its running flag, observes every camera and rediscovers them as
// they come and go. Reads (and the camera's look through other processes) run on the
// monitor's queue; one still under way when stop comes is dropped.
class DevicePrivacyMonitor final : public PrivacyMonitor {
public:
    // A null queue means one of the monitor's own.
    DevicePrivacyMonitor(platform::AudioObjects& objects, platform::CaptureDevices& cameras,
                         std::shared_ptr<SerialQueue> queue = nullptr);
    ~DevicePrivacyMonitor() override;

    PrivacyState state() const override { return state_; }
    void start() override;
    void stop() override;

private:
    void rebind();
    void bind(std::optional<std::uint32_t> device);
    void read(std::uint32_t device);
    void publishMicrophone(bool inUse);
    void discoverCameras();
    void refreshCamera();

    platform::AudioObjects& objects_;
    platform::CaptureDevices& cameras_;
    // Before the queue: the queue drains first, and what it posts then finds the guard.
    QObject guard_;
    std::shared_ptr<SerialQueue> queue_;
    bool running_ = false;
    PrivacyState state_;
    std::unique_ptr<platform::AudioListener> defaultInputListener_;
    std::unique_ptr<platform::AudioListener> runningListener_;
    std::vector<std::unique_ptr<platform::CaptureDevices::Observation>> cameraObservations_;
    std::unique_ptr<platform::CaptureDevices::Observation> deviceObservers_;
};

}  // namespace orbly
