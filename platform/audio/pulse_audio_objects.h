#pragma once

#include "platform/audio/audio_objects.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

struct pa_threaded_mainloop;
struct pa_context;

namespace orbly::platform {

// The audio objects on the sound server (PulseAudio, or PipeWire's pulse server): one
// context on a threaded main loop keeps a copy of the server's defaults, sinks and
// sources (monitor sources left out) and fans its change events out to the listeners of
// the addresses whose value changed. Reads answer from that copy; writes go to the
// server and wait for its answer up to writeTimeout. Without a server every device
// address reads absent; the system object keeps its addresses (reading none) so that
// listeners stay in place; a lost server is tried a few times, then found again when its
// socket is made anew (no timer runs while no server does).
//
// Ids: sink index i is 2i + 2, source index i is 2i + 3, so no id is 0, the system
// object's 1, or shared by a sink and a source.
class PulseAudioObjects final : public AudioObjects {
public:
    explicit PulseAudioObjects(std::chrono::milliseconds writeTimeout = std::chrono::seconds(1));
    ~PulseAudioObjects() override;
    PulseAudioObjects(const PulseAudioObjects&) = delete;
    PulseAudioObjects& operator=(const PulseAudioObjects&) = delete;

    // Whether the copy of the server's state is complete (for tests and diagnostics).
    bool isConnected() const;
    // Listeners registered now (for tests).
    int listenerCount() const;

    bool has(std::uint32_t object, AudioAddress address) override;
    bool isSettable(std::uint32_t object, AudioAddress address) override;
    std::optional<std::uint32_t> readUInt32(std::uint32_t object, AudioAddress address) override;
    std::optional<float> readFloat32(std::uint32_t object, AudioAddress address) override;
    std::optional<QString> readString(std::uint32_t object, AudioAddress address) override;
    std::optional<std::vector<std::uint32_t>> readIDs(std::uint32_t object, AudioAddress address) override;
    bool writeUInt32(std::uint32_t object, AudioAddress address, std::uint32_t value) override;
    bool writeFloat32(std::uint32_t object, AudioAddress address, float value) override;
    std::optional<ListenerID> addListener(std::uint32_t object, AudioAddress address, SerialQueue* queue,
                                          Block block) override;
    void removeListener(ListenerID listener) override;

    struct Device {
        bool sink = true;
        std::uint32_t index = 0;
        QString name;
        QString description;
        std::uint32_t transport = 0;
        float volume = 0.0f;  // loudest channel over the normal volume
        bool muted = false;
        bool running = false;
        bool operator==(const Device&) const = default;
    };
    struct Snapshot {
        bool ready = false;
        QString defaultSink;
        QString defaultSource;
        std::map<std::uint32_t, Device> devices;  // by id
        bool operator==(const Snapshot&) const = default;
    };
    using Value = std::optional<std::variant<std::uint32_t, float, QString, std::vector<std::uint32_t>>>;
    // What an address holds in a snapshot (none: absent).
    static Value valueOf(const Snapshot& snapshot, std::uint32_t object, AudioAddress address);

    struct Private;

private:
    std::unique_ptr<Private> d_;
};

}  // namespace orbly::platform
