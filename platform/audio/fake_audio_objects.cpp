/*
 * Plays the sound system from a table of properties keyed by object and address. Tests fill it
 * with set, addDevice and setProcesses, which call no listeners; change updates a value and then
 * notifies. The reading and writing calls go through the same table, and writes that succeed are
 * also logged. Listeners live in a second table, each with a shared flag that removal clears, so a
 * block already queued can tell that it is no longer wanted.
 */
#include "platform/audio/fake_audio_objects.h"

#include "kit/foundation/serial_queue.h"

namespace orbly::platform {

// Replaces the whole entry, so settable comes from this call and failure flags on the old entry
// are not carried over.
void FakeAudioObjects::set(std::uint32_t object, AudioAddress address, Value value, bool settable) {
    properties_[key(object, address)] = Property{std::move(value), settable};
}

void FakeAudioObjects::setProcesses(const std::vector<Process>& processes) {
    using namespace AudioSelector;
    // Clears the properties of the previous processes first; otherwise a process that returns
    // without a pid or bundle identifier would still show its old one.
    for (std::uint32_t id : processIDs_) {
        for (std::uint32_t selector : {processPID, processBundleID, processIsRunningInput, processIsRunningOutput}) {
            remove(id, {selector});
        }
    }
    processIDs_.clear();
    for (const Process& process : processes) {
        processIDs_.push_back(process.id);
        if (process.pid) {
            set(process.id, {processPID}, *process.pid);
        }
        if (process.bundleID) {
            set(process.id, {processBundleID}, *process.bundleID);
        }
        set(process.id, {processIsRunningInput}, std::uint32_t{process.input ? 1u : 0u});
        set(process.id, {processIsRunningOutput}, std::uint32_t{process.output ? 1u : 0u});
    }
    set(kAudioSystemObject, {processObjects}, processIDs_);
}

void FakeAudioObjects::addDevice(const Device& device) {
    using namespace AudioSelector;
    set(device.id, {uid}, device.uid);
    set(device.id, {transport}, device.transport);
    if (device.input) {
        set(device.id, {streams, AudioScope::input, 0}, std::vector<std::uint32_t>{device.id});
    }
    if (device.output) {
        set(device.id, {streams, AudioScope::output, 0}, std::vector<std::uint32_t>{device.id});
    }
    if (device.volume) {
        set(device.id, {virtualMainVolume, AudioScope::output, 0}, *device.volume, true);
    }
    std::vector<std::uint32_t> ids;
    // The first device finds no list yet and starts one; later ones are appended, so the list
    // keeps the order of adding.
    if (const auto listed = readIDs(kAudioSystemObject, {devices})) {
        ids = *listed;
    }
    ids.push_back(device.id);
    set(kAudioSystemObject, {devices}, ids);
}

FakeAudioObjects::Property* FakeAudioObjects::property(std::uint32_t object, AudioAddress address) {
    const auto found = properties_.find(key(object, address));
    return found == properties_.end() ? nullptr : &found->second;
}

void FakeAudioObjects::remove(std::uint32_t object, AudioAddress address) { properties_.erase(key(object, address)); }

// Unlike set, this keeps an existing entry's settable and failure flags. A missing property is
// created first, and listeners run after the new value is in place, so a block that reads the
// property sees it.
void FakeAudioObjects::change(std::uint32_t object, AudioAddress address, Value value) {
    if (Property* existing = property(object, address)) {
        existing->value = std::move(value);
    } else {
        set(object, address, std::move(value));
    }
    notify(object, address);
}

void FakeAudioObjects::notify(std::uint32_t object, AudioAddress address) {
    // Matching registrations are copied out before any block runs, because a block may add or
    // remove listeners and so disturb the map being walked.
    std::vector<Registration> due;
    for (const auto& [id, registration] : listeners_) {
        if (registration.key == key(object, address)) {
            due.push_back(registration);
        }
    }
    for (const Registration& registration : due) {
        if (registration.queue) {
            // The task shares ownership of the block and the flag, so both outlive the
            // registration. The flag is read when the task runs, not when it is queued. A listener
            // without a queue is called directly, before notify returns.
            registration.queue->async([block = registration.block, alive = registration.alive] {
                if (*alive) {
                    (*block)();
                }
            });
        } else {
            (*registration.block)();
        }
    }
}

int FakeAudioObjects::listenerCount(std::uint32_t object, AudioAddress address) const {
    int count = 0;
    for (const auto& [id, registration] : listeners_) {
        count += registration.key == key(object, address) ? 1 : 0;
    }
    return count;
}

bool FakeAudioObjects::has(std::uint32_t object, AudioAddress address) { return property(object, address) != nullptr; }

bool FakeAudioObjects::isSettable(std::uint32_t object, AudioAddress address) {
    const Property* found = property(object, address);
    return found && found->settable;
}

// The type must match the stored alternative exactly: a float volume read as a 32-bit integer
// gives none, the same as a missing property or one set to fail.
template <typename T>
std::optional<T> FakeAudioObjects::read(std::uint32_t object, AudioAddress address) {
    const Property* found = property(object, address);
    if (!found || found->readFails || !std::holds_alternative<T>(found->value)) {
        return std::nullopt;
    }
    return std::get<T>(found->value);
}

std::optional<std::uint32_t> FakeAudioObjects::readUInt32(std::uint32_t object, AudioAddress address) {
    return read<std::uint32_t>(object, address);
}

std::optional<float> FakeAudioObjects::readFloat32(std::uint32_t object, AudioAddress address) {
    return read<float>(object, address);
}

std::optional<QString> FakeAudioObjects::readString(std::uint32_t object, AudioAddress address) {
    return read<QString>(object, address);
}

std::optional<std::vector<std::uint32_t>> FakeAudioObjects::readIDs(std::uint32_t object, AudioAddress address) {
    return read<std::vector<std::uint32_t>>(object, address);
}

// Refused writes leave both the value and the log untouched. An accepted one does not notify
// listeners; a test calls notify or change for that.
bool FakeAudioObjects::write(std::uint32_t object, AudioAddress address, Value value) {
    Property* found = property(object, address);
    if (!found || !found->settable || found->writeFails) {
        return false;
    }
    // The log takes a copy before the value is moved into the property.
    writes.push_back({object, address, value});
    found->value = std::move(value);
    return true;
}

bool FakeAudioObjects::writeUInt32(std::uint32_t object, AudioAddress address, std::uint32_t value) {
    return write(object, address, value);
}

bool FakeAudioObjects::writeFloat32(std::uint32_t object, AudioAddress address, float value) {
    return write(object, address, value);
}

std::optional<AudioObjects::ListenerID> FakeAudioObjects::addListener(std::uint32_t object, AudioAddress address,
                                                                     SerialQueue* queue, Block block) {
    if (refuseListeners || !has(object, address)) {
        return std::nullopt;
    }
    // Ids only count up, so a removed listener's id is not handed out again.
    const ListenerID id = next_++;
    listeners_[id] = Registration{key(object, address), queue, std::make_shared<Block>(std::move(block)),
                                    std::make_shared<std::atomic<bool>>(true)};
    return id;
}

void FakeAudioObjects::removeListener(ListenerID listener) {
    // An unknown or already removed id is ignored. Otherwise the flag is cleared before the entry
    // is erased, since queued tasks hold the flag and not the registration.
    const auto found = listeners_.find(listener);
    if (found != listeners_.end()) {
        *found->second.alive = false;
        listeners_.erase(found);
    }
}

}  // namespace orbly::platform
