/*
 * Builds the short texts shown for a live activity: earValue gives a compact value, peekDetail a
 * phrase, and countdown, elapsedClock, percent and meetingDetail the pieces. earValue and
 * peekDetail switch on the activity's kind, then fetch the payload type that belongs to that kind;
 * an empty string means there is nothing to show. Remaining time is rounded up and elapsed time
 * down. Nothing here reads the clock or keeps state: the caller passes in the moment, and
 * refreshDelay gives the wait until a countdown's text changes.
 */
#include "kit/activities/activity_text.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/byte_text.h"
#include "kit/timers/focus_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly::ActivityText {

namespace {

// Whole seconds rounded up; NaN and the infinities count as 0.
std::int64_t ceilSeconds(double seconds) {
    return std::isfinite(seconds) ? saturatingInt64(std::ceil(seconds)) : 0;
}

// Integer division rounded up, for non-negative values, without overflowing.
std::int64_t divideRoundingUp(std::int64_t value, std::int64_t divisor) {
    // Adding divisor - 1 before dividing could overflow near the type's maximum, so the remainder
    // is tested instead: 61 by 60 is 1 plus 1, hence 2.
    return value / divisor + (value % divisor != 0 ? 1 : 0);
}

QString twoDigits(std::int64_t value) {
    // The width is a minimum: 7 becomes "07", while a value of three digits would stay whole.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Seconds from `now` to `date`; dates carry milliseconds.
double secondsUntil(const QDateTime& now, const QDateTime& date) {
    // Negative once the date has passed, which callers rely on when they compare the result with a
    // limit.
    return static_cast<double>(now.msecsTo(date)) / 1000.0;
}

// A level or fraction times 100 as a whole number; non-finite input gives 0.
std::int64_t roundedPercent(double value) {
    return saturatingInt64(std::round(value * 100.0));
}


}  // namespace

// Puts a date on the scale of the activities' endsAt and startedAt numbers, so that they can be
// subtracted directly. Milliseconds survive as the fraction.
double referenceSeconds(const QDateTime& now) {
    return secondsSinceReferenceDate(static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0);
}

// Rounds up twice, first to whole seconds and then, from 60 on, to whole minutes: 59.2 becomes 60
// and reads "1m", 61 reads "2m". A negative or non-finite input reads "0:00".
QString countdown(double seconds) {
    const std::int64_t n = std::max<std::int64_t>(ceilSeconds(seconds), 0);
    if (n <= 59) {
        return QStringLiteral("0:") + twoDigits(n);
    }
    const std::int64_t minutes = divideRoundingUp(n, 60);
    // Tested after rounding, so 3541 seconds make 60 minutes and read "1h", never "60m". 3601
    // seconds make 61 minutes and read "1h 1m".
    if (minutes < 60) {
        return L10n::format(QStringLiteral("%lldm"), {static_cast<long long>(minutes)});
    }
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest != 0) {
        return L10n::format(QStringLiteral("%lldh %lldm"),
                            {static_cast<long long>(hours), static_cast<long long>(rest)});
    }
    return L10n::format(QStringLiteral("%lldh"), {static_cast<long long>(hours)});
}

// Seconds until countdown would give a different text for the same remaining time. Its steps must
// match countdown's: a change to the rounding or to the one-minute limit there has to be made here
// too.
double refreshDelay(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        return 1;
    }
    double delay = 0;
    if (seconds <= 60) {
        // The text changes when the remaining time falls to the next lower whole second: 42.3
        // gives 42.3 - 42 = 0.3. At exactly 60 the result is 1, when "1m" turns into "0:59".
        delay = seconds - (std::ceil(seconds) - 1);
    } else {
        // Above a minute the text changes at whole minutes: 150 seconds read "3m" and reach 120,
        // where "2m" begins, after 30.
        delay = seconds - (60 * std::ceil(seconds / 60) - 60);
    }
    // Just above a boundary the difference is nearly zero; the lower bound keeps a caller that
    // waits this long from spinning.
    return std::max(delay, 0.05);
}

// Rounds down, so a second counts only once it is over: 65.9 reads "1:05" and 3725.9 reads
// "1:02:05". A start in the future or a non-finite input reads "0:00".
QString elapsedClock(double seconds) {
    const double finite = std::isfinite(seconds) ? seconds : 0;
    const std::int64_t s = std::max<std::int64_t>(saturatingInt64(std::floor(finite)), 0);
    if (s >= 3600) {
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(twoDigits(s % 3600 / 60), twoDigits(s % 60));
    }
    return QStringLiteral("%1:%2").arg(s / 60).arg(twoDigits(s % 60));
}

QString percent(std::int64_t value) {
    return QString::number(std::clamp<std::int64_t>(value, 0, 100)) + QLatin1Char('%');
}

