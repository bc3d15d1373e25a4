/*
 * Checks that a monitor reports volume, mute and device id for the default output, once when it
 * binds and again on each notification, repeats included. The volume comes from the first
 * candidate property that can be read, and without a readable volume there is no report at all.
 * Reads pass through the queue to the main thread, so the tests settle before comparing, and
 * nothing may arrive once stop has been called.
 */
#include "app/activities/audio_volume_monitor.h"
#include "tests/app/activities/audio_fixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace orbly {
namespace {

using namespace platform;
using Report = std::tuple<double, bool, std::uint32_t>;

constexpr AudioAddress kDefaultOutput{AudioSelector::defaultOutput};
// The volume candidates: the virtual main volume is tried before element 0, and a device may offer
// only channel 1.
constexpr AudioAddress kMainVolume{AudioSelector::virtualMainVolume, AudioScope::output, 0};
constexpr AudioAddress kVolume0{AudioSelector::volume, AudioScope::output, 0};
constexpr AudioAddress kVolume1{AudioSelector::volume, AudioScope::output, 1};
constexpr AudioAddress kMute{AudioSelector::mute, AudioScope::output, 0};

class AudioVolumeMonitorTest : public ::testing::Test, public testing::AudioFixture {
protected:
    AudioVolumeMonitorTest() {
        // Device 10 has a main volume and a mute, the full shape that the cases further down take
        // apart.
        objects.set(kAudioSystemObject, kDefaultOutput, std::uint32_t{10});
        objects.set(10, kMainVolume, 0.25f);
        objects.set(10, kMute, std::uint32_t{0});
        monitor.onChange = [this](double level, bool muted, std::uint32_t device) {
            reports.emplace_back(level, muted, device);
        };
    }

    AudioVolumeMonitor monitor{objects, queue};
    std::vector<Report> reports;
};

TEST_F(AudioVolumeMonitorTest, ReportsOnBindAndEveryChangeAndFollowsTheDefaultOutput) {
    monitor.start();
    monitor.start();
    settle();
    EXPECT_EQ(reports, (std::vector<Report>{{0.25, false, 10}}));
    EXPECT_EQ(objects.listenerCount(kAudioSystemObject, kDefaultOutput), 1);
    // One listener each for the default output, the volume and the mute; the second start added
    // none.
    EXPECT_EQ(objects.listenerCount(), 3);

    objects.change(10, kMute, std::uint32_t{1});
    settle();
    // The same level again still reports: the centre's filter drops repeats.
    objects.change(10, kMainVolume, 0.25f);
    settle();
    EXPECT_EQ(reports, (std::vector<Report>{{0.25, false, 10}, {0.25, true, 10}, {0.25, true, 10}}));

    // A new default output: the old device's listeners go, the new one reports at once.
    objects.set(20, kVolume0, 0.75f);
    objects.change(kAudioSystemObject, kDefaultOutput, std::uint32_t{20});
    settle();
    // Device 20 has no mute property, which reads as not muted, and its level comes from element
    // 0.
    EXPECT_EQ(reports.back(), (Report{0.75, false, 20}));
    EXPECT_EQ(objects.listenerCount(10, kMainVolume), 0);
    EXPECT_EQ(objects.listenerCount(10, kMute), 0);
    EXPECT_EQ(objects.listenerCount(20, kVolume0), 1);

    reports.clear();
    monitor.stop();
    // Stop has removed the listeners, so this change reaches nobody.
    objects.change(20, kVolume0, 0.5f);
    settle();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(objects.listenerCount(), 0);
}

TEST_F(AudioVolumeMonitorTest, DeviceShapes) {
    struct Case {
        const char* name;
        std::function<void(FakeAudioObjects&)> shape;
        AudioAddress changed;
        std::vector<Report> expected;  // after start and one change of `changed`
        AudioAddress listenedVolume;
    };
    // Where a volume can be read, the list holds two equal reports, one from binding and one from
    // the notification. The level 0.6f is widened to double because it differs from the double
    // 0.6, while 0.25 and 0.5 are exact in both types.
    const std::vector<Case> cases = {
        {"only channel 1",
         [](FakeAudioObjects& o) {
             o.remove(10, kMainVolume);
             o.set(10, kVolume1, 0.6f);
         },
         kVolume1,
         {{double{0.6f}, false, 10}, {double{0.6f}, false, 10}},
         kVolume1},
        {"mute without volume reports nothing",
         [](FakeAudioObjects& o) { o.remove(10, kMainVolume); },
         kMute,
         {},
         kMainVolume},
        {"a failing first read falls to the next candidate",
         [](FakeAudioObjects& o) {
             // The value now comes from element 0, yet the listener stays on the main volume,
             // which is present but unreadable. A notification there repeats the read and falls
             // through to 0.5 again.
             o.property(10, kMainVolume)->readFails = true;
             o.set(10, kVolume0, 0.5f);
         },
         kMainVolume,
         {{0.5, false, 10}, {0.5, false, 10}},
         kMainVolume},
        {"every read failing gives none",
         [](FakeAudioObjects& o) { o.property(10, kMainVolume)->readFails = true; },
         kMainVolume,
         {},
         kMainVolume},
        {"no mute counts as not muted",
         [](FakeAudioObjects& o) { o.remove(10, kMute); },
         kMainVolume,
         {{0.25, false, 10}, {0.25, false, 10}},
         kMainVolume},
        {"no default output binds nothing",
         [](FakeAudioObjects& o) { o.set(kAudioSystemObject, kDefaultOutput, std::uint32_t{0}); },
         kMainVolume,
         {},
         kVolume0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::AudioFixture fixture;
        fixture.objects.set(kAudioSystemObject, kDefaultOutput, std::uint32_t{10});
        fixture.objects.set(10, kMainVolume, 0.25f);
        fixture.objects.set(10, kMute, std::uint32_t{0});
        // The shape is applied before start, so the first bind already sees the altered device.
        c.shape(fixture.objects);
        AudioVolumeMonitor subject(fixture.objects, fixture.queue);
        std::vector<Report> seen;
        subject.onChange = [&seen](double level, bool muted, std::uint32_t device) {
            seen.emplace_back(level, muted, device);
        };
        subject.start();
        fixture.settle();
        // Notifies without changing a value, which is why the second report equals the first.
        fixture.objects.notify(10, c.changed);
        fixture.settle();
        EXPECT_EQ(seen, c.expected);
        // Cases that expect no report skip the listener check, so their listenedVolume has no
        // effect.
        if (!c.expected.empty()) {
            EXPECT_EQ(fixture.objects.listenerCount(10, c.listenedVolume), 1);
        }
    }
}

TEST_F(AudioVolumeMonitorTest, AReadQueuedBeforeStopIsDropped) {
    monitor.start();
    settle();
    reports.clear();
    objects.notify(10, kMainVolume);
    // The listener's hop is posted; the stop comes before the main thread takes it.
    queue->waitUntilIdle();
    // The posted result is still undelivered here. The settle that follows hands it to the main
    // thread, where it must be dropped instead of reaching onChange.
    monitor.stop();
    settle();
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace orbly
