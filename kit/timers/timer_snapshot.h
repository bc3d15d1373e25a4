#pragma once

#include "kit/timers/pomodoro_cycle.h"
#include "kit/timers/timer_board.h"

namespace orbly {

// What the timer file keeps: the board and the focus cycle.
struct TimerSnapshot {
    TimerBoard board;
    PomodoroCycle focus;

    // Nothing worth restoring: no timers, a stopwatch at zero without laps, an idle cycle
    // with nothing counted.
    bool isEmpty() const {
        const Stopwatch& stopwatch = board.stopwatch();
        return board.timers().empty() && stopwatch.accumulated == 0 && !stopwatch.isRunning() &&
               stopwatch.laps.empty() && !focus.isRunning() && focus.completedOnDay == 0;
    }

    bool operator==(const TimerSnapshot&) const = default;
};

}  // namespace orbly
