/*
 * Checks the logic that starts and stops a dictation run without real keys or clocks: times are
 * plain numbers passed in. The trigger machine turns key and command inputs into a new state plus
 * an action for the caller to carry out, and a finished run stays closed to new starts until
 * reset. A separate safety policy decides from start time, latch state and last speech when a run
 * must end, and can name that moment in advance. The last test covers the trigger labels and the
 * warning about a busy Fn key.
 */
#include "kit/dictation/dictation_trigger_machine.h"
#include "kit/dictation/dictation_trigger_key.h"
#include "kit/dictation/modifier_hold_detector.h"

#include <gtest/gtest.h>

#include <string>

namespace orbly {
namespace {

using State = DictationTriggerMachine::State;
using Action = DictationTriggerMachine::Action;

// Names the calls a table column can make; stop appears twice because its flag selects finishing
// or cancelling.
enum class Input { keyDown, keyUp, toggle, latch, cancel, stopFinish, stopCancel };

// What one input returns: latch gives a bool, the others an action.
struct Outcome {
    State state;
    Action action = Action::none;
    // Stays false for the other inputs too, so the table rows may leave it out and still be
    // compared.
    bool latched = false;  // latch only
};

// Every state × every input, at now = 20 (pressed at 19.9 latches on key-up, so the
// threshold path is covered in its own test).
TEST(DictationTriggerMachine, TransitionTable) {
    // Far enough from the press at 10.0 that a key-up counts as a long hold, and different from
    // the stored times, so a state that wrongly took a new time would show.
    const double now = 20.0;
    const State from[] = {State::idle(), State::pressed(10.0), State::latched(5.0), State::stoppingPress(),
                          State::finishing()};
    // The order is tied to the table's columns; moving an entry here without moving the cells
    // would check the wrong expectation.
    const Input inputs[] = {Input::keyDown, Input::keyUp,  Input::toggle,    Input::latch,
                            Input::cancel,  Input::stopFinish, Input::stopCancel};
    // Rows follow `from`, columns follow `inputs`.
    const Outcome table[5][7] = {
        // idle
        {{State::pressed(now), Action::start},
         {State::idle(), Action::none},
         {State::latched(now), Action::start},
         {State::latched(now), Action::none, true},
         {State::idle(), Action::none},
         {State::idle(), Action::none},
         {State::idle(), Action::none}},
        // pressed(10): key-up 10 s later finishes
        {{State::pressed(10.0), Action::none},
         {State::finishing(), Action::finish},
         {State::finishing(), Action::finish},
         {State::pressed(10.0), Action::none, false},
         {State::finishing(), Action::cancel},
         {State::finishing(), Action::finish},
         {State::finishing(), Action::cancel}},
        // latched(5)
        {{State::stoppingPress(), Action::finish},
         {State::latched(5.0), Action::none},
         {State::finishing(), Action::finish},
         {State::latched(5.0), Action::none, false},
         {State::finishing(), Action::cancel},
         {State::finishing(), Action::finish},
         {State::finishing(), Action::cancel}},
        // stoppingPress
        {{State::stoppingPress(), Action::none},
         {State::finishing(), Action::none},
         {State::stoppingPress(), Action::none},
         {State::stoppingPress(), Action::none, false},
         {State::finishing(), Action::cancel},
         {State::finishing(), Action::finish},
         {State::finishing(), Action::cancel}},
        // finishing
        {{State::finishing(), Action::none},
         {State::finishing(), Action::none},
         {State::finishing(), Action::none},
         {State::finishing(), Action::none, false},
         {State::finishing(), Action::cancel},
         {State::finishing(), Action::none},
         {State::finishing(), Action::cancel}},
    };
    // Two patterns in the table deserve care: cancelling while finishing still returns cancel, so
    // a finish under way can be called off, whereas a second finish returns none. And latch
    // succeeds from idle alone, returning true and no action.
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 7; ++column) {
            DictationTriggerMachine machine;
            // The state is set directly, so a row does not depend on the transitions that would
            // normally lead to it.
            machine.state = from[row];
            const Outcome& expected = table[row][column];
            // Starts from the defaults, so an input fills in just what it returns and the rest
            // still matches the expected cell.
            Outcome got;
            switch (inputs[column]) {
            case Input::keyDown:
                got.action = machine.keyDown(now);
                break;
            case Input::keyUp:
                got.action = machine.keyUp(now);
                break;
            case Input::toggle:
                got.action = machine.toggle(now);
                break;
            case Input::latch:
                got.latched = machine.latch(now);
                break;
            case Input::cancel:
                got.action = machine.cancel();
                break;
            case Input::stopFinish:
                got.action = machine.stop(false);
                break;
            case Input::stopCancel:
                got.action = machine.stop(true);
                break;
            }
            const std::string where = "state " + std::to_string(row) + ", input " + std::to_string(column);
            EXPECT_EQ(machine.state, expected.state) << where;
            EXPECT_EQ(got.action, expected.action) << where;
            EXPECT_EQ(got.latched, expected.latched) << where;
            // Reset has to reach idle from wherever the input left the machine, which is checked
            // after all 35 combinations.
            machine.reset();
            EXPECT_EQ(machine.state, State::idle()) << where;
        }
    }
}

