#include "kit/timers/focus_phase.h"

namespace orbly {

QString toString(FocusPhase phase) {
    switch (phase) {
    case FocusPhase::work:
        return QStringLiteral("work");
    case FocusPhase::shortBreak:
        return QStringLiteral("shortBreak");
    case FocusPhase::longBreak:
        return QStringLiteral("longBreak");
    }
    return {};
}

std::optional<FocusPhase> focusPhaseFromString(QStringView text) {
    for (const FocusPhase phase : allFocusPhases) {
        if (text == toString(phase)) {
            return phase;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
