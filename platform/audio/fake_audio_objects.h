#pragma once

#include "platform/audio/audio_objects.h"

#include <atomic>
#include <map>
#include <tuple>
#include <variant>

namespace orbly::platform {

// Audio objects from a table: a test sets properties (value, settable, failing reads and
// writes), changes them and fires the listeners, and sees every write.
class FakeAudioObjects final : public AudioObjects {
public:
    using Value = std::variant<std::uint32_t, float, QString, std::vector<std::uint32_t>>;

    struct Property {
        Value value;
        bool settable = false;
        bool readFails = false;
        bool writeFails = false;
    };

    struct Write {
        std::uint32_t object;
        AudioAddress address;
        Value value;
        bool operator==(const Write&) const = default;
    };

    // A process object as the system lists it ('prs#'), with its pid, bundle identifier
    // and running flags when given.
    struct Process {
        std::uint32_t id = 0;
        std::optional<std::uint32_t> pid = {};
        std::optional<QString> bundleID = {};
        bool input = false;
        bool output = false;
    };
    // Lists exactly these processes (dropping the properties of the ones listed before),
    // without notifying.
    void setProcesses(const std::vector<Process>& processes);

    // A device as the sound server shows it: its UID and transport, a stream list in the
    // input scope when it records and in the output scope when it plays, and the output's
    // settable volume when given.
    struct Device {
        std::uint32_t id = 0;
        QString uid;
        std::uint32_t transport = 0;
        bool input = false;
        bool output = false;
        std::optional<float> volume = {};
    };
    // Adds the device's properties and appends it to the system's device list, without
    // notifying.
    void addDevice(const Device& device);

    // Adds or replaces a property without notifying.
    void set(std::uint32_t object, AudioAddress address, Value value, bool settable = false);
    Property* property(std::uint32_t object, AudioAddress address);
    void remove(std::uint32_t object, AudioAddress address);
    // Changes a value as the system would and runs the property's listeners.
    void change(std::uint32_t object, AudioAddress address, Value value);
    // Runs the property's listeners (on their queues; main-thread ones at once).
    void notify(std::uint32_t object, AudioAddress address);
    // Listeners currently registered, all or on one property.
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    int listenerCount(std::uint32_t object, AudioAddress address) const;
    // Registrations refused from now on.
    bool refuseListeners = false;

    std::vector<Write> writes;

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

private:
    using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
    static Key key(std::uint32_t object, AudioAddress address) {
        return {object, address.selector, address.scope, address.element};
    }
    template <typename T>
    std::optional<T> read(std::uint32_t object, AudioAddress address);
    bool write(std::uint32_t object, AudioAddress address, Value value);

    struct Registration {
        Key key;
        SerialQueue* queue;
        std::shared_ptr<Block> block;
        std::shared_ptr<std::atomic<bool>> alive;
    };
    std::map<Key, Property> properties_;
    std::map<ListenerID, Registration> listeners_;
    ListenerID next_ = 1;
    std::vector<std::uint32_t> processIDs_;
};

}  // namespace orbly::platform