// A short tap leaves the run going hands-free, a longer hold is push to talk and ends on release.
// The limit is inclusive: 10.25 - 10.0 equals 0.25 and latches, 10.26 finishes.
TEST(DictationTriggerMachine, ATapUpToTheThresholdLatches) {
    const struct {
        double upAt;
        Action action;
        State state;
    } cases[] = {
        {10.1, Action::latch, State::latched(10.1)},
        {10.25, Action::latch, State::latched(10.25)},
        {10.26, Action::finish, State::finishing()},
    };
    for (const auto& c : cases) {
        // Sets the threshold explicitly, so the cases do not depend on the default.
        DictationTriggerMachine machine{0.25, State::idle()};
        EXPECT_EQ(machine.keyDown(10.0), Action::start);
        EXPECT_EQ(machine.keyUp(c.upAt), c.action) << c.upAt;
        EXPECT_EQ(machine.state, c.state) << c.upAt;
        EXPECT_EQ(machine.state.isLatched(), c.action == Action::latch);
        // Finishing counts as active too: the run is not over for the caller until reset.
        EXPECT_TRUE(machine.state.isActive());
    }
}

TEST(DictationTriggerMachine, LatchedRunStopsOnTheNextPressAndIgnoresKeysUntilReset) {
    DictationTriggerMachine machine;
    // A tap of 0.1 is short enough for the default threshold, so the run is latched by the next
    // line.
    machine.keyDown(1.0);
    machine.keyUp(1.1);
    EXPECT_EQ(machine.keyDown(30.0), Action::finish);
    // The release belonging to the stopping press must do nothing, or it would be taken for the
    // end of a hold and finish the run twice.
    EXPECT_EQ(machine.keyUp(30.2), Action::none);
    EXPECT_EQ(machine.state, State::finishing());
    // A press during finishing is dropped and not remembered; the one after reset starts afresh.
    EXPECT_EQ(machine.keyDown(31.0), Action::none);
    machine.reset();
    EXPECT_EQ(machine.keyDown(32.0), Action::start);
}

// The no-speech and silence limits apply to latched runs, where no finger on a key shows that the
// user is still there. The time limit applies to both kinds.
TEST(DictationSafetyPolicy, StopsAsTheLimitsSay) {
    using Stop = DictationSafetyPolicy::Stop;
    // In order: the wait for first speech, the silence allowed after speech, and the length of the
    // whole run.
    const DictationSafetyPolicy policy{8, 60, 600};
    const struct {
        double now;
        bool latched;
        std::optional<double> lastSpeechAt;
        std::optional<Stop> stop;
    } cases[] = {
        {599, false, std::nullopt, std::nullopt},
        {600, false, std::nullopt, Stop::timeLimit},
        {300, false, 1.0, std::nullopt},  // push to talk: silence never stops it
        {7.9, true, std::nullopt, std::nullopt},
        {8, true, std::nullopt, Stop::noSpeech},
        {69.9, true, 10.0, std::nullopt},
        {70, true, 10.0, Stop::silence},
        {600, true, std::nullopt, Stop::timeLimit},
        {600, true, 10.0, Stop::timeLimit},
        {600, true, 599.0, Stop::timeLimit},
    };
    // Limits are reached at equality: speech at 10 plus 60 stops at 70 but not at 69.9. When
    // several are due, as at 600 with no speech at all, the time limit is the one reported.
    for (const auto& c : cases) {
        EXPECT_EQ(policy.evaluate(c.now, 0, c.latched, c.lastSpeechAt), c.stop)
            << c.now << (c.latched ? " latched" : " held");
    }
}

