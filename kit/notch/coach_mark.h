#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace orbly {

// The steps of the first-run walk-through, stored as their integer raw value.
enum class CoachStep { hover = 0, drop = 1, gestures = 2, done = 3 };

inline constexpr std::array<CoachStep, 4> allCoachSteps{CoachStep::hover, CoachStep::drop, CoachStep::gestures,
                                                        CoachStep::done};

// The settings key of the reached step.
inline constexpr QLatin1String coachStepDefaultsKey{"orbly.coachStep"};

constexpr std::int64_t rawValue(CoachStep step) {
    return static_cast<std::int64_t>(step);
}
// 0 to 3; nothing for any other integer.
std::optional<CoachStep> coachStepFromRawValue(std::int64_t rawValue);
// The step to start at: a stored 0 to 2 as it is, any other stored number done; with
// nothing stored, done for a user who has seen the welcome window, else hover.
CoachStep coachStepFromStored(std::optional<std::int64_t> stored, bool onboardingShown);
// Every step but done.
constexpr bool isActive(CoachStep step) {
    return step != CoachStep::done;
}
// The step's tip; the hover tip asks for a click in minimal mode. Nothing for done.
std::optional<QString> tip(CoachStep step, bool minimalMode);
// The second line of the gestures tip.
std::optional<QString> gestureHint(CoachStep step);

// What the coach controller observed.
enum class CoachEvent { panelOpened, fileDropped, gestureUsed, gestureTipShown, skipped };

struct CoachState {
    // The gestures tip is shown at most this often.
    static constexpr std::int64_t gestureTipLimit = 2;

    CoachStep step = CoachStep::hover;
    // Times the gestures tip was shown at the gestures step; not stored.
    std::int64_t gestureTipShows = 0;
    // The drop and gestures steps need the shelf.
    bool shelfEnabled = true;

    // Applies the event; true exactly when the step changed. The walk-through only moves
    // forward and done is final.
    bool apply(CoachEvent event);

    bool operator==(const CoachState&) const = default;
};

}  // namespace orbly
