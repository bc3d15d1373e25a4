#pragma once

#include "kit/timers/pomodoro_cycle.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace orbly {

// The texts of the focus panel, the focus alert and the focus ear.
namespace FocusText {

// "Focus 2 of 4" for work, else the break's title.
QString phaseLabel(FocusPhase phase, std::int64_t session, std::int64_t sessionsPerCycle);
// "Back to work", "Break time" or "Cycle complete".
QString alertTitle(const PomodoroCycle::Transition& transition);
// "Focus 2 done · 5 min break" and the like.
QString alertBody(const PomodoroCycle::Transition& transition, const PomodoroSettings& settings);
// The alert's button for the phase that follows: "Start Focus", "Start Break", "Start Again".
QString startTitle(const PomodoroCycle::Transition& transition);
// ● for each true mark, ○ for each false one.
QString dots(const std::vector<bool>& marks);
// "F3 · 3m" while working, "Break · 0:42" on a break.
QString earLabel(FocusPhase phase, std::int64_t session, double secondsRemaining);

}  // namespace FocusText

}  // namespace orbly
