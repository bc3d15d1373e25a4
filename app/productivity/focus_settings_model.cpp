/*
 * Offers the focus lengths as rows of steppers, plus one switch, directly over the settings store.
 * One table describes each row's key, limits, step and fallback, and reading, stepping and change
 * detection all go through it. No value is kept here: step() and the switch write to the store,
 * and the store's changed signal, filtered to these keys, tells the view to read again.
 */
#include "app/productivity/focus_settings_model.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/timers/pomodoro_settings.h"
#include "kit/timers/timer_settings.h"

#include <algorithm>

namespace orbly {

// Built once on the first call and never altered, so the pointers stepper() hands out stay valid.
// The order here is the order of the rows, and a new entry is picked up by the change filter as
// well. `standard` comes first because the fallbacks are read from it.
const std::vector<FocusSettingsModel::Stepper>& FocusSettingsModel::stepperTable() {
    static const PomodoroSettings standard = PomodoroSettings::standard();
    static const std::vector<Stepper> table = {
        {QStringLiteral("work"), TimerSettingsKeys::focusWorkMinutes, QStringLiteral("Focus"),
         PomodoroSettings::workRange.min, PomodoroSettings::workRange.max, 5, standard.workMinutes,
         QStringLiteral("%lld min")},
        {QStringLiteral("shortBreak"), TimerSettingsKeys::focusShortBreakMinutes, QStringLiteral("Short break"),
         PomodoroSettings::breakRange.min, PomodoroSettings::breakRange.max, 1, standard.shortBreakMinutes,
         QStringLiteral("%lld min")},
        {QStringLiteral("longBreak"), TimerSettingsKeys::focusLongBreakMinutes, QStringLiteral("Long break"),
         PomodoroSettings::breakRange.min, PomodoroSettings::breakRange.max, 5, standard.longBreakMinutes,
         QStringLiteral("%lld min")},
        {QStringLiteral("sessions"), TimerSettingsKeys::focusSessionsPerCycle, QStringLiteral("Long break after"),
         PomodoroSettings::sessionsRange.min, PomodoroSettings::sessionsRange.max, 1, standard.sessionsPerCycle,
         QStringLiteral("%lld sessions")},
    };
    return table;
}

const FocusSettingsModel::Stepper* FocusSettingsModel::stepper(const QString& id) {
    const auto& table = stepperTable();
    const auto found = std::find_if(table.begin(), table.end(), [&id](const Stepper& s) { return s.id == id; });
    return found == table.end() ? nullptr : &*found;
}

std::int64_t FocusSettingsModel::shownValue(const Stepper& stepper, const SettingsStore& settings) {
    const std::int64_t stored = settings.integerValue(stepper.key);
    // Zero or a negative number counts as not set and shows the fallback, not the minimum; a
    // positive number outside the limits is held to the nearer one.
    if (stored <= 0) {
        return stepper.fallback;
    }
    return std::clamp(stored, stepper.minimum, stepper.maximum);
}

std::int64_t FocusSettingsModel::stepped(const Stepper& stepper, std::int64_t value, bool up) {
    // Steps are counted from the current value, not from round multiples: with a step of 5, 27
    // goes up to 32. Clamping afterwards makes a last short step land exactly on the limit.
    const std::int64_t next = up ? value + stepper.step : value - stepper.step;
    return std::clamp(next, stepper.minimum, stepper.maximum);
}

FocusSettingsModel::FocusSettingsModel(SettingsStore& settings, QObject* parent)
    : QObject(parent), settings_(&settings) {
    connect(&settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        const auto& table = stepperTable();
        const bool ours = std::any_of(keys.begin(), keys.end(), [&table](const QString& key) {
            // The meeting switch has no row in the table, so its key is tested by itself.
            return key == TimerSettingsKeys::meetingEarUntilEnd ||
                   std::any_of(table.begin(), table.end(), [&key](const Stepper& s) { return s.key == key; });
        });
        if (ours) {
            Q_EMIT settingsChanged();
        }
    });
}

QVariantList FocusSettingsModel::steppers() const {
    QVariantList rows;
    if (!settings_) {
        return rows;
    }
    for (const Stepper& s : stepperTable()) {
        const std::int64_t value = shownValue(s, *settings_);
        QList<FormatArg> arguments;
        arguments.append(FormatArg(static_cast<long long>(value)));
        const QString valueText = L10n::format(s.format, arguments);
        // The casts to qint64 matter for QVariant: std::int64_t is long on 64-bit Linux, and
        // QVariant has no constructor for that.
        rows.append(QVariantMap{{QStringLiteral("id"), s.id},
                                {QStringLiteral("title"), L10n::string(s.title)},
                                {QStringLiteral("value"), static_cast<qint64>(value)},
                                {QStringLiteral("valueText"), valueText},
                                {QStringLiteral("canIncrement"), value < s.maximum},
                                {QStringLiteral("canDecrement"), value > s.minimum}});
    }
    return rows;
}

bool FocusSettingsModel::meetingUntilEnd() const {
    // With the store gone the switch reads as on.
    return settings_ ? readMeetingEarUntilEnd(*settings_) : true;
}

void FocusSettingsModel::setMeetingUntilEnd(bool on) {
    if (settings_) {
        // No signal is sent from here; the view hears of the change only through the store's own
        // changed signal.
        settings_->setValue(TimerSettingsKeys::meetingEarUntilEnd, on);
    }
}

void FocusSettingsModel::step(const QString& id, bool up) {
    const Stepper* s = stepper(id);
    if (!s || !settings_) {
        return;
    }
    // Starts from the value shown, not the stored one, so the first step on an unset length moves
    // from its fallback.
    const std::int64_t value = shownValue(*s, *settings_);
    const std::int64_t next = stepped(*s, value, up);
    // At a limit the step changes nothing and nothing is written. A stored number beyond the limit
    // therefore stays as it is until a step moves the shown value.
    if (next != value) {
        settings_->setValue(s->key, static_cast<qint64>(next));
    }
}

}  // namespace orbly
