/*
 * Keeps a microphone flag and a camera flag current from change callbacks that only say something
 * changed. A callback posts to the main thread, which queues a fresh read; the result is posted
 * back and reported if it differs. The microphone goes through rebind, bind and read, the cameras
 * through discoverCameras and refreshCamera. The posted steps check running_ again, since stop may
 * have come while they were waiting.
 */
#include "app/activities/device_privacy_monitor.h"

#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kDefaultInputDevice{AudioSelector::defaultInput};
constexpr AudioAddress kRunningSomewhere{AudioSelector::runningSomewhere};

}  // namespace

DevicePrivacyMonitor::DevicePrivacyMonitor(AudioObjects& objects, CaptureDevices& cameras,
                                           std::shared_ptr<SerialQueue> queue)
    : objects_(objects), cameras_(cameras), queue_(queue ? std::move(queue) : std::make_shared<SerialQueue>("app.corvana.orbly.privacy")) {}

DevicePrivacyMonitor::~DevicePrivacyMonitor() {
    // Released without a report: the owner is going too.
    running_ = false;
    // A queue shared with others outlives the monitor: a camera look already queued would
    // use the cameras after their owner let them go.
    (void)queue_->sync([] {});
}

void DevicePrivacyMonitor::start() {
    if (running_) {
        return;
    }
    running_ = true;
    QPointer<QObject> guard(&guard_);
    // Listening begins before the first lookup, so a default device that changes between the two
    // is still noticed.
    defaultInputListener_ = AudioListener::make(objects_, kAudioSystemObject, kDefaultInputDevice, queue_.get(), [this, guard] {
        postToMainThread(guard, [this] { rebind(); });
    });
    rebind();
    deviceObservers_ = cameras_.observeConnections([this, guard] { postToMainThread(guard, [this] { discoverCameras(); }); },
                                                   [this, guard] { postToMainThread(guard, [this] { discoverCameras(); }); });
    discoverCameras();
}

void DevicePrivacyMonitor::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    defaultInputListener_.reset();
    runningListener_.reset();
    cameraObservations_.clear();
    deviceObservers_.reset();
    // Only a flag that was set needs taking back; stopping while both are clear reports nothing.
    if (state_ != PrivacyState{}) {
        state_ = PrivacyState{};
        onChange(state_);
    }
}

void DevicePrivacyMonitor::rebind() {
    if (!running_) {
        return;
    }
    // The old device's listener goes at once; bind makes the next one when the lookup has come
    // back.
    runningListener_.reset();
    QPointer<QObject> guard(&guard_);
    queue_->async([this, guard] {
        auto device = objects_.readUInt32(kAudioSystemObject, kDefaultInputDevice);
        // Id 0 is treated like a failed lookup: bind gets no device and reports the microphone as
        // unused.
        if (device == 0u) {
            device.reset();
        }
        postToMainThread(guard, [this, device] { bind(device); });
    });
}

void DevicePrivacyMonitor::bind(std::optional<std::uint32_t> device) {
    if (!running_) {
        return;
    }
    if (!device) {
        publishMicrophone(false);
        return;
    }
    QPointer<QObject> guard(&guard_);
    // The callback keeps the id it was made for, so the read asks about that device. As in start,
    // the listener precedes the first read.
    runningListener_ = AudioListener::make(objects_, *device, kRunningSomewhere, queue_.get(), [this, guard, id = *device] {
        postToMainThread(guard, [this, id] { read(id); });
    });
    read(*device);
}

void DevicePrivacyMonitor::read(std::uint32_t device) {
    if (!running_) {
        return;
    }
    QPointer<QObject> guard(&guard_);
    queue_->async([this, guard, device] {
        const auto value = readAudioUInt32(objects_, device, kRunningSomewhere);
        // A failed read counts as not in use, the same as 0.
        const bool inUse = value && *value != 0;
        postToMainThread(guard, [this, inUse] {
            if (running_) {
                publishMicrophone(inUse);
            }
        });
    });
}

void DevicePrivacyMonitor::publishMicrophone(bool inUse) {
    if (state_.microphone != inUse) {
        state_.microphone = inUse;
        onChange(state_);
    }
}

void DevicePrivacyMonitor::discoverCameras() {
    if (!running_) {
        return;
    }
    // Observations are rebuilt from scratch, so a camera that has gone loses its own and one that
    // stayed is not observed twice.
    cameraObservations_.clear();
    QPointer<QObject> guard(&guard_);
    for (const std::string& camera : cameras_.cameras()) {
        // A camera that yields no observation is skipped here, but refreshCamera still looks at it
        // because it lists the cameras anew.
        if (auto observation = cameras_.observeInUse(camera, [this, guard] {
                postToMainThread(guard, [this] { refreshCamera(); });
            })) {
            cameraObservations_.push_back(std::move(observation));
        }
    }
    refreshCamera();
}

void DevicePrivacyMonitor::refreshCamera() {
    if (!running_) {
        return;
    }
    QPointer<QObject> guard(&guard_);
    queue_->async([this, guard] {
        bool inUse = false;
        for (const std::string& camera : cameras_.cameras()) {
            if (cameras_.isInUseByAnotherApplication(camera)) {
                inUse = true;
                break;
            }
        }
        postToMainThread(guard, [this, inUse] {
            if (running_ && state_.camera != inUse) {
                state_.camera = inUse;
                onChange(state_);
            }
        });
    });
}

}  // namespace orbly
