/*
 * Runs DevicePrivacyMonitor over fake audio objects and fake cameras and compares the exact list
 * of states it reports. The fixture seeds the audio properties and collects what onChange
 * receives; a test then starts the monitor, changes a property or a camera, lets the queue settle
 * and looks at what was added. In these states the first flag follows the default input's running
 * property and the second follows the cameras. Listener and observation counts show that repeated
 * starts and stops leave nothing doubled or behind.
 */
#include "app/activities/device_privacy_monitor.h"
#include "platform/camera/fake_capture_devices.h"
#include "tests/app/activities/audio_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kDefaultInput{AudioSelector::defaultInput};
constexpr AudioAddress kRunning{AudioSelector::runningSomewhere};

class DevicePrivacyMonitorTest : public ::testing::Test, public testing::AudioFixture {
protected:
    DevicePrivacyMonitorTest() {
        // Device 5 is the default input and idle, 7 is busy and 9 idle, so switching the default
        // input alone can move the flag either way.
        objects.set(kAudioSystemObject, kDefaultInput, std::uint32_t{5});
        objects.set(5, kRunning, std::uint32_t{0});
        objects.set(7, kRunning, std::uint32_t{1});
        objects.set(9, kRunning, std::uint32_t{0});
        monitor.onChange = [this](const PrivacyState& state) { reports.push_back(state); };
    }

    FakeCaptureDevices cameras;
    DevicePrivacyMonitor monitor{objects, cameras, queue};
    std::vector<PrivacyState> reports;
};

TEST_F(DevicePrivacyMonitorTest, FollowsTheDefaultInputsRunningFlag) {
    monitor.start();
    monitor.start();
    settle();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(objects.listenerCount(), 2);

    objects.change(5, kRunning, std::uint32_t{1});
    settle();
    objects.notify(5, kRunning);  // unchanged: nothing
    settle();
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{true, false, false}}));

    struct Step {
        const char* name;
        std::optional<std::uint32_t> device;  // the new default input; none: removed
        std::vector<PrivacyState> expected;   // reports this switch adds
    };
    // The steps share one monitor and depend on their order: the input goes from 5 (now busy) to
    // 7, 9, 7 and then to none twice.
    const std::vector<Step> steps = {
        {"busy to busy publishes nothing", 7, {}},
        {"busy to idle publishes false once", 9, {{false, false, false}}},
        {"idle to busy", 7, {{true, false, false}}},
        {"the last input gone while in use", std::nullopt, {{false, false, false}}},
        {"and gone again with the microphone off", std::nullopt, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        reports.clear();
        if (step.device) {
            objects.change(kAudioSystemObject, kDefaultInput, *step.device);
        } else {
            objects.change(kAudioSystemObject, kDefaultInput, std::uint32_t{0});
        }
        settle();
        EXPECT_EQ(reports, step.expected);
        // A switch has to drop the listener on the previous device, or the count would climb past
        // two.
        EXPECT_LE(objects.listenerCount(), 2);
    }
}

TEST_F(DevicePrivacyMonitorTest, StopPublishesTheClearedStateOnlyWhenSomethingWasSet) {
    monitor.start();
    settle();
    monitor.stop();
    monitor.stop();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(objects.listenerCount(), 0);

    // Set while the monitor is stopped, so the next start has to read the flag itself to report
    // it.
    objects.set(5, kRunning, std::uint32_t{1});
    monitor.start();
    settle();
    monitor.stop();
    monitor.stop();
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{true, false, false}, {false, false, false}}));

    // A change already read when stop comes is not published after it.
    reports.clear();
    monitor.start();
    settle();
    reports.clear();
    objects.change(5, kRunning, std::uint32_t{0});
    // Only the queue is drained here, so the 0 has been read but not yet delivered when stop runs;
    // the one report expected is stop's own cleared state.
    queue->waitUntilIdle();
    monitor.stop();
    settle();
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{false, false, false}}));
}

TEST_F(DevicePrivacyMonitorTest, ADeviceWithoutTheFlagOrAFailingReadCountsAsIdle) {
    objects.set(kAudioSystemObject, kDefaultInput, std::uint32_t{7});
    // Device 7's stored flag is 1, so a report would appear if a failed read were not taken as
    // idle.
    objects.property(7, kRunning)->readFails = true;
    monitor.start();
    settle();
    EXPECT_TRUE(reports.empty());
    objects.remove(7, kRunning);
    objects.change(kAudioSystemObject, kDefaultInput, std::uint32_t{7});
    settle();
    EXPECT_TRUE(reports.empty());
}

TEST_F(DevicePrivacyMonitorTest, CamerasInUseByAnotherProgram) {
    cameras.plugIn("/dev/video0");
    cameras.plugIn("/dev/video2");
    monitor.start();
    monitor.start();
    settle();
    EXPECT_TRUE(reports.empty());
    // One set of observations: each camera and the connect/disconnect pair.
    EXPECT_EQ(cameras.inUseObservations(), 2);
    EXPECT_EQ(cameras.connectionObservations(), 1);

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<PrivacyState> expected;
    };
    // The second flag is true while at least one camera is in use, so only the first use and the
    // last release report.
    const std::vector<Step> steps = {
        {"one camera used", [&] { cameras.setInUse("/dev/video0", true); }, {{false, true, false}}},
        {"a second one used meanwhile", [&] { cameras.setInUse("/dev/video2", true); }, {}},
        {"one of two released", [&] { cameras.setInUse("/dev/video0", false); }, {}},
        {"the last released", [&] { cameras.setInUse("/dev/video2", false); }, {{false, false, false}}},
        // No property change comes for it: the connect notification finds it.
        {"one plugged in already in use", [&] { cameras.plugIn("/dev/video4", true); }, {{false, true, false}}},
        {"and unplugged while used", [&] { cameras.unplug("/dev/video4"); }, {{false, false, false}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        reports.clear();
        step.act();
        settle();
        EXPECT_EQ(reports, step.expected);
    }
    // Rediscovery replaced the observations rather than adding to them.
    EXPECT_EQ(cameras.inUseObservations(), 2);
}

TEST_F(DevicePrivacyMonitorTest, StopWithOnlyTheCameraSetClearsEverythingOnce) {
    cameras.plugIn("/dev/video0", true);
    monitor.start();
    settle();
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{false, true, false}}));
    reports.clear();
    monitor.stop();
    monitor.stop();
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{false, false, false}}));
    EXPECT_EQ(cameras.inUseObservations(), 0);
    EXPECT_EQ(cameras.connectionObservations(), 0);
    // Changes after the stop reach nobody.
    cameras.setInUse("/dev/video0", false);
    cameras.plugIn("/dev/video1", true);
    settle();
    // The one report left is the cleared state from stop.
    EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
}  // namespace orbly
