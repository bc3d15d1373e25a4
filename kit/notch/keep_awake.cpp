/*
 * Holds the choice of keep-awake length and the running state built from it: start turns a
 * duration into an end time, and hasExpired compares that with the caller's clock without
 * switching anything off, which takes a call to stop.
 */
#include "kit/notch/keep_awake.h"

#include "kit/foundation/l10n.h"

namespace orbly {

QString toString(KeepAwakeDuration duration) {
    switch (duration) {
    case KeepAwakeDuration::indefinitely:
        return QStringLiteral("indefinitely");
    case KeepAwakeDuration::oneHour:
        return QStringLiteral("oneHour");
    }
    return {};
}

std::optional<KeepAwakeDuration> keepAwakeDurationFromString(QStringView rawValue) {
    for (const KeepAwakeDuration duration : allKeepAwakeDurations) {
        if (rawValue == toString(duration)) {
            return duration;
        }
    }
    return std::nullopt;
}

QString title(KeepAwakeDuration duration) {
    switch (duration) {
    case KeepAwakeDuration::indefinitely:
        return L10n::string(QStringLiteral("Indefinitely"));
    case KeepAwakeDuration::oneHour:
        return L10n::string(QStringLiteral("For 1 Hour"));
    }
    return {};
}

std::optional<double> seconds(KeepAwakeDuration duration) {
    if (duration == KeepAwakeDuration::oneHour) {
        return 3600.0;
    }
    return std::nullopt;
}

std::optional<double> endDate(KeepAwakeDuration duration, double start) {
    if (const auto length = seconds(duration)) {
        return start + *length;
    }
    return std::nullopt;
}

void KeepAwakeState::start(KeepAwakeDuration duration, double startTime) {
    isOn = true;
    // An indefinite duration yields no end here, which also clears the end of an earlier one-hour
    // start.
    endsAt = endDate(duration, startTime);
}

void KeepAwakeState::stop() {
    isOn = false;
    endsAt.reset();
}

bool KeepAwakeState::hasExpired(double now) const {
    // A one-hour start at 1000 ends at 4600, and 4600 itself already counts as expired.
    return isOn && endsAt && now >= *endsAt;
}

}  // namespace orbly
