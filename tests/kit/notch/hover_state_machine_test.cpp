/*
 * Drives the hover state machine with events at explicit times and checks what it shows, its phase
 * and its next deadline after each one. The machine has no clock of its own: the caller passes the
 * time, and a tick at or after the deadline makes a pending change happen. Most behaviour is
 * written as traces in one table, played step by step against a fresh machine. The remaining tests
 * look at single flags, at reset and at timing changes. Times are absolute seconds within a trace,
 * while the settings are delays.
 */
#include "kit/notch/hover_state_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orbly {
namespace {

using Event = HoverEvent;
using P = NotchPresentation;
using Phase = HoverStateMachine::Phase::Kind;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Shortens the tables: in the deadline column it means that no tick is needed until another event
// arrives.
constexpr std::nullopt_t none = std::nullopt;

// One event and what the machine must show afterwards.
struct Step {
    Event event;
    double now;
    P presentation;
    Phase phase;
    // An absolute time rather than a delay: leaving at 1 with a collapse delay of 0.12 is written
    // as 1.12.
    std::optional<double> deadline;
};

struct Scenario {
    std::string name;
    // Copied into the machine at the start of the trace and not changed during it.
    HoverTiming timing;
    std::vector<Step> steps;
};

// Hover 0.2 s, collapse 0.12 s, hovering opens, ear peek 0.08 s.
const HoverTiming kStandard(0.2, 0.12, true, 0.08);
// Same as kStandard but with no hover delay, so entering opens the panel within the same call.
// Traces that are about an open panel use it to skip the waiting step.
const HoverTiming kInstantHover(0, 0.12, true, 0.08);

// Plays the steps in order on one machine, so each step depends on the state the earlier ones left
// behind. After a wrong step, later failures in the same trace may be mere consequences; look at
// the first one.
void run(HoverStateMachine& machine, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(step.now));
        EXPECT_EQ(machine.handle(step.event, step.now), step.presentation);
        // The value returned by handle and the one read afterwards must agree, so callers may use
        // either.
        EXPECT_EQ(machine.presentation(), step.presentation);
        EXPECT_EQ(machine.phase().kind, step.phase);
        const auto deadline = machine.nextDeadline();
        // A mismatch here ends this trace, since the next lines read the deadline value. It
        // returns from this function alone, and the other scenarios still run. ASSERT macros need
        // a function returning void, so run cannot return a result.
        ASSERT_EQ(deadline.has_value(), step.deadline.has_value());
        if (deadline) {
            // Deadlines are sums such as 4 + 0.12, which are not exact in binary, hence the
            // tolerance.
            EXPECT_NEAR(*deadline, *step.deadline, 1e-9);
        }
    }
}

