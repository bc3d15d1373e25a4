/*
 * Models a countdown as one of three states, each holding just the value it needs: an end instant,
 * the seconds left, or the time it finished. The object reads no clock; callers pass the current
 * time, and a running timer becomes finished only when finishIfDue or pause is called past its
 * end. Until then it stays running with 0 left.
 */
#include "kit/timers/countdown_timer.h"

#include "kit/timers/timer_format.h"

#include <cmath>

namespace orbly {

namespace {

double clampedDuration(double duration) {
    return duration >= 1 ? duration : 1;  // NaN gives 1
}

}  // namespace

CountdownTimer::CountdownTimer(Uuid id, QString label, double duration, State state)
    : id(id), label(std::move(label)), duration(clampedDuration(duration)), state(state) {}

CountdownTimer CountdownTimer::started(Uuid id, std::optional<QString> label, double duration, double now) {
    // Clamped before use so the label and the end agree: 0.2 s is labelled and run as 1 s.
    const double length = clampedDuration(duration);
    QString text = label ? std::move(*label) : TimerFormat::label(length);
    return CountdownTimer(id, std::move(text), length, Running{now + length});
}

double CountdownTimer::remaining(double now) const {
    if (const auto* running = std::get_if<Running>(&state)) {
        const double left = running->endsAt - now;
        return left > 0 ? left : 0;  // NaN gives 0
    }
    if (const auto* paused = std::get_if<Paused>(&state)) {
        return paused->remaining;
    }
    return 0;
}

double CountdownTimer::progress(double now) const {
    // With 75 of 300 s left this gives 0.75. The checks below hold it within 0 to 1 and turn NaN
    // into 0.
    const double value = 1 - remaining(now) / duration;
    if (!(value > 0)) {
        return 0;
    }
    return value < 1 ? value : 1;
}

std::optional<double> CountdownTimer::endsAt() const {
    if (const auto* running = std::get_if<Running>(&state)) {
        return running->endsAt;
    }
    return std::nullopt;
}

std::optional<double> CountdownTimer::finishedAt() const {
    if (const auto* finished = std::get_if<Finished>(&state)) {
        return finished->at;
    }
    return std::nullopt;
}

void CountdownTimer::pause(double now) {
    const auto* running = std::get_if<Running>(&state);
    if (!running) {
        return;
    }
    // Copied first, because assigning state destroys the Running value the pointer refers to.
    const double end = running->endsAt;
    if (now >= end) {
        state = Finished{end};
    } else {
        state = Paused{end - now};
    }
}

void CountdownTimer::resume(double now) {
    if (const auto* paused = std::get_if<Paused>(&state)) {
        state = Running{now + paused->remaining};
    }
}

void CountdownTimer::restart(double now) {
    state = Running{now + duration};
}

bool CountdownTimer::finishIfDue(double now) {
    const auto* running = std::get_if<Running>(&state);
    // The negated comparison also rejects NaN, which leaves the timer running.
    if (!running || !(now >= running->endsAt)) {
        return false;
    }
    // Records the planned end, so a late check does not shift the finish time.
    state = Finished{running->endsAt};
    return true;
}

void CountdownTimer::shift(double delta) {
    // A paused timer stores seconds left, not an instant, so it needs no shift.
    if (auto* running = std::get_if<Running>(&state); running && std::isfinite(delta)) {
        running->endsAt += delta;
    }
}

}  // namespace orbly
