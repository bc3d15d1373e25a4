#pragma once

#include "kit/timers/calendar.h"
#include "kit/timers/focus_phase.h"
#include "kit/timers/pomodoro_settings.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orbly {

// Focus sessions: work phases separated by short breaks, a long break closing each
// cycle, and the count of work sessions finished on the current day. Times are seconds
// since 2001-01-01 00:00:00 UTC.
struct PomodoroCycle {
    // Idle, or running until `endsAt`.
    class Status {
    public:
        static Status idle() { return Status(); }
        static Status running(double endsAt) { return Status(endsAt); }

        bool isRunning() const { return endsAt_.has_value(); }
        std::optional<double> endsAt() const { return endsAt_; }

        bool operator==(const Status&) const = default;

    private:
        Status() = default;
        explicit Status(double endsAt) : endsAt_(endsAt) {}
        std::optional<double> endsAt_;
    };

    // The phase that ended last.
    struct Ended {
        FocusPhase phase = FocusPhase::work;
        std::int64_t session = 1;
        // The day start it was counted under; only for work that finished by the clock.
        std::optional<double> countedOnDay;

        bool operator==(const Ended&) const = default;
    };

    struct Transition {
        FocusPhase ended = FocusPhase::work;
        std::int64_t session = 1;
        double at = 0;                   // its scheduled end, or the moment of the skip
        std::optional<FocusPhase> next;  // absent when the cycle completed

        bool operator==(const Transition&) const = default;
    };

    Status status = Status::idle();
    FocusPhase phase = FocusPhase::work;
    std::int64_t session = 1;
    double phaseDuration = 0;
    PomodoroSettings settings;
    std::int64_t completedOnDay = 0;
    double dayStart = 0;
    std::optional<Ended> lastEnded;

    PomodoroCycle() = default;
    explicit PomodoroCycle(PomodoroSettings settings) : settings(settings) {}

    bool isRunning() const { return status.isRunning(); }
    std::optional<double> endsAt() const { return status.endsAt(); }
    double remaining(double now) const;
    double progress(double now) const;
    // The count when now lies on the counted day, else 0.
    std::int64_t completedToday(const Calendar& calendar, double now) const;
    // The session dots: at least one cycle's worth, at most `limit`, the first ones
    // filled for the sessions finished today.
    std::vector<bool> sessionMarks(const Calendar& calendar, double now, std::int64_t limit) const;

    // Work session 1 from now; only while idle.
    void start(double now);
    // Idle at session 1; the day's count stays.
    void stop();
    // Ends the running phase now, uncounted.
    std::optional<Transition> skip(double now);
    // Ends every phase whose scheduled end has passed, in order, each from the end of the
    // one before; work phases count on the day they ended in.
    std::vector<Transition> advance(const Calendar& calendar, double now);
    // Reopens the phase that just ended for `seconds` from now, uncounting it.
    void extendEnded(double seconds, double now);
    // The running phase again at its full length from now.
    void restartPhase(double now);
    // Moves the end by a wall-clock jump.
    void shift(double delta);

    bool operator==(const PomodoroCycle&) const = default;

private:
    void begin(FocusPhase nextPhase, std::int64_t nextSession, double at);
    void becomeIdle();
};

}  // namespace orbly
