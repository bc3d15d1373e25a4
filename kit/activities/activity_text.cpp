#include "kit/activities/activity_text.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/byte_text.h"
#include "kit/timers/focus_text.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace orbly::ActivityText {

namespace {

// Seconds since 2001 of a calendar date; an invalid date reads as the distant past.
double referenceSeconds(const QDateTime& date) {
    if (!date.isValid()) {
        return -std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

QString twoDigits(std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Whole minutes until `seconds` have passed, rounded up.
std::int64_t minutesRoundedUp(double seconds) {
    return saturatingInt64(std::ceil(seconds / 60.0));
}

}  // namespace

QString countdown(double seconds) {
    std::int64_t n = 0;
    if (seconds > 0) {
        n = seconds >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : saturatingInt64(std::ceil(seconds));
    }
    if (n <= 59) {
        return QStringLiteral("0:") + twoDigits(n);
    }
    const std::int64_t minutes = n / 60 + (n % 60 != 0 ? 1 : 0);
    if (minutes < 60) {
        return L10n::format(QStringLiteral("%lldm"), {static_cast<long long>(minutes)});
    }
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest != 0) {
        return L10n::format(QStringLiteral("%lldh %lldm"), {static_cast<long long>(hours), static_cast<long long>(rest)});
    }
    return L10n::format(QStringLiteral("%lldh"), {static_cast<long long>(hours)});
}

QString elapsedClock(double seconds) {
    const std::int64_t s = std::isfinite(seconds) && seconds > 0 ? saturatingInt64(std::floor(seconds)) : 0;
    if (s >= 3600) {
        return QString::number(s / 3600) + u':' + twoDigits(s % 3600 / 60) + u':' + twoDigits(s % 60);
    }
    return QString::number(s / 60) + u':' + twoDigits(s % 60);
}

QString percent(std::int64_t value) {
    return QString::number(std::clamp<std::int64_t>(value, 0, 100)) + u'%';
}

QString earValue(const LiveActivity& activity, double now) {
    using Kind = LiveActivity::Kind;
    switch (activity.kind()) {
    case Kind::charging:
        return percent(activity.get<LiveActivity::Charging>()->percent);
    case Kind::batteryAlert:
        return percent(activity.get<LiveActivity::BatteryAlert>()->percent);
    case Kind::bluetooth: {
        const auto& battery = activity.get<LiveActivity::Bluetooth>()->battery;
        return battery ? percent(*battery) : QString();
    }
    case Kind::timer:
        return countdown(activity.get<LiveActivity::Timer>()->endsAt - now);
    case Kind::nowPlaying:
    case Kind::drive:
        return {};
    case Kind::meeting: {
        const auto* meeting = activity.get<LiveActivity::Meeting>();
        const double start = referenceSeconds(meeting->start);
        const double end = referenceSeconds(meeting->end);
        if (start - now > 30) {
            return L10n::format(QStringLiteral("%lldm"), {static_cast<long long>(minutesRoundedUp(start - now))});
        }
        if (now < start) {
            return L10n::string(QStringLiteral("Now"));
        }
        if (now < end) {
            return L10n::format(QStringLiteral("%@ left"), {countdown(end - now)});
        }
        return {};
    }
    case Kind::volume: {
        const auto* volume = activity.get<LiveActivity::Volume>();
        if (volume->muted) {
            return L10n::string(QStringLiteral("Muted"));
        }
        return percent(saturatingInt64(std::round(volume->level * 100)));
    }
    case Kind::focus: {
        const auto* focus = activity.get<LiveActivity::Focus>();
        return FocusText::earLabel(focus->phase, focus->session, focus->endsAt - now);
    }
    case Kind::reminder: {
        const double due = referenceSeconds(activity.get<LiveActivity::Reminder>()->due);
        return due - now > 30 ? countdown(due - now) : QStringLiteral("due");
    }
    case Kind::download: {
        const auto* download = activity.get<DownloadActivity>();
        if (download->fraction) {
            return percent(saturatingInt64(std::floor(*download->fraction * 100)));
        }
        return ByteText::compact(download->bytes);
    }
    case Kind::downloadFinished:
        return L10n::string(QStringLiteral("Done"));
    case Kind::capsLock:
        return L10n::string(activity.get<LiveActivity::CapsLock>()->on ? QStringLiteral("On") : QStringLiteral("Off"));
    case Kind::custom: {
        const auto* custom = activity.get<CustomActivity>();
        if (custom->state == CustomActivity::State::running && custom->progress) {
            return percent(saturatingInt64(std::floor(*custom->progress * 100)));
        }
        return {};
    }
    case Kind::dictation: {
        const auto* dictation = activity.get<DictationActivity>();
        return dictation->phase.isActive() ? elapsedClock(now - dictation->startedAt) : QString();
    }
    case Kind::callTranscript: {
        const auto* transcript = activity.get<CallTranscriptActivity>();
        return transcript->isOngoing() ? elapsedClock(now - transcript->startedAt) : QString();
    }
    }
    return {};
}

}  // namespace orbly::ActivityText
