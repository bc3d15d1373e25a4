#pragma once

#include <optional>

namespace orbly {

// Turns the trigger key's presses and the dictation commands, each with the current time
// (seconds on one clock), into the run's actions. A press released within the tap
// threshold latches the run hands-free; a longer one is push to talk.
struct DictationTriggerMachine {
    struct State {
        enum class Kind {
            idle,
            pressed,        // the trigger went down at `at`; a push-to-talk run is going
            latched,        // a hands-free run is going since `at`
            stoppingPress,  // pressed again during a latched run; its key-up is still to come
            finishing,      // the run is ending
        };
        Kind kind = Kind::idle;
        double at = 0;  // pressed: down time; latched: since

        static State idle() { return {}; }
        static State pressed(double downAt) { return {Kind::pressed, downAt}; }
        static State latched(double since) { return {Kind::latched, since}; }
        static State stoppingPress() { return {Kind::stoppingPress, 0}; }
        static State finishing() { return {Kind::finishing, 0}; }

        bool isActive() const { return kind != Kind::idle; }
        bool isLatched() const { return kind == Kind::latched; }

        bool operator==(const State& other) const {
            return kind == other.kind && ((kind != Kind::pressed && kind != Kind::latched) || at == other.at);
        }
    };

    enum class Action { none, start, latch, finish, cancel };

    double tapThreshold = 0.25;
    State state;

    Action keyDown(double now);
    Action keyUp(double now);
    // Starts a hands-free run when idle, otherwise finishes the run.
    Action toggle(double now);
    // Starts a hands-free run without a key press; only from idle.
    bool latch(double now);
    // Escape.
    Action cancel();
    // A stop decided elsewhere, such as by the safety policy.
    Action stop(bool cancelling);
    // Back to idle once the run has ended.
    void reset() { state = State::idle(); }

    bool operator==(const DictationTriggerMachine&) const = default;
};

// When a run must stop by itself. Times are seconds on one clock.
struct DictationSafetyPolicy {
    enum class Stop { noSpeech, silence, timeLimit };

    double noSpeechLimit = 8;
    double silenceLimit = 60;
    double hardCap = 600;

    // Every run stops at the hard cap; a hands-free one also when it heard no speech for
    // the no-speech limit, or when the last speech lies the silence limit back.
    std::optional<Stop> evaluate(double now, double startedAt, bool latched, std::optional<double> lastSpeechAt) const;
    // The first time `evaluate` can report a stop, for the caller's timer.
    double nextDeadline(double startedAt, bool latched, std::optional<double> lastSpeechAt) const;

    bool operator==(const DictationSafetyPolicy&) const = default;
};

}  // namespace orbly
