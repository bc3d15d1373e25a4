/*
 * Holds a state machine that answers each key event or command with the action the caller is to
 * carry out, and a stateless policy of time limits. A run goes from idle through pressed or
 * latched to finishing, where further keys are ignored until reset() makes the machine idle again.
 */
#include "kit/dictation/dictation_trigger_machine.h"

#include <algorithm>

namespace orbly {

using Kind = DictationTriggerMachine::State::Kind;
using Action = DictationTriggerMachine::Action;

Action DictationTriggerMachine::keyDown(double now) {
    switch (state.kind) {
    case Kind::idle:
        state = State::pressed(now);
        return Action::start;
    case Kind::latched:
        state = State::stoppingPress();
        return Action::finish;
    // A repeated key-down while the key is held changes nothing, so the first press time still
    // decides between tap and hold.
    case Kind::pressed:
    case Kind::stoppingPress:
    case Kind::finishing:
        break;
    }
    return Action::none;
}

Action DictationTriggerMachine::keyUp(double now) {
    switch (state.kind) {
    case Kind::pressed:
        // With the threshold at 0.25, down at 10.0 and up at 10.25 latches, while up at 10.5
        // finishes.
        if (now - state.at <= tapThreshold) {
            state = State::latched(now);
            return Action::latch;
        }
        state = State::finishing();
        return Action::finish;
    case Kind::stoppingPress:
        // Its key-down already finished the run.
        state = State::finishing();
        return Action::none;
    case Kind::idle:
    case Kind::latched:
    case Kind::finishing:
        break;
    }
    return Action::none;
}

Action DictationTriggerMachine::toggle(double now) {
    switch (state.kind) {
    case Kind::idle:
        state = State::latched(now);
        return Action::start;
    case Kind::pressed:
    case Kind::latched:
        state = State::finishing();
        return Action::finish;
    case Kind::stoppingPress:
    case Kind::finishing:
        break;
    }
    return Action::none;
}

bool DictationTriggerMachine::latch(double now) {
    if (state.kind != Kind::idle) {
        return false;
    }
    state = State::latched(now);
    return true;
}

Action DictationTriggerMachine::cancel() {
    if (state.kind == Kind::idle) {
        return Action::none;
    }
    // This also works from finishing, so a run that is already ending can still be cancelled.
    state = State::finishing();
    return Action::cancel;
}

Action DictationTriggerMachine::stop(bool cancelling) {
    switch (state.kind) {
    case Kind::idle:
        return Action::none;
    case Kind::finishing:
        return cancelling ? Action::cancel : Action::none;
    case Kind::pressed:
    case Kind::latched:
    case Kind::stoppingPress:
        break;
    }
    // If the key is still down, its later key-up meets finishing, or idle after a reset, and gives
    // no action.
    state = State::finishing();
    return cancelling ? Action::cancel : Action::finish;
}

std::optional<DictationSafetyPolicy::Stop> DictationSafetyPolicy::evaluate(double now, double startedAt, bool latched,
                                                                          std::optional<double> lastSpeechAt) const {
    const double elapsed = now - startedAt;
    // The cap is tested first, so it is the reported reason when several limits are reached
    // together.
    if (elapsed >= hardCap) {
        return Stop::timeLimit;
    }
    if (!latched) {
        return std::nullopt;
    }
    if (!lastSpeechAt) {
        return elapsed >= noSpeechLimit ? std::optional(Stop::noSpeech) : std::nullopt;
    }
    return now - *lastSpeechAt >= silenceLimit ? std::optional(Stop::silence) : std::nullopt;
}

double DictationSafetyPolicy::nextDeadline(double startedAt, bool latched, std::optional<double> lastSpeechAt) const {
    const double cap = startedAt + hardCap;
    if (!latched) {
        return cap;
    }
    // Uses the same limits as evaluate: a latched run started at 100 with speech at 130 gives
    // min(700, 190) = 190. The result holds only for these arguments; latching or newer speech
    // moves it.
    return std::min(cap, lastSpeechAt ? *lastSpeechAt + silenceLimit : startedAt + noSpeechLimit);
}

}  // namespace orbly