// Two kinds of end time behave differently. Alerts keep the later end: 10 + 6 = 16 survives a new
// alert ending at 11 + 2 = 13, and 13 + 7 = 20 replaces it. A live activity takes the newest end,
// so 5 becomes 1 + 1 = 2. Durations of zero, below zero or NaN are ignored. When an alert ends,
// the collapse delay is still added, giving 16.12. The open panel hides everything else, an ear
// peek covers a live activity, and the activity returns when the peek hides if its time is not
// over.
const std::vector<Scenario> kScenarios = {
    {"hover opens after the delay and collapses after the collapse delay",
     kStandard,
     {{Event::pointerEntered(), 0, P::collapsed, Phase::pendingExpand, 0.2},
      {Event::tick(), 0.1, P::collapsed, Phase::pendingExpand, 0.2},  // early tick changes nothing
      {Event::tick(), 0.2, P::expanded, Phase::expanded, none},       // equality is due
      {Event::pointerExited(), 1, P::expanded, Phase::pendingCollapse, 1.12},
      {Event::tick(), 1.12, P::collapsed, Phase::idle, none}}},
    {"without hoverOpens entering stays idle and a click opens",
     HoverTiming(0.2, 0.12, false, 0.08),
     {{Event::pointerEntered(), 0, P::collapsed, Phase::idle, none},
      {Event::click(), 1, P::expanded, Phase::expanded, none},
      {Event::pointerExited(), 2, P::expanded, Phase::pendingCollapse, 2.12},
      {Event::tick(), 2.12, P::collapsed, Phase::idle, none}}},
    {"a zero hover delay opens in the same call",
     kInstantHover,
     {{Event::pointerEntered(), 3, P::expanded, Phase::expanded, none}}},
    {"a second entry keeps the first deadline",
     kStandard,
     {{Event::pointerEntered(), 0, P::collapsed, Phase::pendingExpand, 0.2},
      {Event::pointerEntered(), 0.15, P::collapsed, Phase::pendingExpand, 0.2},
      {Event::tick(), 0.2, P::expanded, Phase::expanded, none}}},
    {"leaving during the hover delay never opens",
     kStandard,
     {{Event::pointerEntered(), 0, P::collapsed, Phase::pendingExpand, 0.2},
      {Event::pointerExited(), 0.1, P::collapsed, Phase::idle, none},
      {Event::tick(), 0.2, P::collapsed, Phase::idle, none}}},
    {"re-entering during a collapse reopens at once",
     kInstantHover,
     {{Event::pointerEntered(), 0, P::expanded, Phase::expanded, none},
      {Event::pointerExited(), 1, P::expanded, Phase::pendingCollapse, 1.12},
      {Event::pointerEntered(), 1.05, P::expanded, Phase::expanded, none},
      {Event::tick(), 1.12, P::expanded, Phase::expanded, none}}},
    {"an alert holds the panel open until it ends",
     kStandard,
     {{Event::alert(6), 10, P::expanded, Phase::expanded, 16},
      {Event::pointerEntered(), 11, P::expanded, Phase::expanded, 16},
      {Event::pointerExited(), 12, P::expanded, Phase::expanded, 16},
      {Event::tick(), 16, P::expanded, Phase::pendingCollapse, 16.12},
      {Event::tick(), 16.12, P::collapsed, Phase::idle, none}}},
    {"a later alert keeps the later end; empty alerts change nothing",
     kStandard,
     {{Event::alert(6), 10, P::expanded, Phase::expanded, 16},
      {Event::alert(2), 11, P::expanded, Phase::expanded, 16},
      {Event::alert(0), 12, P::expanded, Phase::expanded, 16},
      {Event::alert(kNaN), 12, P::expanded, Phase::expanded, 16},
      {Event::alert(7), 13, P::expanded, Phase::expanded, 20}}},
    {"an ignored alert does not open the panel",
     kStandard,
     {{Event::alert(0), 0, P::collapsed, Phase::idle, none},
      {Event::alert(-3), 0, P::collapsed, Phase::idle, none},
      {Event::alert(kNaN), 0, P::collapsed, Phase::idle, none}}},
    {"an alert ending without a collapse delay closes at once",
     HoverTiming(0.2, 0, true, 0.08),
     {{Event::alert(2), 0, P::expanded, Phase::expanded, 2},
      {Event::tick(), 2, P::collapsed, Phase::idle, none}}},
    {"dismissing the alert starts the collapse; without one nothing happens",
     kStandard,
     {{Event::dismissAlert(), 0, P::collapsed, Phase::idle, none},
      {Event::alert(10), 0, P::expanded, Phase::expanded, 10},
      {Event::dismissAlert(), 1, P::expanded, Phase::pendingCollapse, 1.12},
      {Event::tick(), 1.12, P::collapsed, Phase::idle, none}}},
    {"a shorter live activity shortens the showing",
     kStandard,
     {{Event::liveActivity(5), 0, P::liveActivity, Phase::idle, 5},
      {Event::liveActivity(1), 1, P::liveActivity, Phase::idle, 2},
      {Event::liveActivity(0), 1.5, P::liveActivity, Phase::idle, 2},
      {Event::tick(), 2, P::collapsed, Phase::idle, none}}},
    {"an open panel swallows a live activity",
     kStandard,
     {{Event::summon(), 0, P::expanded, Phase::expanded, none},
      {Event::liveActivity(2), 1, P::expanded, Phase::expanded, none}}},
    {"dismiss with the pointer inside closes; leaving later changes no phase",
     kInstantHover,
     {{Event::pointerEntered(), 0, P::expanded, Phase::expanded, none},
      {Event::dismiss(), 1, P::collapsed, Phase::idle, none},
      {Event::pointerExited(), 2, P::collapsed, Phase::idle, none}}},
    {"dismiss during a drag only clears the summon",
     kStandard,
     {{Event::summon(), 0, P::expanded, Phase::expanded, none},
      {Event::dragEntered(), 1, P::expanded, Phase::expanded, none},
      {Event::dismiss(), 2, P::expanded, Phase::expanded, none},
      {Event::dragExited(), 3, P::expanded, Phase::pendingCollapse, 3.12}}},
    {"pinning holds an open panel but never opens a closed one",
     kInstantHover,
     {{Event::pin(), 0, P::collapsed, Phase::idle, none},
      {Event::click(), 1, P::expanded, Phase::expanded, none},
      {Event::pointerEntered(), 2, P::expanded, Phase::expanded, none},
      {Event::pointerExited(), 3, P::expanded, Phase::expanded, none},
      {Event::unpin(), 4, P::expanded, Phase::pendingCollapse, 4.12},
      {Event::pin(), 4.05, P::expanded, Phase::expanded, none}}},
    {"summon holds until the pointer leaves",
     kStandard,
     {{Event::summon(), 0, P::expanded, Phase::expanded, none},
      {Event::pointerExited(), 1, P::expanded, Phase::pendingCollapse, 1.12}}},
    {"a drag opens even when hovering does not",
     HoverTiming(0.2, 0.12, false, 0.08),
     {{Event::dragEntered(), 0, P::expanded, Phase::expanded, none},
      {Event::dragExited(), 1, P::expanded, Phase::pendingCollapse, 1.12}}},
    {"resting on an ear peeks, leaving hides after the collapse delay",
     kStandard,
     {{Event::earEntered(), 5, P::collapsed, Phase::idle, 5.08},
      {Event::tick(), 5.08, P::earPeek, Phase::idle, none},
      {Event::pointerExited(), 6, P::earPeek, Phase::idle, 6.12},
      {Event::tick(), 6.12, P::collapsed, Phase::idle, none}}},
    {"a live activity shows again when the peek hides",
     kStandard,
     {{Event::liveActivity(10), 4, P::liveActivity, Phase::idle, 14},
      {Event::earEntered(), 5, P::liveActivity, Phase::idle, 5.08},
      {Event::tick(), 5.08, P::earPeek, Phase::idle, 14},
      {Event::pointerExited(), 6, P::earPeek, Phase::idle, 6.12},
      {Event::tick(), 6.12, P::liveActivity, Phase::idle, 14}}},
    {"an ear peek without delays shows and hides at once",
     HoverTiming(0.2, 0, true, 0),
     {{Event::earEntered(), 0, P::earPeek, Phase::idle, none},
      {Event::pointerExited(), 1, P::collapsed, Phase::idle, none}}},
    {"moving from the notch onto an ear cancels the hover and peeks",
     kStandard,
     {{Event::pointerEntered(), 0, P::collapsed, Phase::pendingExpand, 0.2},
      {Event::earEntered(), 0.1, P::collapsed, Phase::idle, 0.18},
      {Event::tick(), 0.18, P::earPeek, Phase::idle, none},
      // Back inside the notch the peek stays up while the hover delay runs.
      {Event::pointerEntered(), 0.3, P::earPeek, Phase::pendingExpand, 0.5},
      {Event::tick(), 0.5, P::expanded, Phase::expanded, none}}},
    {"an ear peek never starts while the panel is open",
     kStandard,
     {{Event::summon(), 0, P::expanded, Phase::expanded, none},
      {Event::earEntered(), 1, P::expanded, Phase::expanded, none}}},
    {"reset forgets everything",
     kStandard,
     {{Event::alert(5), 0, P::expanded, Phase::expanded, 5},
      {Event::liveActivity(9), 1, P::expanded, Phase::expanded, 5},
      {Event::pin(), 1, P::expanded, Phase::expanded, 5},
      {Event::reset(), 2, P::collapsed, Phase::idle, none}}},
};

