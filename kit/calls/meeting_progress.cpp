/*
 * Turns the times of a meeting into display texts and simple state checks. Every function receives
 * the current time from its caller, so the results depend on no clock read here. Differences are
 * taken in milliseconds and handled as fractional seconds, which statusText passes on to
 * durationText for rounding.
 */
#include "kit/calls/meeting_progress.h"

#include "kit/activities/activity_text.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/l10n.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orbly::MeetingProgress {

namespace {

// Seconds from `from` to `to`; dates carry milliseconds.
double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

}  // namespace

std::optional<QString> statusText(const AgendaEvent& event, const QDateTime& now) {
    // Ended events leave here, so the next test needs to look at the start alone to know that the
    // meeting is running.
    if (event.isAllDay || event.end <= now) {
        return std::nullopt;
    }
    if (event.start <= now) {
        return L10n::format(QStringLiteral("Now \u00b7 %@ left"), {durationText(secondsBetween(now, event.end))});
    }
    const double lead = secondsBetween(now, event.start);
    if (lead < 60) {
        return L10n::string(QStringLiteral("Starting now"));
    }
    // 43200 seconds are twelve hours, and exactly twelve still gives a text.
    if (lead <= 43200) {
        return L10n::format(QStringLiteral("in %@"), {durationText(lead)});
    }
    return std::nullopt;
}

QString durationText(double seconds) {
    // Rounding up comes before the split into hours: 3601 seconds become 61 minutes and so "1 h 1
    // min". Zero and negative lengths end up as one minute.
    const std::int64_t minutes = std::max<std::int64_t>(saturatingInt64(std::ceil(seconds / 60.0)), 1);
    if (minutes < 60) {
        return L10n::format(QStringLiteral("%lld min"), {static_cast<long long>(minutes)});
    }
    const auto hours = static_cast<long long>(minutes / 60);
    const auto rest = static_cast<long long>(minutes % 60);
    if (rest == 0) {
        return L10n::format(QStringLiteral("%lld h"), {hours});
    }
    return L10n::format(QStringLiteral("%lld h %lld min"), {hours, rest});
}

double fraction(const QDateTime& start, const QDateTime& end, const QDateTime& now) {
    // Keeps the division below from a zero or negative length.
    if (end <= start) {
        return 0;
    }
    return std::clamp(secondsBetween(start, now) / secondsBetween(start, end), 0.0, 1.0);
}

bool isLive(const QDateTime& start, const QDateTime& end, const QDateTime& now) {
    return start <= now && now < end;
}

bool isEndingSoon(const QDateTime& start, const QDateTime& end, const QDateTime& now) {
    // The live check is needed: after the end the remaining seconds are negative and would pass
    // the comparison.
    return isLive(start, end, now) && secondsBetween(now, end) <= endingSoonWindow;
}

QString leftText(const QDateTime& end, const QDateTime& now) {
    return L10n::format(QStringLiteral("%@ left"), {ActivityText::countdown(secondsBetween(now, end))});
}

}  // namespace orbly::MeetingProgress
