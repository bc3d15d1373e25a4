/*
 * Answers questions about audio devices by reading properties of the sound system's objects,
 * addressed by the constants below. System-wide facts are read from kAudioSystemObject, which
 * yields device numbers, and those numbers are then used to read each device's own properties. No
 * result is cached, so each call reflects the system at that moment and two calls can differ when
 * a device comes or goes.
 */
#include "app/dictation/dictation_audio_devices.h"

#include "kit/media/audio_output_device.h"

namespace orbly {

using namespace platform;

namespace {
constexpr AudioAddress kDevices{AudioSelector::devices};
constexpr AudioAddress kDefaultInput{AudioSelector::defaultInput};
constexpr AudioAddress kDefaultOutput{AudioSelector::defaultOutput};
constexpr AudioAddress kInputStreams{AudioSelector::streams, AudioScope::input, 0};
constexpr AudioAddress kTransport{AudioSelector::transport};
constexpr AudioAddress kUID{AudioSelector::uid};
constexpr AudioAddress kVolume{AudioSelector::virtualMainVolume, AudioScope::output, 0};
}  // namespace

std::vector<std::uint32_t> DictationAudioDevices::allDevices() const {
    return objects_.readIDs(kAudioSystemObject, kDevices).value_or(std::vector<std::uint32_t>{});
}

std::vector<std::uint32_t> DictationAudioDevices::inputDeviceIDs() const {
    std::vector<std::uint32_t> inputs;
    for (std::uint32_t device : allDevices()) {
        const auto streams = objects_.readIDs(device, kInputStreams);
        // A device whose streams cannot be read is skipped just like one with an empty list, so
        // one failure does not end the scan.
        if (streams && !streams->empty()) {
            inputs.push_back(device);
        }
    }
    return inputs;
}

std::optional<std::uint32_t> DictationAudioDevices::preferredNonBluetoothInput() const {
    const auto input = objects_.readUInt32(kAudioSystemObject, kDefaultInput);
    // A device number of 0 stands for no device, so it is treated like a failed read.
    if (!input || *input == 0) {
        return std::nullopt;
    }
    const std::uint32_t transport = objects_.readUInt32(*input, kTransport).value_or(0);
    if (transport != AudioTransport::bluetooth && transport != AudioTransport::bluetoothLE) {
        return std::nullopt;
    }
    for (std::uint32_t device : inputDeviceIDs()) {
        // A failed read is an empty optional, which never equals the built-in value, so the device
        // is passed over. With several built-in inputs, the first in the system's order is
        // returned.
        if (objects_.readUInt32(device, kTransport) == AudioTransport::builtIn) {
            return device;
        }
    }
    return std::nullopt;
}

std::optional<QString> DictationAudioDevices::deviceUID(std::uint32_t device) const {
    return objects_.readString(device, kUID);
}

std::optional<std::uint32_t> DictationAudioDevices::defaultOutput() const {
    const auto output = objects_.readUInt32(kAudioSystemObject, kDefaultOutput);
    if (!output || *output == 0) {
        return std::nullopt;
    }
    return output;
}

std::optional<std::uint32_t> DictationAudioDevices::outputDevice(const QString& uid) const {
    // An unreadable UID is an empty optional and matches no text, not even an empty uid. Testing
    // the default output first avoids reading the whole device list in the common case.
    if (const auto output = defaultOutput(); output && deviceUID(*output) == uid) {
        return output;
    }
    for (std::uint32_t device : allDevices()) {
        if (deviceUID(device) == uid) {
            return device;
        }
    }
    return std::nullopt;
}

std::optional<float> DictationAudioDevices::outputVolume(std::uint32_t device) const {
    // Asks first whether the property exists, so a device without a volume control is not read at
    // all.
    if (!objects_.has(device, kVolume)) {
        return std::nullopt;
    }
    return objects_.readFloat32(device, kVolume);
}

}  // namespace orbly
