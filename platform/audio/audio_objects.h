#pragma once

#include "kit/media/audio_output_device.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orbly {
class SerialQueue;
}

// The sound system seen as objects with addressed properties (object, selector, scope,
// element): the system object holds the default devices and the device list, each device
// its streams, names, volumes and mute. The monitors, the mute controller and the output
// service are written against this; the Linux backend answers it from PulseAudio, the
// fake from a table a test fills.
namespace orbly::platform {

// Selectors and scopes are four-character codes, as transport types are.
constexpr std::uint32_t audioCode(std::string_view text) { return AudioTransport::code(text); }

inline constexpr std::uint32_t kAudioSystemObject = 1;

namespace AudioSelector {
inline constexpr std::uint32_t defaultInput = audioCode("dIn ");
inline constexpr std::uint32_t defaultOutput = audioCode("dOut");
inline constexpr std::uint32_t defaultSystemOutput = audioCode("sOut");
inline constexpr std::uint32_t devices = audioCode("dev#");
inline constexpr std::uint32_t streams = audioCode("stm#");
inline constexpr std::uint32_t uid = audioCode("uid ");
inline constexpr std::uint32_t name = audioCode("lnam");
inline constexpr std::uint32_t transport = audioCode("tran");
inline constexpr std::uint32_t hidden = audioCode("hidn");
inline constexpr std::uint32_t runningSomewhere = audioCode("gone");
inline constexpr std::uint32_t virtualMainVolume = audioCode("vmvc");
inline constexpr std::uint32_t volume = audioCode("volm");
inline constexpr std::uint32_t mute = audioCode("mute");
// Process objects: the system lists them; each has its pid, its bundle identifier when
// one is known, and whether it records or plays right now.
inline constexpr std::uint32_t processObjects = audioCode("prs#");
inline constexpr std::uint32_t processPID = audioCode("ppid");
inline constexpr std::uint32_t processBundleID = audioCode("pbid");
inline constexpr std::uint32_t processIsRunningInput = audioCode("piri");
inline constexpr std::uint32_t processIsRunningOutput = audioCode("piro");
}  // namespace AudioSelector

// Process object ids have the top bit set: devices and the system object never do.
inline constexpr std::uint32_t kAudioProcessObjectBit = 0x80000000u;

namespace AudioScope {
inline constexpr std::uint32_t global = audioCode("glob");
inline constexpr std::uint32_t output = audioCode("outp");
inline constexpr std::uint32_t input = audioCode("inpt");
}  // namespace AudioScope

struct AudioAddress {
    std::uint32_t selector = 0;
    std::uint32_t scope = AudioScope::global;
    std::uint32_t element = 0;

    bool operator==(const AudioAddress&) const = default;
};

class AudioObjects {
public:
    using Block = std::function<void()>;
    using ListenerID = std::uint64_t;

    virtual ~AudioObjects() = default;

    virtual bool has(std::uint32_t object, AudioAddress address) = 0;
    virtual bool isSettable(std::uint32_t object, AudioAddress address) = 0;
    // None when the property is absent or the read fails. Any thread.
    virtual std::optional<std::uint32_t> readUInt32(std::uint32_t object, AudioAddress address) = 0;
    virtual std::optional<float> readFloat32(std::uint32_t object, AudioAddress address) = 0;
    virtual std::optional<QString> readString(std::uint32_t object, AudioAddress address) = 0;
    // Lists of object ids ('dev#', 'stm#', 'prs#').
    virtual std::optional<std::vector<std::uint32_t>> readIDs(std::uint32_t object, AudioAddress address) = 0;
    // True when the system took the value.
    virtual bool writeUInt32(std::uint32_t object, AudioAddress address, std::uint32_t value) = 0;
    virtual bool writeFloat32(std::uint32_t object, AudioAddress address, float value) = 0;

    // Registers a block run on `queue` (the main thread when null) after each change of
    // the property; none when the object lacks it. A removed listener's blocks that are
    // already queued do not run.
    virtual std::optional<ListenerID> addListener(std::uint32_t object, AudioAddress address, SerialQueue* queue,
                                                  Block block) = 0;
    virtual void removeListener(ListenerID listener) = 0;
};

// One listener registration, removed by stop or when dropped.
class AudioListener {
public:
    // None when the object lacks the property or the registration fails.
    static std::unique_ptr<AudioListener> make(AudioObjects& objects, std::uint32_t object, AudioAddress address,
                                               SerialQueue* queue, AudioObjects::Block block);
    ~AudioListener();
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    void stop();
    bool active() const { return active_; }
    std::uint32_t object() const { return object_; }
    AudioAddress address() const { return address_; }

private:
    AudioListener(AudioObjects& objects, std::uint32_t object, AudioAddress address, AudioObjects::ListenerID id)
        : objects_(objects), object_(object), address_(address), id_(id) {}

    AudioObjects& objects_;
    std::uint32_t object_;
    AudioAddress address_;
    AudioObjects::ListenerID id_;
    bool active_ = true;
};

// One 32-bit property: none when absent or unreadable.
std::optional<std::uint32_t> readAudioUInt32(AudioObjects& objects, std::uint32_t object, AudioAddress address);

}  // namespace orbly::platform
