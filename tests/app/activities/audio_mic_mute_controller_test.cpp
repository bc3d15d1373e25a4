/*
 * Drives a microphone mute controller against fake audio devices and checks what it writes, what
 * it reports through onChange and what state it leaves behind. Results of start, toggle and stop
 * are read straight after the call, while changes made on the device side go through the queue and
 * need settle first. Muting goes through a settable mute property or, without one, by zeroing the
 * channel volumes and later putting the old levels back.
 */
#include "app/activities/audio_mic_mute_controller.h"
#include "tests/app/activities/audio_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kMicDefaultInput{AudioSelector::defaultInput};
constexpr AudioAddress kMicMute{AudioSelector::mute, AudioScope::input, 0};
constexpr AudioAddress volume(std::uint32_t channel) { return {AudioSelector::volume, AudioScope::input, channel}; }

// 3: a microphone with a settable mute; 4: one with only channel volumes 1 and 2;
// 6: one that cannot be muted at all.
class AudioMicMuteControllerTest : public ::testing::Test, public testing::AudioFixture {
protected:
    // The trailing true marks a property as settable. Device 4 has a mute that can be read but not
    // written, which forces the volume route; the volume on device 6 is not settable either, so no
    // route is left there.
    AudioMicMuteControllerTest() {
        objects.set(kAudioSystemObject, kMicDefaultInput, std::uint32_t{3});
        objects.set(3, kMicMute, std::uint32_t{0}, true);
        objects.set(4, kMicMute, std::uint32_t{0});
        objects.set(4, volume(1), 0.8f, true);
        objects.set(4, volume(2), 0.6f, true);
        objects.set(6, volume(0), 0.5f);
        controller.onChange = [this](bool muted) { reports.push_back(muted); };
    }

    // The property must exist and hold a float: the pointer is used unchecked, and std::get throws
    // on another type.
    float level(std::uint32_t device, std::uint32_t channel) {
        return std::get<float>(objects.property(device, volume(channel))->value);
    }
    std::uint32_t muteOf(std::uint32_t device) { return std::get<std::uint32_t>(objects.property(device, kMicMute)->value); }
    void switchTo(std::uint32_t device) {
        objects.change(kAudioSystemObject, kMicDefaultInput, device);
        settle();
    }

    // Built after the base fixture's objects and queue, which it is handed here, and destroyed
    // before them.
    AudioMicMuteController controller{objects, queue};
    std::vector<bool> reports;
};

TEST_F(AudioMicMuteControllerTest, TogglesThroughThePropertyIgnoringItsOwnNotification) {
    controller.start();
    controller.toggle();
    EXPECT_EQ(muteOf(3), 1u);
    // Plays back the notification that the toggle's own write would cause. The value is already
    // known, so the single true must stay the only report.
    objects.notify(3, kMicMute);
    settle();
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    controller.toggle();
    objects.notify(3, kMicMute);
    settle();
    EXPECT_EQ(muteOf(3), 0u);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    // Stop while unmuted reports nothing.
    controller.stop();
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(AudioMicMuteControllerTest, ChannelVolumesAreRestoredExactly) {
    // Replaces device 3 before start, so the controller binds to device 4 from the beginning.
    objects.set(kAudioSystemObject, kMicDefaultInput, std::uint32_t{4});
    controller.start();
    controller.toggle();
    EXPECT_EQ(level(4, 1), 0.0f);
    EXPECT_EQ(level(4, 2), 0.0f);
    EXPECT_TRUE(controller.isMuted());
    // While muted by volumes an outside unmute of the property is ignored.
    objects.change(4, kMicMute, std::uint32_t{0});
    settle();
    EXPECT_TRUE(controller.isMuted());
    controller.toggle();
    // Exact float comparison is intended: the saved 0.8 and 0.6 are written back as they were, not
    // computed again.
    EXPECT_EQ(level(4, 1), 0.8f);
    EXPECT_EQ(level(4, 2), 0.6f);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST_F(AudioMicMuteControllerTest, ADefaultInputSwitchCarriesTheMute) {
    struct Case {
        const char* name;
        std::uint32_t from;
        std::uint32_t to;
        std::vector<bool> expected;
        bool mutedAfter;
    };
    // Each expected list begins with the true from the toggle itself. A carried mute adds nothing
    // to it; a switch to a device that cannot take the mute, or to id 0 for none, adds one false.
    const std::vector<Case> cases = {
        {"volume-muted to mutable: carried without a report", 4, 3, {true}, true},
        {"property-muted to volumes: carried", 3, 4, {true}, true},
        {"to a device that cannot be muted", 3, 6, {true, false}, false},
        {"to no device", 3, 0, {true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps levels, mutes and listeners of one switch out of the
        // next.
        testing::AudioFixture f;
        f.objects.set(kAudioSystemObject, kMicDefaultInput, c.from);
        f.objects.set(3, kMicMute, std::uint32_t{0}, true);
        f.objects.set(4, volume(1), 0.8f, true);
        f.objects.set(4, volume(2), 0.6f, true);
        f.objects.set(6, volume(0), 0.5f);
        AudioMicMuteController subject(f.objects, f.queue);
        std::vector<bool> seen;
        subject.onChange = [&seen](bool muted) { seen.push_back(muted); };
        subject.start();
        subject.toggle();
        // For 4 to 3, the toggle has zeroed both volumes; the switch must bring back 0.8 and 0.6
        // on device 4 and keep the mute on through device 3, so seen stays at one true.
        f.objects.change(kAudioSystemObject, kMicDefaultInput, c.to);
        f.settle();
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(subject.isMuted(), c.mutedAfter);
        // The old device is left as it was found.
        if (c.from == 3) {
            EXPECT_EQ(std::get<std::uint32_t>(f.objects.property(3, kMicMute)->value), 0u);
        } else {
            EXPECT_EQ(std::get<float>(f.objects.property(4, volume(1))->value), 0.8f);
            EXPECT_EQ(std::get<float>(f.objects.property(4, volume(2))->value), 0.6f);
        }
        // Comes after the checks, since stopping while muted reports a false that is not part of
        // the expected list.
        subject.stop();
    }
}

TEST_F(AudioMicMuteControllerTest, OutsideChangesAndAnAlreadyMutedStart) {
    controller.start();
    objects.change(3, kMicMute, std::uint32_t{1});
    settle();
    objects.change(3, kMicMute, std::uint32_t{0});
    settle();
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    // A notification from a device no longer watched is dropped.
    switchTo(4);
    // Besides testing the dropped notification, this leaves device 3 muted for the restart below.
    objects.change(3, kMicMute, std::uint32_t{1});
    settle();
    EXPECT_EQ(reports.size(), 2u);
    controller.stop();

    reports.clear();
    objects.set(kAudioSystemObject, kMicDefaultInput, std::uint32_t{3});
    controller.start();
    // Starting on a device that is already muted reports true at once, with no toggle and no
    // settle.
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    controller.stop();
    // Stop unmutes even though the mute was set from outside.
    EXPECT_EQ(muteOf(3), 0u);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
    EXPECT_EQ(objects.listenerCount(), 0);
}

TEST_F(AudioMicMuteControllerTest, NothingToMuteDoesNothing) {
    objects.set(kAudioSystemObject, kMicDefaultInput, std::uint32_t{6});
    controller.toggle();  // not running
    controller.start();
    controller.toggle();
    EXPECT_FALSE(controller.isMuted());
    // Not even an attempted write is allowed. The set calls that prepare the devices do not count
    // as writes.
    EXPECT_TRUE(objects.writes.empty());
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace orbly
