#pragma once

#include "kit/foundation/uuid.h"

#include <QString>

#include <optional>
#include <variant>

namespace orbly {

// One countdown of the Timers jar. Times are seconds since 2001-01-01 00:00:00 UTC,
// durations seconds.
struct CountdownTimer {
    struct Running {
        double endsAt;
        bool operator==(const Running&) const = default;
    };
    struct Paused {
        double remaining;
        bool operator==(const Paused&) const = default;
    };
    struct Finished {
        double at;
        bool operator==(const Finished&) const = default;
    };
    using State = std::variant<Running, Paused, Finished>;

    Uuid id;
    QString label;  // never re-derived after creation
    double duration = 1;
    State state;

    // A duration below 1 s (or NaN) is stored as 1 s.
    CountdownTimer(Uuid id, QString label, double duration, State state);
    // Running from now; without a label, the default label of the (clamped) duration.
    static CountdownTimer started(Uuid id, std::optional<QString> label, double duration, double now);

    double remaining(double now) const;
    double progress(double now) const;
    bool isRunning() const { return std::holds_alternative<Running>(state); }
    bool isPaused() const { return std::holds_alternative<Paused>(state); }
    bool isFinished() const { return std::holds_alternative<Finished>(state); }
    std::optional<double> endsAt() const;
    // When finished, the time it rang.
    std::optional<double> finishedAt() const;

    // Running: paused with what is left, or finished at its end when that has passed.
    void pause(double now);
    // Paused: running again for what was left.
    void resume(double now);
    // Any state: running for the full duration from now.
    void restart(double now);
    // Running past its end: finished at the planned end; true when it finished now.
    bool finishIfDue(double now);
    // Running: the end moves by a finite delta.
    void shift(double delta);

    bool operator==(const CountdownTimer&) const = default;
};

}  // namespace orbly
