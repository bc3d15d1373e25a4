/*
 * Reads the system's audio devices, keeps the visible ones and the current default output, and
 * switches that default on request. While there are users, listeners on the device list and the
 * default output lead to refresh, which rereads both and signals differences. A switch updates the
 * state directly and marks the chosen device for a short time.
 */
#include "app/home/audio_output_service.h"


#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <array>

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kDevices{AudioSelector::devices};
constexpr AudioAddress kDefaultOutput{AudioSelector::defaultOutput};
constexpr AudioAddress kDefaultSystemOutput{AudioSelector::defaultSystemOutput};
constexpr AudioAddress kOutputStreams{AudioSelector::streams, AudioScope::output, 0};
constexpr AudioAddress kUID{AudioSelector::uid};
constexpr AudioAddress kName{AudioSelector::name};
constexpr AudioAddress kTransport{AudioSelector::transport};
constexpr AudioAddress kHidden{AudioSelector::hidden};

}  // namespace

AudioOutputService::AudioOutputService(AudioObjects& objects, Environment environment, QObject* parent)
    : QObject(parent), objects_(objects), environment_(std::move(environment)) {
    if (!environment_.after) {
        // The timer has this object as its context, so a call still pending when the service is
        // destroyed never runs.
        environment_.after = [this](int milliseconds, std::function<void()> call) {
            QTimer::singleShot(milliseconds, this, std::move(call));
        };
    }
    if (!environment_.beep) {
        environment_.beep = [] { QApplication::beep(); };
    }
}

AudioOutputService::~AudioOutputService() = default;

void AudioOutputService::beginUse() {
    // Only the first user sets up the listeners; later ones are just counted. The refresh at the
    // end catches up with changes made while nobody listened.
    if (users_++ > 0) {
        return;
    }
    QPointer<AudioOutputService> self(this);
    for (const AudioAddress address : {kDevices, kDefaultOutput}) {
        auto listener = AudioListener::make(objects_, kAudioSystemObject, address, nullptr, [self] {
            if (self) {
                self->refresh();
            }
        });
        if (listener) {
            listeners_.push_back(std::move(listener));
        }
    }
    refresh();
}

void AudioOutputService::endUse() {
    // Clamped at zero, so a surplus call cannot make the count negative and keep the next beginUse
    // from listening.
    users_ = std::max(users_ - 1, 0);
    if (users_ > 0) {
        return;
    }
    for (auto& listener : listeners_) {
        listener->stop();
    }
    listeners_.clear();
}

std::vector<AudioOutputDevice> AudioOutputService::readDevices() {
    std::vector<AudioOutputDevice> result;
    const auto ids = objects_.readIDs(kAudioSystemObject, kDevices);
    if (!ids) {
        return result;
    }
    for (const std::uint32_t id : *ids) {
        const auto streams = objects_.readIDs(id, kOutputStreams);
        const int outputs = streams ? static_cast<int>(streams->size()) : 0;
        // Devices without output streams, such as pure inputs, are left out, and so are those
        // without a UID. A missing name only becomes an empty string.
        if (outputs == 0) {
            continue;
        }
        const auto uid = objects_.readString(id, kUID);
        if (!uid) {
            continue;
        }
        AudioOutputDevice device;
        device.id = id;
        device.uid = *uid;
        device.name = objects_.readString(id, kName).value_or(QString());
        device.transport = objects_.has(id, kTransport) ? objects_.readUInt32(id, kTransport).value_or(0) : 0;
        device.isHidden = objects_.has(id, kHidden) && objects_.readUInt32(id, kHidden).value_or(0) != 0;
        // Filled with the number of output streams.
        device.outputChannels = outputs;
        result.push_back(std::move(device));
    }
    return result;
}

void AudioOutputService::refresh() {
    auto visible = AudioOutputList::visible(readDevices(), environment_.locale);
    if (visible != devices_) {
        devices_ = std::move(visible);
        emit devicesChanged();
    }
    auto current = objects_.readUInt32(kAudioSystemObject, kDefaultOutput);
    // An ID of 0 means no default device and is published as none.
    if (current == 0u) {
        current.reset();
    }
    if (current != currentID_) {
        currentID_ = current;
        emit currentIDChanged();
    }
}

bool AudioOutputService::select(const AudioOutputDevice& device) {
    if (!objects_.writeUInt32(kAudioSystemObject, kDefaultOutput, device.id)) {
        environment_.beep();
        return false;
    }
    // The result is not checked: once the default output has changed, the switch counts as done
    // even if this second write fails.
    objects_.writeUInt32(kAudioSystemObject, kDefaultSystemOutput, device.id);
    // Set at once instead of waiting for the listener, whose refresh then finds the same ID and
    // does not signal again.
    if (currentID_ != device.id) {
        currentID_ = device.id;
        emit currentIDChanged();
    }
    setSwitchedTo(device);
    // With switches at 0 and 1000 ms, the call at 1600 ms holds 1 while glint_ is 2 and does
    // nothing; the one at 2600 ms clears the mark.
    const std::uint64_t glint = ++glint_;
    QPointer<AudioOutputService> self(this);
    environment_.after(glintMilliseconds, [self, glint] {
        if (self && self->glint_ == glint) {
            self->setSwitchedTo(std::nullopt);
        }
    });
    return true;
}

void AudioOutputService::setSwitchedTo(std::optional<AudioOutputDevice> device) {
    if (device != switchedTo_) {
        switchedTo_ = std::move(device);
        emit switchedToChanged();
    }
}

}  // namespace orbly
