/*
 * Reports level, mute and device id of the default output through a chain that alternates between
 * the main thread and the queue. rebind finds the device, bind attaches the listeners, and read
 * collects the values and calls onChange. A change on the device goes back to read, a change of
 * default output back to rebind, which drops the old device's listeners first.
 */
#include "app/activities/audio_volume_monitor.h"

#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

#include <array>

namespace orbly {
namespace {

using namespace platform;

// Tried in this order; the first one the device has wins.
constexpr std::array<AudioAddress, 3> kVolumeCandidates = {
    AudioAddress{AudioSelector::virtualMainVolume, AudioScope::output, 0},
    AudioAddress{AudioSelector::volume, AudioScope::output, 0},
    AudioAddress{AudioSelector::volume, AudioScope::output, 1},
};
constexpr AudioAddress kMute{AudioSelector::mute, AudioScope::output, 0};
// Despite the name, this addresses the default output's device id, not a volume.
constexpr AudioAddress kDefaultOutputVolume{AudioSelector::defaultOutput, AudioScope::global, 0};

}  // namespace

AudioVolumeMonitor::AudioVolumeMonitor(AudioObjects& objects, std::shared_ptr<SerialQueue> queue)
    : objects_(objects), queue_(queue ? std::move(queue) : std::make_shared<SerialQueue>("app.corvana.orbly.volume")) {}

AudioVolumeMonitor::~AudioVolumeMonitor() { stop(); }

void AudioVolumeMonitor::start() {
    if (running_) {
        return;
    }
    running_ = true;
    QPointer<QObject> guard(&guard_);
    defaultOutputListener_ = AudioListener::make(objects_, kAudioSystemObject, kDefaultOutputVolume, queue_.get(), [this, guard] {
        postToMainThread(guard, [this] { rebind(); });
    });
    rebind();
}

void AudioVolumeMonitor::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    defaultOutputListener_.reset();
    deviceListeners_.clear();
}

void AudioVolumeMonitor::rebind() {
    if (!running_) {
        return;
    }
    deviceListeners_.clear();
    QPointer<QObject> guard(&guard_);
    queue_->async([this, guard] {
        const auto device = objects_.readUInt32(kAudioSystemObject, kDefaultOutputVolume);
        // Without a device nothing is bound or reported, and the listener on the default output is
        // what starts the next attempt.
        if (!device || *device == 0) {
            return;
        }
        postToMainThread(guard, [this, id = *device] { bind(id); });
    });
}

void AudioVolumeMonitor::bind(std::uint32_t device) {
    if (!running_) {
        return;
    }
    QPointer<QObject> guard(&guard_);
    // This local hides the member onChange inside bind: it schedules a read and reports nothing
    // itself.
    auto onChange = [this, guard, device] {
        postToMainThread(guard, [this, device] { read(device); });
    };
    // One volume listener is enough, so the loop ends at the first candidate that yields one.
    for (const AudioAddress& candidate : kVolumeCandidates) {
        if (auto listener = AudioListener::make(objects_, device, candidate, queue_.get(), onChange)) {
            deviceListeners_.push_back(std::move(listener));
            break;
        }
    }
    if (auto listener = AudioListener::make(objects_, device, kMute, queue_.get(), onChange)) {
        deviceListeners_.push_back(std::move(listener));
    }
    read(device);
}

void AudioVolumeMonitor::read(std::uint32_t device) {
    if (!running_) {
        return;
    }
    QPointer<QObject> guard(&guard_);
    queue_->async([this, guard, device] {
        std::optional<float> level;
        // Chosen anew on each read, apart from the candidate bind listens on. If the first
        // candidate exists but its read fails, the next is tried, down to element 1.
        for (const AudioAddress& candidate : kVolumeCandidates) {
            if (objects_.has(device, candidate)) {
                level = objects_.readFloat32(device, candidate);
                if (level) {
                    break;
                }
            }
        }
        // Without a level there is no report at all, not even of the mute.
        if (!level) {
            return;
        }
        const auto mute = readAudioUInt32(objects_, device, kMute);
        // A device without a readable mute counts as unmuted, so its level is still reported.
        const bool muted = mute && *mute != 0;
        postToMainThread(guard, [this, level = static_cast<double>(*level), muted, device] {
            // Nothing follows a stop.
            if (running_) {
                onChange(level, muted, device);
            }
        });
    });
}

}  // namespace orbly
