/*
 * Feeds hand-made input to the gesture detectors: scroll deltas become swipes and swipes become
 * playback commands, x positions become jiggle reports, timed samples shape a hover delay, and a
 * distance decides when a drag counts. Swipe, jiggle and hover objects carry state from call to
 * call, so samples must arrive in time order and a fresh object is built wherever old state would
 * interfere. Time is passed in as an argument, which keeps results independent of the real clock.
 * Several tests read the detectors' fields directly, so renaming or reinterpreting a field breaks
 * them too.
 */
#include "kit/notch/drag_threshold.h"
#include "kit/notch/hover_intent.h"
#include "kit/notch/jiggle_detector.h"
#include "kit/notch/swipe_interpreter.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orbly {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One call to feed and the result that very call must return; an empty swipe means the call
// reports nothing.
struct ScrollStep {
    ScrollPhase phase;
    double dx;
    double dy;
    std::optional<SwipeDirection> swipe;
};

struct SwipeScenario {
    std::string name;
    std::vector<ScrollStep> steps;
};

TEST(SwipeInterpreter, RecognisesOneSwipePerGesture) {
    using enum ScrollPhase;
    const auto right = SwipeDirection::right;
    const std::optional<SwipeDirection> no;
    // The sum has to reach 36 and outweigh the other axis 1.4 times. The diagonal fails the second
    // test: 40 is less than 35 × 1.4 = 49. The cancelled gesture would reach 30 + 10 = 40 if its
    // sum survived, and the non-finite case lands on exactly 30 + 6 = 36, so the threshold itself
    // counts.
    const SwipeScenario scenarios[] = {
        {"a right swipe fires once, and again after the next began",
         {{began, 10, 2, no},
          {changed, 20, 3, no},
          {changed, 10, 1, right},  // dx 40 ≥ 36 and 40 ≥ 6 × 1.4
          {changed, 40, 0, no},
          {ended, 0, 0, no},
          {began, 40, 0, right}}},
        {"a diagonal fires nothing", {{began, 40, 35, no}, {changed, 0, 0, no}}},
        {"vertical swipes", {{began, 5, -40, SwipeDirection::up}, {began, 5, 40, SwipeDirection::down}}},
        {"left", {{began, -20, 0, no}, {changed, -20, 0, SwipeDirection::left}}},
        {"momentum neither swipes nor disturbs the sum",
         {{began, 20, 0, no}, {momentum, 100, 0, no}, {changed, 16, 0, right}}},
        {"a cancelled gesture starts over", {{began, 30, 0, no}, {cancelled, 0, 0, no}, {changed, 10, 0, no}}},
        {"wheel bursts without phases each swipe", {{none, 36, 0, right}, {none, 36, 0, right}, {none, 20, 0, no}}},
        {"non-finite deltas are ignored",
         {{began, 30, 0, no}, {changed, kNaN, 0, no}, {changed, 0, kInf, no}, {changed, 6, 0, right}}},
    };
    for (const SwipeScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        // A new interpreter for each scenario, because a leftover sum or fired flag would change
        // the first result of the next one.
        SwipeInterpreter swipe(36, 1.4);
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            const ScrollStep& step = scenario.steps[i];
            EXPECT_EQ(swipe.feed(step.phase, step.dx, step.dy), step.swipe) << "step " << i;
        }
    }
}

TEST(SwipeInterpreter, KeepsItsSumUntilTheGestureEnds) {
    SwipeInterpreter swipe(36, 1.4);
    swipe.feed(ScrollPhase::began, 10, 2);
    // Momentum would spoil both axes if it were added: 60 against 52 is no clear direction. The
    // sum must stay at 10 and 2 so that the next 30 brings dx to 40 and fires.
    swipe.feed(ScrollPhase::momentum, 50, 50);
    EXPECT_EQ(swipe.dx, 10);
    EXPECT_EQ(swipe.dy, 2);
    swipe.feed(ScrollPhase::changed, 30, 0);
    EXPECT_TRUE(swipe.fired);
    swipe.reset();
    // Equality with a new object built from the same settings covers the sum and the fired flag in
    // one comparison.
    EXPECT_EQ(swipe, SwipeInterpreter(36, 1.4));
}

