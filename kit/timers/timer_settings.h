#pragma once

#include <QString>

namespace orbly {

class SettingsStore;

// Settings keys of the Timers jar and the focus cycle.
namespace TimerSettingsKeys {
inline const QString focusWorkMinutes = QStringLiteral("focusWorkMinutes");
inline const QString focusShortBreakMinutes = QStringLiteral("focusShortBreakMinutes");
inline const QString focusLongBreakMinutes = QStringLiteral("focusLongBreakMinutes");
inline const QString focusSessionsPerCycle = QStringLiteral("focusSessionsPerCycle");
// Minutes last set on the duration ruler (25 when unset, applied by the timers view).
inline const QString timerRulerMinutes = QStringLiteral("timerRulerMinutes");
// "timer" or "focus" (the timers view applies "timer" when unset).
inline const QString timersMode = QStringLiteral("timersMode");
inline const QString meetingEarUntilEnd = QStringLiteral("meetingEarUntilEnd");
}  // namespace TimerSettingsKeys

// Whether the meeting ear stays until the meeting ends: the stored value when it is a
// boolean, else true.
bool readMeetingEarUntilEnd(const SettingsStore& defaults);

}  // namespace orbly