// The deadline is exactly the first moment evaluate stops the run.
TEST(DictationSafetyPolicy, NextDeadlineIsTheFirstStop) {
    const DictationSafetyPolicy policy{8, 60, 600};
    // A start other than zero catches code that treats times as if they counted from the start of
    // the run.
    const double startedAt = 100.0;
    for (bool latched : {false, true}) {
        // The later values test the cap: speech at 650 or 690 would allow silence until 710 or
        // 750, but the run ends at 100 + 600 = 700.
        for (std::optional<double> lastSpeech :
             {std::optional<double>(), std::optional<double>(101.0), std::optional<double>(400.0),
              std::optional<double>(650.0), std::optional<double>(690.0)}) {
            const double deadline = policy.nextDeadline(startedAt, latched, lastSpeech);
            EXPECT_TRUE(policy.evaluate(deadline, startedAt, latched, lastSpeech).has_value());
            // Steps of 0.5 are exact in binary, so the loop does not drift; any stop before the
            // deadline would mean the caller wakes too late.
            for (double now = startedAt; now < deadline; now += 0.5) {
                ASSERT_FALSE(policy.evaluate(now, startedAt, latched, lastSpeech).has_value())
                    << now << " before " << deadline;
            }
        }
    }
    // No speech: 100 + 8. The next three give 600 + 60, then the cap at 700, then 700 for a held
    // key whatever was heard.
    EXPECT_EQ(policy.nextDeadline(startedAt, true, std::nullopt), 108.0);
    EXPECT_EQ(policy.nextDeadline(startedAt, true, 600.0), 660.0);
    EXPECT_EQ(policy.nextDeadline(startedAt, true, 690.0), 700.0);
    EXPECT_EQ(policy.nextDeadline(startedAt, false, 101.0), 700.0);
}

TEST(DictationTriggerKey, LabelsAndTheFnWarning) {
    EXPECT_EQ(displayName(DictationTriggerKey::shortcut), u"Keyboard shortcut");
    EXPECT_EQ(displayName(DictationTriggerKey::fn), QString::fromUtf8("Hold Fn"));
    EXPECT_EQ(displayName(DictationTriggerKey::rightOption), QString::fromUtf8("Hold right Alt"));

    const QString warning =
        QStringLiteral("The desktop also uses Fn. Set the Fn key to do nothing in the desktop's keyboard settings.");
    // A missing value and 0 count as harmless, other numbers warn, even -7, which has no named
    // meaning. With another trigger the setting does not matter.
    const struct {
        std::optional<std::int64_t> value;
        DictationTriggerKey trigger;
        bool warns;
    } cases[] = {
        {std::nullopt, DictationTriggerKey::fn, false}, {0, DictationTriggerKey::fn, false},
        {1, DictationTriggerKey::fn, true},             {3, DictationTriggerKey::fn, true},
        {-7, DictationTriggerKey::fn, true},            {2, DictationTriggerKey::rightOption, false},
        {2, DictationTriggerKey::shortcut, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fnUsageWarning(c.value, c.trigger), c.warns ? std::optional(warning) : std::nullopt);
        // The interference check knows nothing of the chosen trigger, so it can be compared with
        // the warning for Fn rows alone.
        if (c.trigger == DictationTriggerKey::fn) {
            EXPECT_EQ(fnKeyUsageInterferes(c.value), c.warns);
        }
    }
    EXPECT_EQ(fnKeyUsageFromRawValue(2), FnKeyUsage::showEmoji);
    // Numbers outside the known range give no value instead of a nearby one.
    EXPECT_EQ(fnKeyUsageFromRawValue(4), std::nullopt);
    EXPECT_EQ(fnKeyUsageFromRawValue(-1), std::nullopt);
}

}  // namespace
}  // namespace orbly
