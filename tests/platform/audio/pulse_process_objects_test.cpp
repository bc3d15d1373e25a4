// The sound server's streams as process objects, read from a copy of the server's state.
#include "platform/audio/pulse_audio_objects.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using Snapshot = PulseAudioObjects::Snapshot;
using Stream = PulseAudioObjects::Stream;

constexpr AudioAddress at(std::uint32_t selector) { return {selector}; }

// Reads one 32-bit property of the pid's process object. An absent property comes back as nullopt,
// so a test can tell "no such object" from a plain 0.
std::optional<std::uint32_t> flag(const Snapshot& s, std::int32_t pid, std::uint32_t selector) {
    const auto value = PulseAudioObjects::valueOf(s, PulseAudioObjects::processObject(pid), at(selector));
    return value ? std::optional(std::get<std::uint32_t>(*value)) : std::nullopt;
}

// Needs a snapshot with ready set: the optional is dereferenced unchecked, and a snapshot that is
// not ready has no process list to give.
std::vector<std::uint32_t> processList(const Snapshot& s) {
    return std::get<std::vector<std::uint32_t>>(*PulseAudioObjects::valueOf(s, kAudioSystemObject,
                                                                           at(AudioSelector::processObjects)));
}

PulseAudioObjects::Device device(bool sink, std::uint32_t index) {
    PulseAudioObjects::Device d;
    d.sink = sink;
    d.index = index;
    return d;
}

// A ready server with sink 0 and source 1. Source 0 is listed as a monitor, so a stream recording
// from source 1 counts as microphone input and one from source 0 does not.
Snapshot server() {
    Snapshot s;
    s.ready = true;
    s.devices[2] = device(true, 0);
    s.devices[5] = device(false, 1);
    s.monitorSources = {0};
    return s;
}

TEST(PulseProcessObjects, OneObjectPerPidWithStreams) {
    Snapshot s = server();
    s.clientPIDs = {{7, 300}, {8, 301}};
    // Two streams of one pid, one pid named only by its client, one stream with no pid.
    s.sinkInputs = {{0, Stream{200, 1, 0, false}}, {1, Stream{std::nullopt, 7, 0, true}},
                    {2, Stream{std::nullopt, 99, 0, false}}};
    // This stream records from source 1, which is no monitor, so pid 200 runs input here as well
    // as output through sink input 0.
    s.sourceOutputs = {{0, Stream{200, 1, 1, false}}};
    // Pid 200 has two streams but is listed once. Pid 300 is reached through client 7, which owns
    // the second sink input. Client 99 is not in clientPIDs, so its stream yields no object.
    const std::vector<std::uint32_t> expected{kAudioProcessObjectBit | 200, kAudioProcessObjectBit | 300};
    EXPECT_EQ(processList(s), expected);
    EXPECT_EQ(flag(s, 200, AudioSelector::processPID), 200u);
    EXPECT_EQ(flag(s, 300, AudioSelector::processPID), 300u);
    // A client without streams is no process object.
    EXPECT_EQ(flag(s, 301, AudioSelector::processPID), std::nullopt);
    EXPECT_EQ(flag(s, 200, AudioSelector::processIsRunningInput), 1u);
    EXPECT_EQ(flag(s, 200, AudioSelector::processIsRunningOutput), 1u);
    // Corked: listed, not running.
    EXPECT_EQ(flag(s, 300, AudioSelector::processIsRunningOutput), 0u);
    // Pid 300 has no recording stream at all. Its object exists, so the answer is 0 and not
    // nullopt.
    EXPECT_EQ(flag(s, 300, AudioSelector::processIsRunningInput), 0u);
    // No server: nothing at all.
    EXPECT_EQ(PulseAudioObjects::valueOf(Snapshot{}, kAudioSystemObject, at(AudioSelector::processObjects)),
              std::nullopt);
}

TEST(PulseProcessObjects, RecordingAMonitorIsNoMicrophone) {
    Snapshot s = server();
    // The third value is the source index: 0 is the monitor, so this uncorked recording still
    // leaves input at 0.
    s.sourceOutputs = {{0, Stream{400, 1, 0, false}}};
    EXPECT_EQ(flag(s, 400, AudioSelector::processIsRunningInput), 0u);
    // A second stream of the same pid, now on the real source 1 but corked. Input turns to 1 only
    // once the cork is off, with the monitor stream still there.
    s.sourceOutputs[1] = Stream{400, 1, 1, true};
    EXPECT_EQ(flag(s, 400, AudioSelector::processIsRunningInput), 0u);
    s.sourceOutputs[1].corked = false;
    EXPECT_EQ(flag(s, 400, AudioSelector::processIsRunningInput), 1u);
}

TEST(PulseProcessObjects, IdsNeverMeetDeviceIds) {
    // The range ends at 0xFFFFFFFE, whose top bit is set. A device id therefore cannot be the bare
    // index, or the process bit would show through in it.
    for (std::uint32_t index : {0u, 1u, 0x3FFFFFEFu, 0x3FFFFFF0u, 0x40000000u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
        for (bool sink : {true, false}) {
            const std::uint32_t id = PulseAudioObjects::deviceID(sink, index);
            EXPECT_EQ(id & kAudioProcessObjectBit, 0u) << index;
            EXPECT_NE(id, kAudioSystemObject);
        }
    }
    // Sinks and sources are numbered separately by the server, so the same index must give two
    // different ids.
    EXPECT_NE(PulseAudioObjects::deviceID(true, 7), PulseAudioObjects::deviceID(false, 7));
    for (std::int32_t pid : {1, 4194304, 0x7FFFFFFF}) {
        const std::uint32_t id = PulseAudioObjects::processObject(pid);
        EXPECT_NE(id & kAudioProcessObjectBit, 0u);
        // Clearing the bit gives the pid back unchanged, even for 0x7FFFFFFF. The bit must lie
        // outside the 31 bits that a positive pid can use.
        EXPECT_EQ(id & ~kAudioProcessObjectBit, static_cast<std::uint32_t>(pid));
    }
}

}  // namespace
}  // namespace orbly::platform
