/*
 * Picks and sorts the reminders for today's list and words their due times. split and order share
 * one comparison, so a list sorted elsewhere with order agrees with split's. Times are turned into
 * wall time in the calendar's zone before ICU formats them for the locale.
 */
#include "kit/reminders/reminder_agenda.h"

#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"

#include <QCollator>

#include <algorithm>
#include <limits>

namespace orbly::ReminderAgenda {

namespace {

bool orderWith(const QCollator& collator, const ReminderItem& a, const ReminderItem& b) {
    const bool sameDue = (!a.due && !b.due) || (a.due && b.due && *a.due == *b.due);
    if (sameDue) {
        return collator.compare(a.title, b.title) < 0;
    }
    // Treats a missing date as infinitely late, which puts undated reminders last. Two undated
    // ones count as the same due and were already compared by title above.
    constexpr double distantFuture = std::numeric_limits<double>::infinity();
    return a.due.value_or(distantFuture) < b.due.value_or(distantFuture);
}

QCollator titleCollator() {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The wall time of `time` in the calendar's zone, formatted from the skeleton.
QString formatted(double time, const Calendar& calendar, const QLocale& locale, QStringView skeleton) {
    const auto local = calendar.localTime(time);
    if (!local) {
        return {};
    }
    return IcuFormat::formatWallTime(local->date, QTime(local->hour, local->minute, local->second), locale, skeleton);
}

}  // namespace

std::vector<ReminderItem> split(const std::vector<ReminderItem>& items, double now, const Calendar& calendar) {
    // If the calendar cannot work out the day's bounds, the limit stays at now and only overdue
    // reminders are listed.
    double end = now;
    if (const auto start = calendar.startOfDay(now)) {
        end = calendar.addingDays(1, *start).value_or(now);
    }
    std::vector<ReminderItem> today;
    for (const ReminderItem& item : items) {
        if (!item.isCompleted && item.due && *item.due < end) {
            today.push_back(item);
        }
    }
    const QCollator collator = titleCollator();
    // The sort is stable, so reminders with equal due and title keep their order from items. One
    // collator serves all comparisons, whereas order builds a new one at each call.
    std::stable_sort(today.begin(), today.end(),
                     [&](const ReminderItem& a, const ReminderItem& b) { return orderWith(collator, a, b); });
    return today;
}

bool order(const ReminderItem& a, const ReminderItem& b) {
    return orderWith(titleCollator(), a, b);
}

QString dueText(double due, double now, const Calendar& calendar, const QLocale& locale, bool showOverdue) {
    const QString time = formatted(due, calendar, locale, u"jmm");
    // Without a day count the due time is handled as today's.
    const std::int64_t days = calendar.daysBetween(now, due).value_or(0);
    auto overdue = [&] { return L10n::format(QStringLiteral("Overdue \u00b7 %@"), {time}); };
    if (days == 1) {
        return L10n::format(QStringLiteral("Tomorrow %@"), {time});
    }
    if (days >= 2 && days <= 6) {
        return formatted(due, calendar, locale, u"EEE") + u' ' + time;
    }
    if (days >= 7) {
        return formatted(due, calendar, locale, u"MMMd") + u' ' + time;
    }
    // An earlier day counts as overdue without comparing instants; on the same day the last line
    // compares due with now.
    if (days < 0) {
        return showOverdue ? overdue() : time;
    }
    return due < now && showOverdue ? overdue() : time;
}

}  // namespace orbly::ReminderAgenda
