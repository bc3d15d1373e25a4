/*
 * Feeds scroll steps from numbered devices into SmoothScrollPhases and checks the began, changed
 * and ended events that come out. A gesture opens with its first step and closes on an idle gap or
 * a step from another device, while cancel() drops it silently. The fixture records each delivered
 * event, and the tests call idleGapPassed() themselves, so nothing waits on real time.
 */
#include "platform/input/smooth_scroll_phases.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

class SmoothScrollPhasesTest : public ::testing::Test {
protected:
    // Steps go in as `changed`; the class under test rewrites the first one to `began`.
    ScrollEvent step(double dy) { return ScrollEvent{ScrollPhase::changed, 0, dy, true, false, {1, 2}}; }
    std::vector<ScrollPhase> phases() const {
        std::vector<ScrollPhase> result;
        for (const ScrollEvent& event : delivered_) {
            result.push_back(event.phase);
        }
        return result;
    }

    std::vector<ScrollEvent> delivered_;
    // Declared after delivered_, which its callback fills, so the vector is built first and
    // destroyed last.
    SmoothScrollPhases phases_{[this](const ScrollEvent& event) { delivered_.push_back(event); }};
};

TEST_F(SmoothScrollPhasesTest, OneSwipeRunsFromBeganToEndedAfterTheIdleGap) {
    EXPECT_FALSE(phases_.isTimerArmed());
    phases_.step(7, step(-3));
    EXPECT_TRUE(phases_.isTimerArmed());
    phases_.step(7, step(-4));
    phases_.step(7, step(-5));
    EXPECT_EQ(phases(), (std::vector{ScrollPhase::began, ScrollPhase::changed, ScrollPhase::changed}));
    EXPECT_EQ(delivered_[1].scrollingDeltaY, -4);

    phases_.idleGapPassed();
    ASSERT_EQ(delivered_.size(), 4u);
    // The closing event scrolls by nothing but keeps the position of the steps.
    EXPECT_EQ(delivered_[3], (ScrollEvent{ScrollPhase::ended, 0, 0, true, false, {1, 2}}));
    EXPECT_FALSE(phases_.isTimerArmed());
    EXPECT_FALSE(phases_.inGesture());

    // The next swipe begins anew; a second expiry ends nothing.
    phases_.idleGapPassed();
    phases_.step(7, step(1));
    EXPECT_EQ(delivered_.back().phase, ScrollPhase::began);
    EXPECT_EQ(delivered_.size(), 5u);
}

TEST_F(SmoothScrollPhasesTest, AnotherDeviceEndsTheGestureInProgress) {
    phases_.step(7, step(1));
    phases_.step(8, step(2));
    EXPECT_EQ(phases(), (std::vector{ScrollPhase::began, ScrollPhase::ended, ScrollPhase::began}));
}

TEST_F(SmoothScrollPhasesTest, CancelForgetsWithoutEnding) {
    phases_.step(7, step(1));
    phases_.cancel();
    EXPECT_FALSE(phases_.isTimerArmed());
    phases_.idleGapPassed();
    EXPECT_EQ(phases(), (std::vector{ScrollPhase::began}));
}

}  // namespace
}  // namespace orbly::platform
