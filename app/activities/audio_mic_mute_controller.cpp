/*
 * Tracks one input device at a time and keeps muted_ in step with it. Toggles, default-device
 * changes and outside mute changes all end in setMuted, which reports to the owner. Audio
 * notifications arrive on the queue and are posted to the main thread, where the state changes.
 * How a mute was made is remembered in mutedWithProperty_ and savedVolumes_, so a device has to be
 * unmuted before either is reused for another.
 */
#include "app/activities/audio_mic_mute_controller.h"

#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"

#include <vector>

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kDefaultInput{AudioSelector::defaultInput};
constexpr AudioAddress kInputMute{AudioSelector::mute, AudioScope::input, 0};

constexpr AudioAddress inputVolume(std::uint32_t channel) {
    return {AudioSelector::volume, AudioScope::input, channel};
}

}  // namespace

AudioMicMuteController::AudioMicMuteController(AudioObjects& objects, std::shared_ptr<SerialQueue> queue)
    : objects_(objects), queue_(queue ? std::move(queue) : std::make_shared<SerialQueue>("app.corvana.orbly.micmute")) {}

AudioMicMuteController::~AudioMicMuteController() {
    // The device is left as found; the owner, going too, hears nothing.
    if (running_ && muted_ && device_) {
        unmute(*device_);
    }
}

std::optional<std::uint32_t> AudioMicMuteController::defaultInput() {
    const auto device = objects_.readUInt32(kAudioSystemObject, kDefaultInput);
    // Device 0 means there is no default input; a failed read is already empty and passes through.
    return device == 0u ? std::nullopt : device;
}

// Empty means unknown (no mute property, or a failed read), which callers must keep apart from
// false.
std::optional<bool> AudioMicMuteController::readMute(std::uint32_t device) {
    if (!objects_.has(device, kInputMute)) {
        return std::nullopt;
    }
    const auto value = objects_.readUInt32(device, kInputMute);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

bool AudioMicMuteController::setMuteProperty(std::uint32_t device, bool mute) {
    return objects_.has(device, kInputMute) && objects_.isSettable(device, kInputMute) &&
           objects_.writeUInt32(device, kInputMute, mute ? 1 : 0);
}

// Returns whether the device was silenced by either way. On false the caller must leave muted_
// unset.
bool AudioMicMuteController::mute(std::uint32_t device) {
    savedVolumes_.clear();
    if (setMuteProperty(device, true)) {
        mutedWithProperty_ = true;
        return true;
    }
    mutedWithProperty_ = false;
    const auto settable = [&](std::uint32_t channel) {
        return objects_.has(device, inputVolume(channel)) && objects_.isSettable(device, inputVolume(channel));
    };
    std::vector<std::uint32_t> channels;
    // Channel 0 is used alone when settable; channels 1 and 2 are tried only without it.
    if (settable(0)) {
        channels = {0};
    } else {
        for (std::uint32_t channel : {1u, 2u}) {
            if (settable(channel)) {
                channels.push_back(channel);
            }
        }
    }
    for (std::uint32_t channel : channels) {
        const auto volume = objects_.readFloat32(device, inputVolume(channel));
        // A volume is saved only once its write succeeded, so unmute restores just the channels
        // changed here. With channel 1 at 0.8 set to 0 and channel 2 unreadable, the map holds {1:
        // 0.8} and the mute counts as done.
        if (volume && objects_.writeFloat32(device, inputVolume(channel), 0.0f)) {
            savedVolumes_[channel] = *volume;
        }
    }
    return !savedVolumes_.empty();
}

// Undoes the mute the way it was made, then forgets it. It leaves muted_ to the caller.
void AudioMicMuteController::unmute(std::uint32_t device) {
    if (mutedWithProperty_) {
        setMuteProperty(device, false);
    } else {
        for (const auto& [channel, volume] : savedVolumes_) {
            objects_.writeFloat32(device, inputVolume(channel), volume);
        }
    }
    savedVolumes_.clear();
    mutedWithProperty_ = false;
}

void AudioMicMuteController::attach(std::optional<std::uint32_t> device) {
    muteListener_.reset();
    device_ = device;
    if (!device) {
        return;
    }
    QPointer<QObject> guard(&guard_);
    // The id is captured by value because device_ belongs to the main thread and may have moved on
    // when the callback runs. muteChanged compares the two.
    muteListener_ = AudioListener::make(objects_, *device, kInputMute, queue_.get(), [this, guard, id = *device] {
        const auto state = readMute(id);
        postToMainThread(guard, [this, state, id] { muteChanged(state, id); });
    });
}

void AudioMicMuteController::setMuted(bool value) {
    if (muted_ != value) {
        muted_ = value;
        onChange(muted_);
    }
}

void AudioMicMuteController::start() {
    if (running_) {
        return;
    }
    running_ = true;
    QPointer<QObject> guard(&guard_);
    // Listening starts before the first read, so a default input that changes in between is still
    // noticed.
    defaultListener_ = AudioListener::make(objects_, kAudioSystemObject, kDefaultInput, queue_.get(), [this, guard] {
        postToMainThread(guard, [this] { defaultInputChanged(); });
    });
    attach(defaultInput());
    // A microphone already muted is adopted as muted through the property.
    if (device_ && readMute(*device_) == true) {
        mutedWithProperty_ = true;
        setMuted(true);
    }
}

void AudioMicMuteController::stop() {
    if (!running_) {
        return;
    }
    if (muted_ && device_) {
        // Needs device_ and the saved volumes, so it runs before they are dropped. The owner hears
        // of the change last, when the controller is already stopped.
        unmute(*device_);
    }
    running_ = false;
    defaultListener_.reset();
    muteListener_.reset();
    device_.reset();
    setMuted(false);
}

void AudioMicMuteController::toggle() {
    if (!running_ || !device_) {
        return;
    }
    if (muted_) {
        unmute(*device_);
        setMuted(false);
    } else if (mute(*device_)) {
        setMuted(true);
    }
}

void AudioMicMuteController::defaultInputChanged() {
    if (!running_) {
        return;
    }
    const auto device = defaultInput();
    if (device == device_) {
        return;
    }
    if (!muted_) {
        attach(device);
        return;
    }
    // The old device gets its volumes back before the new one is muted, as mute clears
    // savedVolumes_. If there is no new device or it can't be muted, the owner is told the mute
    // ended.
    if (device_) {
        unmute(*device_);
    }
    attach(device);
    if (!device || !mute(*device)) {
        setMuted(false);
    }
}

void AudioMicMuteController::muteChanged(std::optional<bool> state, std::uint32_t device) {
    if (!running_ || !device_ || *device_ != device || !state) {
        return;
    }
    // A read overtaken by a later change (our own toggle back, say): the notification of
    // that change follows and carries the current state.
    if (readMute(device) != state) {
        return;
    }
    // With a property mute, any difference counts. Otherwise only a property turning on while
    // unmuted does: a mute made through the volumes leaves the property false, and reading that
    // false must not end it.
    const bool counts = mutedWithProperty_ ? *state != muted_ : (*state && !muted_);
    if (counts) {
        // Set before setMuted, so a toggle made from onChange already undoes the mute the right
        // way.
        mutedWithProperty_ = *state;
        setMuted(*state);
    }
}

}  // namespace orbly
