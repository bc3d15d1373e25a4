/*
 * Turns stored preferences into focus lengths held within their ranges, with loading ending in the
 * four-argument constructor so that stored numbers pass the same clamps as numbers given directly.
 */
#include "kit/timers/pomodoro_settings.h"

#include "kit/foundation/settings_store.h"
#include "kit/timers/timer_settings.h"

#include <QMetaType>
#include <QVariant>

namespace orbly {

PomodoroSettings::PomodoroSettings(std::int64_t workMinutes, std::int64_t shortBreakMinutes,
                                   std::int64_t longBreakMinutes, std::int64_t sessionsPerCycle)
    : workMinutes(workRange.clamp(workMinutes)),
      shortBreakMinutes(breakRange.clamp(shortBreakMinutes)),
      longBreakMinutes(breakRange.clamp(longBreakMinutes)),
      sessionsPerCycle(sessionsRange.clamp(sessionsPerCycle)) {}

PomodoroSettings PomodoroSettings::load(const SettingsStore& defaults) {
    const PomodoroSettings standard;
    // Swaps 0 and below for the fallback before the constructor clamps: a stored 0 for the work
    // minutes gives 25, where the clamp alone would give 1. Too large a value is kept and clamped,
    // so 500 work minutes become 180.
    auto read = [&](const QString& key, std::int64_t fallback) {
        const std::int64_t value = defaults.integerValue(key);
        return value <= 0 ? fallback : value;
    };
    return PomodoroSettings(read(TimerSettingsKeys::focusWorkMinutes, standard.workMinutes),
                            read(TimerSettingsKeys::focusShortBreakMinutes, standard.shortBreakMinutes),
                            read(TimerSettingsKeys::focusLongBreakMinutes, standard.longBreakMinutes),
                            read(TimerSettingsKeys::focusSessionsPerCycle, standard.sessionsPerCycle));
}

double PomodoroSettings::duration(FocusPhase phase) const {
    switch (phase) {
    case FocusPhase::work:
        return static_cast<double>(workMinutes) * 60;
    case FocusPhase::shortBreak:
        return static_cast<double>(shortBreakMinutes) * 60;
    case FocusPhase::longBreak:
        return static_cast<double>(longBreakMinutes) * 60;
    }
    return 0;
}

bool readMeetingEarUntilEnd(const SettingsStore& defaults) {
    const QVariant value = defaults.value(TimerSettingsKeys::meetingEarUntilEnd);
    // Converts nothing: a variant holding a number or a string gives true, even the text "false".
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    return true;
}

}  // namespace orbly
