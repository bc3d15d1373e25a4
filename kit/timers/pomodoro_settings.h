#pragma once

#include "kit/timers/focus_phase.h"

#include <cstdint>

namespace orbly {

class SettingsStore;

// The user's focus settings, each held to its range.
struct PomodoroSettings {
    struct Range {
        std::int64_t min;
        std::int64_t max;
        std::int64_t clamp(std::int64_t value) const { return value < min ? min : value > max ? max : value; }
    };
    static constexpr Range workRange{1, 180};
    static constexpr Range breakRange{1, 60};
    static constexpr Range sessionsRange{1, 8};

    std::int64_t workMinutes = 25;
    std::int64_t shortBreakMinutes = 5;
    std::int64_t longBreakMinutes = 15;
    std::int64_t sessionsPerCycle = 4;

    // 25, 5, 15 and 4.
    PomodoroSettings() = default;
    // Each value clamped into its range.
    PomodoroSettings(std::int64_t workMinutes, std::int64_t shortBreakMinutes, std::int64_t longBreakMinutes,
                     std::int64_t sessionsPerCycle);

    static PomodoroSettings standard() { return {}; }
    // The four "focus…" keys; 0, negative, missing or non-numeric values give the
    // standard ones, the rest are clamped.
    static PomodoroSettings load(const SettingsStore& defaults);

    // The phase's minutes × 60.
    double duration(FocusPhase phase) const;

    bool operator==(const PomodoroSettings&) const = default;
};

}  // namespace orbly