TEST(SwipeSeekMode, ReadsItsNamesAndMapsSwipesToCommands) {
    EXPECT_EQ(swipeSeekModeFromString(u"seek"), SwipeSeekMode::seek);
    EXPECT_EQ(swipeSeekModeFromString(u"tracks"), SwipeSeekMode::tracks);
    // Matching is case-sensitive, and unknown text gives an empty optional instead of a default
    // mode.
    EXPECT_FALSE(swipeSeekModeFromString(u"Seek").has_value());
    EXPECT_FALSE(swipeSeekModeFromString(u"").has_value());
    for (const SwipeSeekMode mode : allSwipeSeekModes) {
        EXPECT_EQ(swipeSeekModeFromString(toString(mode)), mode);
    }

    struct Case {
        SwipeDirection direction;
        SwipeSeekMode mode;
        std::optional<NowPlayingCommand> command;
    };
    // Left moves forward, to the next track or by +10, and right moves back. Vertical swipes map
    // to no command, tried here once in each mode.
    const Case cases[] = {
        {SwipeDirection::left, SwipeSeekMode::tracks, NowPlayingCommand::nextTrack()},
        {SwipeDirection::right, SwipeSeekMode::tracks, NowPlayingCommand::previousTrack()},
        {SwipeDirection::left, SwipeSeekMode::seek, NowPlayingCommand::seek(10)},
        {SwipeDirection::right, SwipeSeekMode::seek, NowPlayingCommand::seek(-10)},
        {SwipeDirection::up, SwipeSeekMode::tracks, std::nullopt},
        {SwipeDirection::down, SwipeSeekMode::seek, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(swipeSeekCommand(c.direction, c.mode), c.command);
    }
}

TEST(NowPlayingCommand, ComparesKindAndSeconds) {
    EXPECT_EQ(NowPlayingCommand::seek(10), NowPlayingCommand::seek(10));
    EXPECT_NE(NowPlayingCommand::seek(10), NowPlayingCommand::setPosition(10));
    EXPECT_NE(NowPlayingCommand::seek(10), NowPlayingCommand::seek(-10));
    // The seconds are compared as plain doubles, so a NaN seek is unequal even to another NaN
    // seek.
    EXPECT_NE(NowPlayingCommand::seek(kNaN), NowPlayingCommand::seek(kNaN));
    EXPECT_EQ(NowPlayingCommand::nextTrack(), NowPlayingCommand::nextTrack());
    EXPECT_NE(NowPlayingCommand::nextTrack(), NowPlayingCommand::previousTrack());
}

// Feeds x positions at 1/8 s steps (exact in binary) from `start`; returns the reports.
std::vector<bool> shake(JiggleDetector& jiggle, const std::vector<double>& xs, double start = 0) {
    std::vector<bool> reports;
    // The time is computed from the index rather than summed up; index 5 from start 0 gives
    // exactly 0.625, which lets the tests compare trigger times with plain equality.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        reports.push_back(jiggle.feed(xs[i], start + double(i) * 0.125));
    }
    return reports;
}

