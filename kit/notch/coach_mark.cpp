/*
 * Runs the first-run walk-through as a small state machine that moves from hover through drop and
 * gestures to done. The starting step comes from the stored number, CoachState::apply advances it
 * on observed events, and tip and gestureHint supply the localised text for the step reached.
 */
#include "kit/notch/coach_mark.h"

#include "kit/foundation/l10n.h"

namespace orbly {

std::optional<CoachStep> coachStepFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return static_cast<CoachStep>(raw);
}

CoachStep coachStepFromStored(std::optional<std::int64_t> stored, bool onboardingShown) {
    if (stored) {
        // An unknown number ends the walk-through, so a bad stored value never starts it again for
        // the user.
        return coachStepFromRawValue(*stored).value_or(CoachStep::done);
    }
    return onboardingShown ? CoachStep::done : CoachStep::hover;
}

std::optional<QString> tip(CoachStep step, bool minimalMode) {
    switch (step) {
    case CoachStep::hover:
        return L10n::string(minimalMode ? QStringLiteral("Click the notch") : QStringLiteral("Hover here"));
    case CoachStep::drop:
        return L10n::string(QStringLiteral("Drag any file from the Desktop up here"));
    case CoachStep::gestures:
        return L10n::string(QStringLiteral("Shake while dragging to bring the basket anywhere"));
    case CoachStep::done:
        break;
    }
    return std::nullopt;
}

std::optional<QString> gestureHint(CoachStep step) {
    if (step == CoachStep::gestures) {
        return L10n::string(QStringLiteral("Swipe down on the notch to open"));
    }
    return std::nullopt;
}

bool CoachState::apply(CoachEvent event) {
    const CoachStep before = step;
    if (before == CoachStep::done) {
        return false;
    }
    switch (event) {
    case CoachEvent::panelOpened:
        if (step == CoachStep::hover) {
            step = shelfEnabled ? CoachStep::drop : CoachStep::done;
        }
        break;
    case CoachEvent::fileDropped:
        // A drop at the hover step counts as well and skips the drop tip.
        if (step == CoachStep::hover || step == CoachStep::drop) {
            step = CoachStep::gestures;
        }
        break;
    case CoachEvent::gestureUsed:
        if (step == CoachStep::gestures) {
            step = CoachStep::done;
        }
        break;
    case CoachEvent::gestureTipShown:
        if (step == CoachStep::gestures) {
            ++gestureTipShows;
            // With a limit of 2, the first showing only raises the count and apply returns false;
            // the second ends the walk-through and returns true.
            if (gestureTipShows >= gestureTipLimit) {
                step = CoachStep::done;
            }
        }
        break;
    case CoachEvent::skipped:
        step = CoachStep::done;
        break;
    }
    // Runs after the switch so that it covers every path: without the shelf, a file dropped at
    // hover first gives gestures and is then turned into done here.
    if (!shelfEnabled && (step == CoachStep::drop || step == CoachStep::gestures)) {
        step = CoachStep::done;
    }
    return step != before;
}

}  // namespace orbly
