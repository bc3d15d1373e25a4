#pragma once

#include "kit/timers/countdown_timer.h"
#include "kit/timers/stopwatch.h"

#include <functional>
#include <optional>
#include <vector>

namespace orbly {

// The countdowns of the Timers jar (at most 8, in the order they were added) and the
// stopwatch. Times are seconds since 2001-01-01 00:00:00 UTC.
class TimerBoard {
public:
    static constexpr std::size_t capacity = 8;

    TimerBoard() = default;
    // Keeps the first 8 timers.
    TimerBoard(std::vector<CountdownTimer> timers, Stopwatch stopwatch);

    const std::vector<CountdownTimer>& timers() const { return timers_; }
    const Stopwatch& stopwatch() const { return stopwatch_; }
    Stopwatch& stopwatch() { return stopwatch_; }

    // A new running timer at the end; on a full board the first finished timer makes
    // room. Nothing for a duration below 1 s or not finite, or a board full of
    // unfinished timers.
    std::optional<CountdownTimer> add(std::optional<QString> label, Uuid id, double duration, double now);
    void remove(const Uuid& id);
    void clearFinished();
    void update(const Uuid& id, const std::function<void(CountdownTimer&)>& change);
    // The row's button: pause, finish, resume or restart.
    void toggle(const Uuid& id, double now);
    // The timers that finished in this call, by their planned end (ties in board order).
    std::vector<CountdownTimer> finishDue(double now);
    std::optional<double> nextDeadline() const;
    void shift(double delta);
    bool hasUnfinishedTimers() const;
    bool isTicking() const;

    bool operator==(const TimerBoard&) const = default;

private:
    CountdownTimer* find(const Uuid& id);

    std::vector<CountdownTimer> timers_;
    Stopwatch stopwatch_;
};

// Notices when the wall clock jumps against a clock that keeps counting through sleep.
struct WallClockDrift {
    static constexpr double threshold = 1.0;

    double offset = 0;  // wall − monotonic at the last update

    WallClockDrift(double wall, double monotonic) : offset(wall - monotonic) {}

    // The jump since the last update when it is at least a second; the offset follows
    // every update, so slow drift never adds up to a report.
    std::optional<double> update(double wall, double monotonic);

    bool operator==(const WallClockDrift&) const = default;
};

}  // namespace orbly
