/*
 * Maps focus phases to fixed identifiers and back, and separately to localised titles. The
 * identifiers do not depend on the language, so the titles can change without affecting parsing.
 */
#include "kit/timers/focus_phase.h"

#include "kit/foundation/l10n.h"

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
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<FocusPhase> focusPhaseFromString(QStringView text) {
    for (const FocusPhase phase : allFocusPhases) {
        // Matching against toString keeps both directions in agreement; case and spaces must match
        // exactly.
        if (text == toString(phase)) {
            return phase;
        }
    }
    return std::nullopt;
}

QString title(FocusPhase phase) {
    switch (phase) {
    case FocusPhase::work:
        return L10n::string(QStringLiteral("Focus"));
    case FocusPhase::shortBreak:
        return L10n::string(QStringLiteral("Short break"));
    case FocusPhase::longBreak:
        return L10n::string(QStringLiteral("Long break"));
    }
    return {};
}

}  // namespace orbly
