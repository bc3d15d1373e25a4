/*
 * Keeps a bounded list of countdowns beside one stopwatch and detects jumps of the wall clock.
 * Nothing here schedules anything: the caller passes now, can learn the earliest end from
 * nextDeadline and collects what is due with finishDue. A jump is measured in seconds, forward
 * positive, and shift moves the countdowns and the stopwatch by such an amount.
 */
#include "kit/timers/timer_board.h"

#include <algorithm>
#include <cmath>

namespace orbly {

TimerBoard::TimerBoard(std::vector<CountdownTimer> timers, Stopwatch stopwatch)
    : timers_(std::move(timers)), stopwatch_(std::move(stopwatch)) {
    if (timers_.size() > capacity) {
        timers_.erase(timers_.begin() + capacity, timers_.end());
    }
}

// The pointer refers into timers_, so it must not be kept across an add or an erase.
CountdownTimer* TimerBoard::find(const Uuid& id) {
    const auto it = std::find_if(timers_.begin(), timers_.end(), [&](const CountdownTimer& t) { return t.id == id; });
    return it == timers_.end() ? nullptr : &*it;
}

std::optional<CountdownTimer> TimerBoard::add(std::optional<QString> label, Uuid id, double duration, double now) {
    if (!std::isfinite(duration) || duration < 1.0) {
        return std::nullopt;
    }
    // Comes after the duration check, so a refused timer never costs a finished one its place.
    if (timers_.size() >= capacity) {
        const auto finished = std::find_if(timers_.begin(), timers_.end(),
                                           [](const CountdownTimer& t) { return t.isFinished(); });
        if (finished == timers_.end()) {
            return std::nullopt;
        }
        // The first in board order goes, which need not be the one that finished earliest.
        timers_.erase(finished);
    }
    timers_.push_back(CountdownTimer::started(id, std::move(label), duration, now));
    return timers_.back();
}

void TimerBoard::remove(const Uuid& id) {
    std::erase_if(timers_, [&](const CountdownTimer& t) { return t.id == id; });
}

void TimerBoard::clearFinished() {
    std::erase_if(timers_, [](const CountdownTimer& t) { return t.isFinished(); });
}

void TimerBoard::update(const Uuid& id, const std::function<void(CountdownTimer&)>& change) {
    // An empty function is skipped because calling one would throw.
    if (CountdownTimer* timer = find(id); timer && change) {
        change(*timer);
    }
}

void TimerBoard::toggle(const Uuid& id, double now) {
    CountdownTimer* timer = find(id);
    if (!timer) {
        return;
    }
    if (timer->isRunning()) {
        timer->pause(now);  // finishes at its end when that has passed
    } else if (timer->isPaused()) {
        timer->resume(now);
    } else {
        timer->restart(now);
    }
}

std::vector<CountdownTimer> TimerBoard::finishDue(double now) {
    std::vector<CountdownTimer> finished;
    for (CountdownTimer& timer : timers_) {
        if (timer.finishIfDue(now)) {
            finished.push_back(timer);
        }
    }
    // Timers ending at 50, 40 and 50 come out as the second, the first, the third.
    std::stable_sort(finished.begin(), finished.end(), [](const CountdownTimer& a, const CountdownTimer& b) {
        return a.finishedAt().value_or(0) < b.finishedAt().value_or(0);
    });
    return finished;
}

std::optional<double> TimerBoard::nextDeadline() const {
    std::optional<double> earliest;
    for (const CountdownTimer& timer : timers_) {
        if (const auto end = timer.endsAt(); end && (!earliest || *end < *earliest)) {
            earliest = end;
        }
    }
    return earliest;
}

void TimerBoard::shift(double delta) {
    // Checked once for the whole board, so a delta that is not finite moves neither the timers nor
    // the stopwatch.
    if (!std::isfinite(delta)) {
        return;
    }
    for (CountdownTimer& timer : timers_) {
        timer.shift(delta);
    }
    stopwatch_.shift(delta);
}

// Paused timers count here, but not in isTicking.
bool TimerBoard::hasUnfinishedTimers() const {
    return std::any_of(timers_.begin(), timers_.end(), [](const CountdownTimer& t) { return !t.isFinished(); });
}

bool TimerBoard::isTicking() const {
    return std::any_of(timers_.begin(), timers_.end(), [](const CountdownTimer& t) { return t.isRunning(); }) ||
           stopwatch_.isRunning();
}

std::optional<double> WallClockDrift::update(double wall, double monotonic) {
    const double current = wall - monotonic;
    // Returns before the offset is touched, so the next finite reading is compared with the last
    // stored one.
    if (!std::isfinite(current)) {
        return std::nullopt;
    }
    // With the offset at 600, a wall time of 1070 and a monotonic time of 410 give 660, a jump of
    // 60. A wall clock set back gives a negative jump, hence the fabs below.
    const double jump = current - offset;
    offset = current;
    if (std::fabs(jump) >= threshold) {
        return jump;
    }
    return std::nullopt;
}

}  // namespace orbly
