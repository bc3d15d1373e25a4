#pragma once

#include "platform/audio/audio_objects.h"
#include "platform/observers/app_identity.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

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
//
// Processes: one process object per pid (`application.process.id` of a stream, else of its
// client) that has a sink-input or a source-output, with the id kAudioProcessObjectBit | pid.
// It runs input while one of its source-outputs records, uncorked, from a source that is not
// a monitor (a monitor records sound, not a microphone), and output while one of its
// sink-inputs plays uncorked. The system's process list fires on every stream or client
// that comes or goes; a process's two flags fire on every change of its streams.
class PulseAudioObjects final : public AudioObjects {
public:
    // The bundle identifier of a process, none when no app is known for it. Called on the
    // reading thread, one call at a time.
    using BundleIDOfProcess = std::function<std::optional<QString>(std::int32_t pid)>;

    explicit PulseAudioObjects(std::chrono::milliseconds writeTimeout = std::chrono::seconds(1),
                               BundleIDOfProcess bundleIDOf = {});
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
    // A sink-input or source-output.
    struct Stream {
        std::optional<std::int32_t> pid;  // its own `application.process.id`
        std::uint32_t client = 0xFFFFFFFFu;
        std::uint32_t device = 0xFFFFFFFFu;  // the sink's or source's index
        bool corked = false;
        bool operator==(const Stream&) const = default;
    };
    struct Snapshot {
        bool ready = false;
        QString defaultSink;
        QString defaultSource;
        std::map<std::uint32_t, Device> devices;  // by id
        std::set<std::uint32_t> monitorSources;   // by index
        std::map<std::uint32_t, Stream> sinkInputs;     // by index
        std::map<std::uint32_t, Stream> sourceOutputs;  // by index
        std::map<std::uint32_t, std::int32_t> clientPIDs;  // by client index
        bool operator==(const Snapshot&) const = default;
    };
    // The id of a sink's or source's index; 0 (none) for indices past the ids' range.
    static std::uint32_t deviceID(bool sink, std::uint32_t index);
    // The pid a stream belongs to, none when neither it nor its client names one.
    static std::optional<std::int32_t> pidOf(const Snapshot& snapshot, const Stream& stream);
    static std::uint32_t processObject(std::int32_t pid) { return kAudioProcessObjectBit | static_cast<std::uint32_t>(pid); }
    using Value = std::optional<std::variant<std::uint32_t, float, QString, std::vector<std::uint32_t>>>;
    // What an address holds in a snapshot (none: absent).
    static Value valueOf(const Snapshot& snapshot, std::uint32_t object, AudioAddress address);

    // The installed apps' identifiers (pbid): a counterpart row or a desktop entry that
    // matched the process; none when the resolver only fell back to the executable's name.
    static BundleIDOfProcess installedBundleIDs(std::unique_ptr<AppIdentityResolver> resolver);

    struct Private;

private:
    std::unique_ptr<Private> d_;
};

}  // namespace orbly::platform
