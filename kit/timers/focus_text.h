#pragma once

#include "kit/timers/focus_phase.h"

#include <QString>

#include <cstdint>

namespace orbly {

// Texts of the focus cycle.
namespace FocusText {

// The focus ear: "F2 · 12m" while working, "Break · 4m" during either break, the time
// being the activity countdown of the seconds remaining.
QString earLabel(FocusPhase phase, std::int64_t session, double secondsRemaining);

}  // namespace FocusText

}  // namespace orbly
