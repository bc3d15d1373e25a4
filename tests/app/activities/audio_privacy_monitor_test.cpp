/*
 * Checks that a monitor turns the running flag of the current default input into PrivacyState
 * reports, sent only when the state changes. A change is read on the queue and then posted to the
 * main thread, so the tests settle before looking at reports. Stop is different: it publishes the
 * cleared state directly and leaves no listener behind.
 */
#include "app/activities/audio_privacy_monitor.h"
#include "tests/app/activities/audio_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

using namespace platform;

constexpr AudioAddress kDefaultInput{AudioSelector::defaultInput};
constexpr AudioAddress kRunning{AudioSelector::runningSomewhere};

class AudioPrivacyMonitorTest : public ::testing::Test, public testing::AudioFixture {
protected:
    // Device 5 starts idle, 7 is busy and 9 is idle, so choosing the next default input also
    // chooses the flag the monitor will find.
    AudioPrivacyMonitorTest() {
        objects.set(kAudioSystemObject, kDefaultInput, std::uint32_t{5});
        objects.set(5, kRunning, std::uint32_t{0});
        objects.set(7, kRunning, std::uint32_t{1});
        objects.set(9, kRunning, std::uint32_t{0});
        monitor.onChange = [this](const PrivacyState& state) { reports.push_back(state); };
    }

    AudioPrivacyMonitor monitor{objects, queue};
    std::vector<PrivacyState> reports;
};

TEST_F(AudioPrivacyMonitorTest, FollowsTheDefaultInputsRunningFlag) {
    monitor.start();
    // A second start must not register again: the count stays at two, one listener for the default
    // input and one for the running flag.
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
    // The steps build on each other and start with device 5 busy. Going to 7 keeps the state true
    // and reports nothing; going on to 9 turns it false, which gives one report.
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
            // Id 0 stands for having no default input.
            objects.change(kAudioSystemObject, kDefaultInput, std::uint32_t{0});
        }
        settle();
        EXPECT_EQ(reports, step.expected);
        // The listener on the previous device has to go with each switch, or the count would grow
        // past two.
        EXPECT_LE(objects.listenerCount(), 2);
    }
}

TEST_F(AudioPrivacyMonitorTest, StopPublishesTheClearedStateOnlyWhenSomethingWasSet) {
    monitor.start();
    settle();
    monitor.stop();
    monitor.stop();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(objects.listenerCount(), 0);

    objects.set(5, kRunning, std::uint32_t{1});
    monitor.start();
    settle();
    monitor.stop();
    // The state was already cleared by the first stop, so this one adds no second false.
    monitor.stop();
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{true, false, false}, {false, false, false}}));

    // A change already read when stop comes is not published after it.
    reports.clear();
    monitor.start();
    settle();
    reports.clear();
    objects.change(5, kRunning, std::uint32_t{0});
    // Runs only the queue, so the read result is waiting for the main thread when stop is called.
    // The single false expected below comes from stop; the late result must not add another.
    queue->waitUntilIdle();
    monitor.stop();
    settle();
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{false, false, false}}));
}

TEST_F(AudioPrivacyMonitorTest, ADeviceWithoutTheFlagOrAFailingReadCountsAsIdle) {
    objects.set(kAudioSystemObject, kDefaultInput, std::uint32_t{7});
    // The stored flag is still 1, so a report would appear if the failed read were ignored.
    objects.property(7, kRunning)->readFails = true;
    monitor.start();
    settle();
    EXPECT_TRUE(reports.empty());
    objects.remove(7, kRunning);
    // Announces the same device again, so that the monitor looks at it now that the flag is gone.
    objects.change(kAudioSystemObject, kDefaultInput, std::uint32_t{7});
    settle();
    EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace orbly