// The last 30 seconds before the start already count as "Now", provided the end is still ahead.
// earValue uses the same limit for its meeting text, so the two should change together.
QString meetingDetail(const QDateTime& start, const QDateTime& end, const QDateTime& now) {
    const double lead = secondsUntil(now, start);
    if (lead > 30) {
        // ceilSeconds gets minutes here and simply rounds them up: a lead of 31 seconds reads "in
        // 1 min", 61 seconds "in 2 min".
        return L10n::format(QStringLiteral("in %lld min"), {static_cast<long long>(ceilSeconds(lead / 60))});
    }
    if (now < end) {
        return L10n::string(QStringLiteral("Now"));
    }
    return L10n::string(QStringLiteral("ended"));
}

// Each case must ask get for the payload of its own kind, since the pointer is used without a
// check.
QString earValue(const LiveActivity& activity, const QDateTime& now) {
    // Timer, focus, dictation and call transcript hold plain seconds on this scale; meeting and
    // reminder hold dates and go through secondsUntil instead.
    const double nowSeconds = referenceSeconds(now);
    switch (activity.kind()) {
    case LiveActivity::Kind::charging:
        return percent(activity.get<LiveActivity::Charging>()->percent);
    case LiveActivity::Kind::batteryAlert:
        return percent(activity.get<LiveActivity::BatteryAlert>()->percent);
    case LiveActivity::Kind::bluetooth: {
        const auto& battery = activity.get<LiveActivity::Bluetooth>()->battery;
        return battery ? percent(*battery) : QString();
    }
    case LiveActivity::Kind::timer:
        return countdown(activity.get<LiveActivity::Timer>()->endsAt - nowSeconds);
    case LiveActivity::Kind::nowPlaying:
        return {};
    case LiveActivity::Kind::meeting: {
        const auto* meeting = activity.get<LiveActivity::Meeting>();
        const double lead = secondsUntil(now, meeting->start);
        if (lead > 30) {
            return L10n::format(QStringLiteral("%lldm"), {static_cast<long long>(ceilSeconds(lead / 60))});
        }
        if (now < meeting->start) {
            return L10n::string(QStringLiteral("Now"));
        }
        if (now < meeting->end) {
            // With 750 seconds to the end, countdown gives "13m", so the text reads "13m left".
            // After the end the value is empty, whereas meetingDetail says "ended".
            return L10n::format(QStringLiteral("%@ left"), {countdown(secondsUntil(now, meeting->end))});
        }
        return {};
    }
    case LiveActivity::Kind::volume: {
        const auto* volume = activity.get<LiveActivity::Volume>();
        // Muted wins over the level, which may still be above zero. Otherwise a level of 0.426
        // reads "43%".
        if (volume->muted) {
            return L10n::string(QStringLiteral("Muted"));
        }
        return percent(roundedPercent(volume->level));
    }
    case LiveActivity::Kind::focus: {
        const auto* focus = activity.get<LiveActivity::Focus>();
        return FocusText::earLabel(focus->phase, focus->session, focus->endsAt - nowSeconds);
    }
    case LiveActivity::Kind::reminder: {
        const double left = secondsUntil(now, activity.get<LiveActivity::Reminder>()->due);
        // Also covers a reminder already past its time, where the difference is negative.
        return left > 30 ? countdown(left) : QStringLiteral("due");
    }
    case LiveActivity::Kind::download: {
        const auto* download = activity.get<DownloadActivity>();
        // Without a known fraction there is no percentage to give, so the byte count stands in.
        if (download->fraction) {
            return percent(wholePercentDown(*download->fraction));
        }
        return ByteText::compact(download->bytes);
    }
    case LiveActivity::Kind::downloadFinished:
        return L10n::string(QStringLiteral("Done"));
    case LiveActivity::Kind::drive:
        return {};
    case LiveActivity::Kind::capsLock:
        return L10n::string(activity.get<LiveActivity::CapsLock>()->on ? QStringLiteral("On") : QStringLiteral("Off"));
    case LiveActivity::Kind::custom: {
        const auto* custom = activity.get<CustomActivity>();
        // Progress counts only while running; a finished activity that still carries a number
        // shows none.
        if (custom->state == CustomActivity::State::running && custom->progress) {
            return percent(wholePercentDown(*custom->progress));
        }
        return {};
    }
    case LiveActivity::Kind::dictation: {
        const auto* dictation = activity.get<DictationActivity>();
        return dictation->phase.isActive() ? elapsedClock(nowSeconds - dictation->startedAt) : QString();
    }
    case LiveActivity::Kind::callTranscript: {
        const auto* transcript = activity.get<CallTranscriptActivity>();
        return transcript->isOngoing() ? elapsedClock(nowSeconds - transcript->startedAt) : QString();
    }
    }
    return {};
}