// The deadline column reports the nearest pending time that matters for the current display. With
// a live activity until 14, touching an ear at 5 gives 5.08; once the peek shows it is 14 again,
// leaving at 6 gives 6.12, and after the peek hides 14 is left. While the panel is held open by an
// alert until 5, an activity reported at 1 does not appear in it.
TEST(HoverStateMachine, FollowsItsTraces) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        // Built anew for each trace, so a trace may start at any time, and no pin, summon or alert
        // leaks into the next one.
        HoverStateMachine machine(scenario.timing);
        run(machine, scenario.steps);
    }
}

// An entry event can carry its own delay, which replaces the configured 0.2 s: none of the
// expected deadlines is 10.2. The carried value is cleaned up like a configured one.
TEST(HoverStateMachine, PointerIntentDelaysAreSanitised) {
    struct Case {
        double delay;
        Phase phase;
        std::optional<double> deadline;
    };
    // All entries happen at 10. NaN and infinity fall back to 0.15, giving 10.15, and 7 is cut to
    // 1.5, giving 11.5. A negative delay counts as zero, and zero opens at once, leaving no
    // deadline.
    const Case cases[] = {
        {kNaN, Phase::pendingExpand, 10.15}, {kInf, Phase::pendingExpand, 10.15},
        {7.0, Phase::pendingExpand, 11.5},   {0.5, Phase::pendingExpand, 10.5},
        {-1.0, Phase::expanded, none},       {0.0, Phase::expanded, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        HoverStateMachine machine(kStandard);
        machine.handle(Event::pointerEnteredIntent(c.delay), 10);
        EXPECT_EQ(machine.phase().kind, c.phase);
        // Stops before the value is read if one side has a deadline and the other has not.
        ASSERT_EQ(machine.nextDeadline().has_value(), c.deadline.has_value());
        if (c.deadline) {
            EXPECT_NEAR(*machine.nextDeadline(), *c.deadline, 1e-9);
        }
    }
}

TEST(HoverStateMachine, FlagsFollowTheEvents) {
    // The drag keeps the panel open through the dismiss, but the summon is gone. That is why the
    // panel starts to collapse as soon as the drag leaves, instead of staying open.
    HoverStateMachine machine(kInstantHover);
    machine.handle(Event::summon(), 0);
    machine.handle(Event::dragEntered(), 1);
    machine.handle(Event::dismiss(), 2);
    EXPECT_FALSE(machine.summoned());
    EXPECT_TRUE(machine.dragInside());

    // With an alert pending, dismiss neither closes nor unpins.
    HoverStateMachine alerted(kStandard);
    alerted.handle(Event::alert(5), 0);
    alerted.handle(Event::pin(), 1);
    // The alert decides: the same dismiss closes a panel that is open just because the pointer is
    // inside.
    EXPECT_EQ(alerted.handle(Event::dismiss(), 2), P::expanded);
    EXPECT_TRUE(alerted.pinned());

    HoverStateMachine inside(kInstantHover);
    inside.handle(Event::pointerEntered(), 0);
    inside.handle(Event::dismiss(), 1);
    // Dismissing closes the panel, yet the pointer has not moved, so the flag stays set until an
    // exit event arrives. The flag describes the pointer, not the panel.
    EXPECT_TRUE(inside.pointerInside());

    HoverStateMachine swallowed(kStandard);
    swallowed.handle(Event::summon(), 0);
    swallowed.handle(Event::liveActivity(2), 1);
    // An activity that arrives while the panel is open is dropped, not postponed, so it cannot
    // turn up after the panel closes.
    EXPECT_FALSE(swallowed.liveActivityUntil().has_value());

    HoverStateMachine ear(kStandard);
    ear.handle(Event::summon(), 0);
    ear.handle(Event::earEntered(), 1);
    // The position on the ear is recorded even though no peek is shown or scheduled while the
    // panel is open.
    EXPECT_TRUE(ear.pointerOnEar());
    EXPECT_FALSE(ear.earPeekShown());
    EXPECT_FALSE(ear.earPeekAt().has_value());
}

TEST(HoverStateMachine, ResetKeepsOnlyTheTiming) {
    // Sets as many kinds of state as possible before the reset: the pointer, a drag, an alert and
    // an ear. Events that leave their state empty would let a forgotten field go unnoticed.
    HoverStateMachine machine(kStandard);
    machine.handle(Event::pointerEntered(), 0);
    machine.handle(Event::dragEntered(), 0.1);
    machine.handle(Event::alert(3), 0.2);
    machine.handle(Event::earEntered(), 0.3);
    machine.handle(Event::reset(), 0.4);
    // Comparing with a new machine of the same timing covers the fields taking part in equality,
    // including ones this test does not name.
    EXPECT_EQ(machine, HoverStateMachine(kStandard));
    EXPECT_FALSE(machine.nextDeadline().has_value());
}

TEST(HoverStateMachine, NewTimingAppliesToLaterDeadlinesOnly) {
    HoverStateMachine machine(kStandard);
    machine.handle(Event::pointerEntered(), 0);
    // Changed while an expansion is already pending for 0.2. That deadline was fixed on entry and
    // is not recomputed from the new 1.0 s delay.
    machine.setTiming(HoverTiming(1.0, 0.5, true, 0.08));
    EXPECT_NEAR(*machine.nextDeadline(), 0.2, 1e-9);
    machine.handle(Event::tick(), 0.2);
    machine.handle(Event::pointerExited(), 1);
    // The exit at 1 comes after the change and uses the new collapse delay: 1 + 0.5 = 1.5.
    EXPECT_NEAR(*machine.nextDeadline(), 1.5, 1e-9);
}

// Values are corrected in the constructor, so the accessors already return usable delays. Each of
// the three delays has its own rule.
TEST(HoverTiming, SanitisesOnConstruction) {
    struct Case {
        double hover, collapse, earPeek;
        double expectedHover, expectedCollapse, expectedEarPeek;
    };
    // The hover delay is held between 0 and 1.5, and non-finite input becomes 0.15. The collapse
    // delay turns negative and NaN values into 0 but keeps infinity. The ear peek delay turns
    // non-finite values into 0.08 and negative ones into 0, and has no such upper limit: 40 stays
    // 40.
    const Case cases[] = {
        {2, -1, kInf, 1.5, 0, 0.08},
        {kNaN, kNaN, kNaN, 0.15, 0, 0.08},
        {kInf, kInf, -kInf, 0.15, kInf, 0.08},
        {-0.5, 0.3, -3, 0, 0.3, 0},
        {1.5, 0.12, 40, 1.5, 0.12, 40},
        {0.4, 0, 0.08, 0.4, 0, 0.08},
    };
    for (const Case& c : cases) {
        // The two collapse and ear delays are separated by the hoverOpens flag, so the argument
        // order is not that of the Case columns.
        const HoverTiming timing(c.hover, c.collapse, false, c.earPeek);
        // Exact comparison works here because values are passed through or replaced by constants,
        // never calculated. It also holds for the infinite collapse delay, where a tolerance would
        // not: infinity minus infinity is NaN.
        EXPECT_EQ(timing.hoverDelay(), c.expectedHover);
        EXPECT_EQ(timing.collapseDelay(), c.expectedCollapse);
        EXPECT_EQ(timing.earPeekDelay(), c.expectedEarPeek);
        EXPECT_FALSE(timing.hoverOpens());
    }
    // Both ends belong to the range, as the case with a hover delay of 1.5 shows by passing
    // unchanged.
    EXPECT_EQ(HoverTiming::hoverDelayRange.first, 0.0);
    EXPECT_EQ(HoverTiming::hoverDelayRange.second, 1.5);
    EXPECT_EQ(HoverTiming::clampedHoverDelay(0.7), 0.7);
}

}  // namespace
}  // namespace orbly
