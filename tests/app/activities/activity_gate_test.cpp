/*
 * Sends hand-made system signals to a SystemActivityGate and checks which flags change and how
 * often onChange runs. A test either fires signals through events or edits the state with
 * gate.update, then compares gate.state() and the changes counter. SetUp has already started the
 * gate, so a test that calls start() first is starting it a second time.
 */
#include "app/activities/system_activity_gate.h"

#include "platform/observers/system_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orbly {
namespace {

using E = platform::SystemEvents;
using Signal = void (E::*)();

// The gate over system events the test sends by hand, its onChange calls counted.
class ActivityGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        gate.onChange = [this] { ++changes; };
        gate.start();
    }
    void send(std::initializer_list<Signal> sent) {
        for (Signal signal : sent) {
            (events.*signal)();
        }
    }
    // Declared before the gate built from it: members are destroyed in reverse order, so the gate
    // goes first.
    platform::FakeSystemEvents events;
    SystemActivityGate gate{events};
    int changes = 0;
};

TEST_F(ActivityGateTest, EachSignalSetsOrClearsItsFlagOncePerChange) {
    struct Case {
        const char* name;
        std::vector<Signal> sent;
        ActivityGateState state;
        int changes;
    };
    ActivityGateState asleep, displays, locked, inactive, all;
    asleep.systemAsleep = true;
    displays.displayAsleep = true;
    locked.screenLocked = true;
    inactive.sessionInactive = true;
    all.systemAsleep = all.displayAsleep = all.screenLocked = all.sessionInactive = true;
    const Case cases[] = {
        {"sleep", {&E::willSleep}, asleep, 1},
        {"sleep and wake", {&E::willSleep, &E::didWake}, {}, 2},
        {"wake while awake", {&E::didWake}, {}, 0},
        {"lock twice", {&E::screenLocked, &E::screenLocked}, locked, 1},
        {"lock, unlock", {&E::screenLocked, &E::screenUnlocked}, {}, 2},
        {"screens", {&E::screensDidSleep, &E::screensDidSleep}, displays, 1},
        {"session", {&E::sessionDidResignActive}, inactive, 1},
        {"session back", {&E::sessionDidResignActive, &E::sessionDidBecomeActive, &E::sessionDidBecomeActive}, {}, 2},
        {"all four", {&E::willSleep, &E::screensDidSleep, &E::screenLocked, &E::sessionDidResignActive}, all, 4},
    };
    for (const Case& c : cases) {
        // One gate serves every row, so flags left by the row before are cleared. After "sleep"
        // that clearing is a change of its own, so the counter is zeroed after it, not before.
        gate.update([](ActivityGateState& s) { s = ActivityGateState(); });
        changes = 0;
        for (Signal signal : c.sent) {
            (events.*signal)();
        }
        EXPECT_EQ(gate.state(), c.state) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

TEST_F(ActivityGateTest, OneUpdateOfSeveralFlagsCallsOnce) {
    gate.update([](ActivityGateState& s) {
        s.systemAsleep = s.screenLocked = true;
        s.nowPlayingWanted = false;
    });
    EXPECT_EQ(changes, 1);
    // screenLocked is already true, so the state stays equal and no call follows.
    gate.update([](ActivityGateState& s) { s.screenLocked = true; });
    EXPECT_EQ(changes, 1);
    // The panel opening clears the four flags; the wish stays.
    gate.update([](ActivityGateState& s) { s.systemAsleep = s.displayAsleep = s.screenLocked = s.sessionInactive = false; });
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(gate.state().isPaused());
    EXPECT_FALSE(gate.state().nowPlayingWanted);
}

TEST_F(ActivityGateTest, StartFollowsOnceAndAStartAfterStopFollowsAgain) {
    // The observer count is what shows a doubled subscription here: a second delivery of willSleep
    // would set a flag already set and leave changes at 1.
    gate.start();
    EXPECT_EQ(gate.observerCount(), 8u);
    send({&E::willSleep});
    EXPECT_EQ(changes, 1);

    gate.stop();
    EXPECT_EQ(gate.observerCount(), 0u);
    send({&E::didWake, &E::screenLocked});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(gate.state().systemAsleep);  // the flags keep their values

    gate.start();
    EXPECT_EQ(gate.observerCount(), 8u);
    // systemAsleep was kept through the stop, so this wake is a real change, the second one
    // counted.
    send({&E::didWake});
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(gate.state().systemAsleep);
}

}  // namespace
}  // namespace orbly
