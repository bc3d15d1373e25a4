/*
 * Builds the focus texts from a phase or a transition, with wording looked up through L10n. For
 * alerts, the transition's next phase picks the text: work, a break, or none, which means the
 * cycle is over. Session numbers come from the phase that ended, and lengths and totals from the
 * settings.
 */
#include "kit/timers/focus_text.h"

#include "kit/activities/activity_text.h"
#include "kit/foundation/l10n.h"

#include <limits>

namespace orbly::FocusText {

QString phaseLabel(FocusPhase phase, std::int64_t session, std::int64_t sessionsPerCycle) {
    if (phase == FocusPhase::work) {
        // The %lld placeholders expect long long, hence the casts here and below.
        return L10n::format(QStringLiteral("Focus %lld of %lld"),
                            {static_cast<long long>(session), static_cast<long long>(sessionsPerCycle)});
    }
    return title(phase);
}

QString alertTitle(const PomodoroCycle::Transition& transition) {
    if (!transition.next) {
        return L10n::string(QStringLiteral("Cycle complete"));
    }
    if (*transition.next == FocusPhase::work) {
        return L10n::string(QStringLiteral("Back to work"));
    }
    // Short and long breaks share this title; the body tells them apart.
    return L10n::string(QStringLiteral("Break time"));
}

QString alertBody(const PomodoroCycle::Transition& transition, const PomodoroSettings& settings) {
    const auto session = static_cast<long long>(transition.session);
    if (!transition.next) {
        // The count is the configured cycle length, not the number of sessions actually run to
        // their end.
        return L10n::format(QStringLiteral("%lld focus sessions done. Nice work."),
                            {static_cast<long long>(settings.sessionsPerCycle)});
    }
    switch (*transition.next) {
    case FocusPhase::shortBreak:
        return L10n::format(QStringLiteral("Focus %lld done \u00b7 %lld min break"),
                            {session, static_cast<long long>(settings.shortBreakMinutes)});
    case FocusPhase::longBreak:
        return L10n::format(QStringLiteral("Focus %lld done \u00b7 %lld min long break"),
                            {session, static_cast<long long>(settings.longBreakMinutes)});
    case FocusPhase::work:
        break;
    }
    // A short break carries the number of the work session before it, so the work that follows is
    // one higher: after the break of session 2 comes "Focus 3 of 4". At the largest value the
    // number stays put instead of overflowing.
    const long long nextSession = session == std::numeric_limits<long long>::max() ? session : session + 1;
    return L10n::format(QStringLiteral("Focus %lld of %lld starts now"),
                        {nextSession, static_cast<long long>(settings.sessionsPerCycle)});
}

QString startTitle(const PomodoroCycle::Transition& transition) {
    // No next phase means the cycle ended, so the button offers a new one.
    if (!transition.next) {
        return L10n::string(QStringLiteral("Start Again"));
    }
    if (*transition.next == FocusPhase::work) {
        return L10n::string(QStringLiteral("Start Focus"));
    }
    return L10n::string(QStringLiteral("Start Break"));
}

QString dots(const std::vector<bool>& marks) {
    QString text;
    // Both circles take a single UTF-16 unit, so one unit per mark is enough.
    text.reserve(static_cast<qsizetype>(marks.size()));
    for (const bool filled : marks) {
        text.append(filled ? QChar(0x25CF) : QChar(0x25CB));
    }
    return text;
}

QString earLabel(FocusPhase phase, std::int64_t session, double secondsRemaining) {
    const QString countdown = ActivityText::countdown(secondsRemaining);
    if (phase == FocusPhase::work) {
        // The countdown is already formatted text and goes in through %@.
        return L10n::format(QStringLiteral("F%lld \u00b7 %@"), {static_cast<long long>(session), countdown});
    }
    // Both kinds of break read the same here, and the session number is left out.
    return L10n::format(QStringLiteral("Break \u00b7 %@"), {countdown});
}

}  // namespace orbly::FocusText
