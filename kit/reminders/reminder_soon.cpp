/*
 * Decides which reminder is on show around its due time, which ones have just come due and when
 * the answer will next change. All of it is computed from the items and times passed in, with no
 * state kept between calls. Completed and undated reminders are skipped throughout. The text
 * helpers convert between seconds since 2001 and QDateTime, which counts from 1970.
 */
#include "kit/reminders/reminder_soon.h"

#include "kit/activities/activity_text.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/clock.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbly {

namespace {

bool isOpenAndDated(const ReminderItem& item) {
    return !item.isCompleted && item.due.has_value();
}

QDateTime calendarDate(double secondsSince2001) {
    // The offset shifts the 2001 epoch to 1970. Rounding to whole milliseconds comes before the
    // saturating conversion, so a huge value is held at the limit.
    return QDateTime::fromMSecsSinceEpoch(saturatingInt64(std::round((secondsSince2001 + kReferenceDateOffset) * 1000)),
                                          Qt::UTC);
}

double referenceSeconds(const QDateTime& date) {
    if (!date.isValid()) {
        // With minus infinity an invalid end can never lie after now, so such a meeting does not
        // count as running in remainingText.
        return -std::numeric_limits<double>::infinity();
    }
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

}  // namespace

std::optional<ReminderItem> ReminderSoon::next(const std::vector<ReminderItem>& items, double now) const {
    const ReminderItem* best = nullptr;
    for (const ReminderItem& item : items) {
        if (!isOpenAndDated(item)) {
            continue;
        }
        const double due = *item.due;
        // The window includes its opening and excludes its close: with lead 600, grace 300 and due
        // 1000 it holds from 400 until just before 1300. The strict comparison with best keeps the
        // first of several with equal due times.
        if (due - lead <= now && now < due + grace && (!best || due < *best->due)) {
            best = &item;
        }
    }
    return best ? std::optional<ReminderItem>(*best) : std::nullopt;
}

std::optional<LiveActivity> ReminderSoon::activity(const std::vector<ReminderItem>& items, double now) const {
    const auto item = next(items, now);
    if (!item) {
        return std::nullopt;
    }
    return LiveActivity(LiveActivity::Reminder{item->title, calendarDate(*item->due)});
}

std::vector<ReminderItem> ReminderSoon::newlyDue(const std::vector<ReminderItem>& items, double after,
                                                 double through) const {
    std::vector<ReminderItem> due;
    for (const ReminderItem& item : items) {
        // Excluding after and including through lets a caller pass the last through as the next
        // after without reporting a reminder twice.
        if (isOpenAndDated(item) && after < *item.due && *item.due <= through) {
            due.push_back(item);
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const ReminderItem& a, const ReminderItem& b) { return *a.due < *b.due; });
    return due;
}

std::optional<double> ReminderSoon::nextChange(const std::vector<ReminderItem>& items, double now) const {
    std::optional<double> earliest;
    for (const ReminderItem& item : items) {
        if (!isOpenAndDated(item)) {
            continue;
        }
        for (const double moment : {*item.due - lead, *item.due, *item.due + grace}) {
            // Strictly later than now, so asking again at the returned moment moves on to a later
            // one.
            if (moment > now && (!earliest || moment < *earliest)) {
                earliest = moment;
            }
        }
    }
    return earliest;
}

namespace ReminderSoonText {

QString remainingText(const LiveActivity& activity, double now) {
    if (const auto* focus = activity.get<LiveActivity::Focus>()) {
        return ActivityText::countdown(focus->endsAt - now);
    }
    if (const auto* meeting = activity.get<LiveActivity::Meeting>()) {
        const double start = referenceSeconds(meeting->start);
        const double end = referenceSeconds(meeting->end);
        // A meeting that has not started or has ended falls through to its ear value.
        if (start <= now && now < end) {
            return ActivityText::countdown(end - now);
        }
    }
    const qint64 ms = saturatingInt64((now + kReferenceDateOffset) * 1000.0);
    return ActivityText::earValue(activity, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

QString dueCountdownText(double due, double now) {
    // At 31 s left the countdown still shows; at 30 s, and for any time already past, the text is
    // "due".
    return due - now > 30 ? ActivityText::countdown(due - now) : QStringLiteral("due");
}

}  // namespace ReminderSoonText

}  // namespace orbly