// Takes no moment in time, so these texts change only with the activity itself. Time-dependent
// wording belongs to earValue and meetingDetail.
QString peekDetail(const LiveActivity& activity) {
    switch (activity.kind()) {
    case LiveActivity::Kind::drive: {
        const auto* drive = activity.get<DriveActivity>();
        switch (drive->phase.kind) {
        case DriveActivity::Phase::Kind::busy:
            if (drive->phase.blocker) {
                return L10n::format(QStringLiteral("In use by %@"), {*drive->phase.blocker});
            }
            return L10n::string(QStringLiteral("In use, can't eject"));
        case DriveActivity::Phase::Kind::mounted:
            if (drive->freeBytes) {
                return L10n::format(QStringLiteral("%@ free"), {ByteText::standard(*drive->freeBytes)});
            }
            return {};
        case DriveActivity::Phase::Kind::ejecting:
            return L10n::string(QStringLiteral("Ejecting\u2026"));
        case DriveActivity::Phase::Kind::ejected:
            return L10n::string(QStringLiteral("Safe to disconnect"));
        case DriveActivity::Phase::Kind::failed:
            return L10n::string(QStringLiteral("Couldn't eject"));
        }
        return {};
    }
    case LiveActivity::Kind::batteryAlert:
        switch (activity.get<LiveActivity::BatteryAlert>()->kind) {
        case BatteryAlertKind::full:
            return L10n::string(QStringLiteral("Charged"));
        case BatteryAlertKind::low:
            return L10n::string(QStringLiteral("Battery low"));
        case BatteryAlertKind::critical:
            return L10n::string(QStringLiteral("Battery very low"));
        }
        return {};
    case LiveActivity::Kind::capsLock:
        return L10n::string(activity.get<LiveActivity::CapsLock>()->on ? QStringLiteral("Caps Lock on")
                                                                        : QStringLiteral("Caps Lock off"));
    case LiveActivity::Kind::custom: {
        const auto* custom = activity.get<CustomActivity>();
        // The activity's own message replaces the state text and is not translated. An empty
        // message counts as none, so the line isn't left blank.
        if (custom->message && !custom->message->isEmpty()) {
            return *custom->message;
        }
        switch (custom->state) {
        case CustomActivity::State::running:
            return L10n::string(QStringLiteral("Running"));
        case CustomActivity::State::succeeded:
            return L10n::string(QStringLiteral("Done"));
        case CustomActivity::State::failed:
            return L10n::string(QStringLiteral("Failed"));
        }
        return {};
    }
    case LiveActivity::Kind::dictation: {
        const auto& phase = activity.get<DictationActivity>()->phase;
        switch (phase.kind) {
        case DictationActivity::Phase::Kind::inserted:
            if (phase.appName) {
                return L10n::format(QStringLiteral("Inserted \u00B7 %@"), {*phase.appName});
            }
            return L10n::string(QStringLiteral("Inserted"));
        case DictationActivity::Phase::Kind::sent:
            if (phase.appName) {
                return L10n::format(QStringLiteral("Sent to %@"), {*phase.appName});
            }
            return L10n::string(QStringLiteral("Sent"));
        case DictationActivity::Phase::Kind::failed:
            // A failure brings its own text from the error instead of a fixed phrase.
            return phase.error.message();
        case DictationActivity::Phase::Kind::listening:
            return L10n::string(QStringLiteral("Listening\u2026"));
        case DictationActivity::Phase::Kind::finishing:
            return L10n::string(QStringLiteral("Finishing\u2026"));
        }
        return {};
    }
    case LiveActivity::Kind::callTranscript:
        switch (activity.get<CallTranscriptActivity>()->state) {
        case CallTranscriptActivity::State::transcribing:
            return L10n::string(QStringLiteral("Transcribing"));
        case CallTranscriptActivity::State::paused:
            return L10n::string(QStringLiteral("Transcript paused"));
        case CallTranscriptActivity::State::ended:
            return L10n::string(QStringLiteral("Transcript saved"));
        }
        return {};
    // Kinds without a phrase are listed by name rather than caught by a default, so a compiler can
    // point out a newly added kind that nobody has decided on.
    case LiveActivity::Kind::charging:
    case LiveActivity::Kind::bluetooth:
    case LiveActivity::Kind::timer:
    case LiveActivity::Kind::nowPlaying:
    case LiveActivity::Kind::meeting:
    case LiveActivity::Kind::volume:
    case LiveActivity::Kind::focus:
    case LiveActivity::Kind::reminder:
    case LiveActivity::Kind::download:
    case LiveActivity::Kind::downloadFinished:
        return {};
    }
    return {};
}

}  // namespace orbly::ActivityText
