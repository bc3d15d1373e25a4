#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// A phase of the focus cycle.
enum class FocusPhase { work, shortBreak, longBreak };

inline constexpr std::array<FocusPhase, 3> allFocusPhases{FocusPhase::work, FocusPhase::shortBreak,
                                                          FocusPhase::longBreak};

// "work", "shortBreak", "longBreak".
QString toString(FocusPhase phase);
// Exactly one of the three values; anything else is no phase.
std::optional<FocusPhase> focusPhaseFromString(QStringView text);
// The localised "Focus", "Short break" or "Long break".
QString title(FocusPhase phase);

}  // namespace orbly
