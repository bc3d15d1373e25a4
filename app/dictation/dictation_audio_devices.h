#pragma once

#include "platform/audio/audio_objects.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orbly {

// The device questions of the dictation's audio path, over the sound system's objects.
// Every failed query counts as "none"; nothing is reported.
class DictationAudioDevices {
public:
    explicit DictationAudioDevices(platform::AudioObjects& objects) : objects_(objects) {}

    // Devices with input streams, in the system's order; empty on any error.
    std::vector<std::uint32_t> inputDeviceIDs() const;
    // A built-in input to record from in place of a Bluetooth default input; none when the
    // default input is not Bluetooth or nothing built-in records.
    std::optional<std::uint32_t> preferredNonBluetoothInput() const;
    std::optional<QString> deviceUID(std::uint32_t device) const;
    // The output device with that UID, the default output first.
    std::optional<std::uint32_t> outputDevice(const QString& uid) const;
    // 0...1; none without an output volume.
    std::optional<float> outputVolume(std::uint32_t device) const;
    // The default output device; none when it cannot be read or is 0.
    std::optional<std::uint32_t> defaultOutput() const;

    platform::AudioObjects& objects() const { return objects_; }

private:
    std::vector<std::uint32_t> allDevices() const;

    platform::AudioObjects& objects_;
};

}  // namespace orbly
