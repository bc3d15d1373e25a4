/*
 * Keeps a microphone-in-use flag current by hopping between the queue and the main thread. rebind
 * looks up the default input on the queue, bind hangs a listener on that device, and read fetches
 * its running flag. Each listener callback only triggers a fresh rebind or read, so no value
 * travels with it. Every step posted back to the main thread checks running_ again before it acts,
 * and publishMicrophone passes on changes alone.
 */
#include "app/activities/audio_privacy_monitor.h"

#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kDefaultInput{AudioSelector::defaultInput};
constexpr AudioAddress kRunningSomewhere{AudioSelector::runningSomewhere};

}  // namespace

AudioPrivacyMonitor::AudioPrivacyMonitor(AudioObjects& objects, std::shared_ptr<SerialQueue> queue)
    : objects_(objects), queue_(queue ? std::move(queue) : std::make_shared<SerialQueue>("app.corvana.orbly.privacy")) {}

AudioPrivacyMonitor::~AudioPrivacyMonitor() {
    // Released without a report: the owner is going too.
    running_ = false;
}

void AudioPrivacyMonitor::start() {
    if (running_) {
        return;
    }
    running_ = true;
    QPointer<QObject> guard(&guard_);
    defaultInputListener_ = AudioListener::make(objects_, kAudioSystemObject, kDefaultInput, queue_.get(), [this, guard] {
        postToMainThread(guard, [this] { rebind(); });
    });
    rebind();
}

void AudioPrivacyMonitor::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    defaultInputListener_.reset();
    runningListener_.reset();
    // A microphone already reported as idle equals the default state, so stopping then calls
    // nothing.
    if (state_ != PrivacyState{}) {
        state_ = PrivacyState{};
        onChange(state_);
    }
}

void AudioPrivacyMonitor::rebind() {
    if (!running_) {
        return;
    }
    runningListener_.reset();
    QPointer<QObject> guard(&guard_);
    queue_->async([this, guard] {
        auto device = objects_.readUInt32(kAudioSystemObject, kDefaultInput);
        // An id of 0 counts as no device, the same as a failed read: bind then gets an empty
        // optional and publishes false.
        if (device == 0u) {
            device.reset();
        }
        postToMainThread(guard, [this, device] { bind(device); });
    });
}

void AudioPrivacyMonitor::bind(std::optional<std::uint32_t> device) {
    if (!running_) {
        return;
    }
    if (!device) {
        publishMicrophone(false);
        return;
    }
    QPointer<QObject> guard(&guard_);
    runningListener_ = AudioListener::make(objects_, *device, kRunningSomewhere, queue_.get(), [this, guard, id = *device] {
        postToMainThread(guard, [this, id] { read(id); });
    });
    // The listener is in place before this first read, so a change between the two still leads to
    // another read.
    read(*device);
}

void AudioPrivacyMonitor::read(std::uint32_t device) {
    if (!running_) {
        return;
    }
    QPointer<QObject> guard(&guard_);
    queue_->async([this, guard, device] {
        const auto value = readAudioUInt32(objects_, device, kRunningSomewhere);
        // A flag that cannot be read counts as not in use.
        const bool inUse = value && *value != 0;
        postToMainThread(guard, [this, inUse] {
            if (running_) {
                publishMicrophone(inUse);
            }
        });
    });
}

void AudioPrivacyMonitor::publishMicrophone(bool inUse) {
    if (state_.microphone != inUse) {
        state_.microphone = inUse;
        onChange(state_);
    }
}

}  // namespace orbly