TEST(JiggleDetector, FiresAtTheFourthCountedReversal) {
    // Four reversals, legs of at least 24, all within 0.7 s. The first move from 0 to 30 only sets
    // a direction, so six positions are needed to get four reversals.
    JiggleDetector jiggle(4, 24, 0.7);
    // Reversals at 0.25, 0.375, 0.5 and 0.625 s.
    EXPECT_EQ(shake(jiggle, {0, 30, 0, 30, 0, 30}), (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_EQ(jiggle.lastTrigger, 0.625);
    // A report uses up the collected reversals, so the next jiggle has to gather four new ones.
    EXPECT_TRUE(jiggle.turnTimes.empty());

    // Shaking on: the window alone would fire again, but jiggles stay 1 s apart.
    std::vector<bool> later;
    // Starts at index 6 to continue the same alternation: the last position was 30 at index 5, and
    // even indices give 0.
    for (int i = 6; i <= 14; ++i) {
        later.push_back(jiggle.feed(i % 2 == 0 ? 0 : 30, i * 0.125));
    }
    // 0.75 … 1.625 s give nothing (1.625 is exactly 1 s after the report); 1.75 fires.
    EXPECT_EQ(later, (std::vector<bool>{false, false, false, false, false, false, false, false, true}));
}

TEST(JiggleDetector, IgnoresShortLegsAndJitter) {
    JiggleDetector shortLegs(4, 24, 0.7);
    std::vector<double> xs;
    for (int i = 0; i < 20; ++i) {
        xs.push_back(i % 2 == 0 ? 0 : 10);
    }
    for (const bool report : shake(shortLegs, xs)) {
        EXPECT_FALSE(report);
    }
    // Legs of 10 are below the minimum of 24, so these turns are not even stored, and no amount of
    // them can add up to a report.
    EXPECT_TRUE(shortLegs.turnTimes.empty());

    JiggleDetector jitter(4, 24, 0.7);
    jitter.feed(0, 0);
    jitter.feed(0.5, 0.1);  // ignored, but the anchor follows
    // Because the anchor follows small moves, slow drift is measured step by step: 0.5 to 0.9 is
    // again just 0.4 and sets no direction.
    EXPECT_EQ(jitter.anchorX, 0.5);
    EXPECT_EQ(jitter.direction, 0);
    jitter.feed(0.9, 0.2);
    jitter.feed(1.5, 0.3);  // 0.6 from the anchor: the first real movement
    EXPECT_EQ(jitter.direction, 1);
    // The leg starts at the last anchor before the real movement, not at the first sample.
    EXPECT_EQ(jitter.legStartX, 0.9);
    EXPECT_FALSE(jitter.feed(kNaN, 0.4));
    // A NaN position returns false and leaves the anchor where it was; storing it would make every
    // later distance NaN.
    EXPECT_EQ(jitter.anchorX, 1.5);
}

TEST(JiggleDetector, SlowReversalsFallOutOfTheWindow) {
    JiggleDetector jiggle(4, 24, 0.7);
    // One reversal every 0.5 s: never four within 0.7 s.
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(jiggle.feed(i % 2 == 0 ? 0 : 30, i * 0.5));
    }
    // At each turn the previous one is 0.5 s old and still inside 0.7 s, but the one before is 1 s
    // old and dropped, leaving two at most.
    EXPECT_LE(jiggle.turnTimes.size(), 2u);
}

TEST(JiggleDetector, RaisesItsSettingsAndKeepsTheLastJiggleOnReset) {
    // Settings below the floor are raised to 2 reversals, a leg of 1 and a window of 0.1 s. NaN
    // ends up at the same floors.
    const JiggleDetector low(1, 0.2, 0.01);
    EXPECT_EQ(low.reversals, 2);
    EXPECT_EQ(low.minLeg, 1.0);
    EXPECT_EQ(low.window, 0.1);
    const JiggleDetector nan(4, kNaN, kNaN);
    EXPECT_EQ(nan.minLeg, 1.0);
    EXPECT_EQ(nan.window, 0.1);

    JiggleDetector jiggle(2, 24, 0.7);
    shake(jiggle, {0, 30, 0, 30});
    EXPECT_EQ(jiggle.lastTrigger, 0.375);
    jiggle.reset();
    EXPECT_FALSE(jiggle.anchorX.has_value());
    EXPECT_EQ(jiggle.direction, 0);
    // Reset clears the movement but not the time of the last report.
    EXPECT_EQ(jiggle.lastTrigger, 0.375);
}

HoverIntent intentFrom(const std::vector<HoverIntent::Sample>& samples) {
    HoverIntent intent(0.12);
    for (const auto& s : samples) {
        intent.record(s.x, s.y, s.t);
    }
    return intent;
}

TEST(HoverIntent, ShortensDirectApproachesAndStretchesSweeps) {
    struct Case {
        const char* name;
        std::vector<HoverIntent::Sample> samples;
        HoverIntent::Approach approach;
        double base;
        double delay;
    };
    // Speed is displacement over time, with growing y meaning up: (2, 8) in 0.02 s is 100 and 400
    // pt/s. A span of 0.008 s is too short to judge, even though 8 pt in it would be 1000 pt/s. A
    // leftward sweep counts like a rightward one. Delays end at 1.5 s, and a NaN base gives 0.15.
    const Case cases[] = {
        {"up at 400 pt/s", {{0, 0, 0}, {1, 4, 0.01}, {2, 8, 0.02}}, HoverIntent::Approach::direct, 0.3, 0.15},
        {"sideways at 800 pt/s", {{0, 0, 0}, {8, 0, 0.01}, {16, 1, 0.02}}, HoverIntent::Approach::sweeping, 0.2, 0.6},
        {"sweeping with a long base", {{0, 0, 0}, {-16, 0, 0.02}}, HoverIntent::Approach::sweeping, 1.0, 1.5},
        {"a single sample", {{0, 0, 0}}, HoverIntent::Approach::neutral, 0.2, 0.2},
        {"too short a span", {{0, 0, 0}, {0, 8, 0.008}}, HoverIntent::Approach::neutral, 0.2, 0.2},
        {"slow", {{0, 0, 0}, {0, 1, 0.02}}, HoverIntent::Approach::neutral, 0.2, 0.2},
        {"moving down", {{0, 8, 0}, {0, 0, 0.02}}, HoverIntent::Approach::neutral, 0.2, 0.2},
        {"no samples, base NaN", {}, HoverIntent::Approach::neutral, kNaN, 0.15},
        {"base above the range", {}, HoverIntent::Approach::neutral, 4, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HoverIntent intent = intentFrom(c.samples);
        EXPECT_EQ(intent.approach(), c.approach);
        EXPECT_NEAR(intent.delay(c.base), c.delay, 1e-12);
    }
    const auto v = intentFrom({{0, 0, 0}, {2, 8, 0.02}}).velocity();
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(v->first, 100, 1e-9);
    EXPECT_NEAR(v->second, 400, 1e-9);
    EXPECT_FALSE(intentFrom({{0, 0, 0}}).velocity().has_value());
}

TEST(HoverIntent, KeepsRecentSamplesOnly) {
    HoverIntent intent(0.12);
    // With the newest sample at 0.2 the cutoff is 0.08, so 0.0 and 0.05 drop out.
    for (const double t : {0.0, 0.05, 0.1, 0.2}) {
        intent.record(t, 0, t);
    }
    ASSERT_EQ(intent.samples.size(), 2u);  // 0.1 and 0.2; older than 0.12 s are gone
    EXPECT_EQ(intent.samples.front().t, 0.1);

    intent.record(kNaN, 5, 0.21);
    intent.record(5, kInf, 0.21);
    EXPECT_EQ(intent.samples.size(), 2u);

    // The 10 s window keeps age out of play, so only the count limit trims: of x 0 to 29, the
    // samples from 18 on remain, which is 12.
    HoverIntent many(10);
    for (int i = 0; i < 30; ++i) {
        many.record(i, 0, i * 0.001);
    }
    ASSERT_EQ(many.samples.size(), HoverIntent::maxSamples);
    EXPECT_EQ(many.samples.front().x, 18);
    many.reset();
    EXPECT_TRUE(many.samples.empty());
}

TEST(DragThreshold, CountsFromTheDistanceOn) {
    const DragThreshold threshold{5};
    // The offset (3, 4) is exactly 5 long and already counts, while (3, 3.9) is about 4.92 and
    // does not. A NaN distance never counts.
    EXPECT_TRUE(threshold.exceeded({10, 10}, {13, 14}));
    EXPECT_FALSE(threshold.exceeded({10, 10}, {13, 13.9}));
    EXPECT_TRUE(threshold.exceeded({0, 0}, {-5, 0}));
    EXPECT_FALSE(threshold.exceeded({0, 0}, {kNaN, 0}));
}

}  // namespace
}  // namespace orbly
