/*
 * Splits calendar events into today's and tomorrow's sections, picks the next meeting that can be
 * joined and writes an event's time text. Day borders come from the builder's calendar as seconds
 * since 2001 and are turned into UTC dates, so events are compared with them as instants. Sections
 * and next meeting use the same ordering function and so agree on which event comes first. Nothing
 * is cached: every result is worked out from the events and the time passed in.
 */
#include "kit/calls/agenda_builder.h"

#include "kit/foundation/c_number.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"

#include <QCollator>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbly {

namespace {

// Calendar maths runs on seconds since 2001; events carry milliseconds.
double seconds(const QDateTime& date) {
    return secondsSinceReferenceDate(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime dateAt(double secondsSince2001) {
    // Rounded because a fraction of a second held in a double can land just under its whole
    // millisecond, and a plain cast would then give the millisecond before.
    return QDateTime::fromMSecsSinceEpoch(saturatingInt64(std::round(secondsSince1970(secondsSince2001) * 1000.0)),
                                          QTimeZone::utc());
}

struct Days {
    double today;
    double tomorrow;
    double dayAfter;
};

// Each border is counted from the one before it. Where the calendar has no answer, `now` itself
// starts the day and a day counts as 86400 s.
Days daysAround(const Calendar& calendar, double now) {
    const double today = calendar.startOfDay(now).value_or(now);
    const double tomorrow = calendar.addingDays(1, today).value_or(today + 86400);
    const double dayAfter = calendar.addingDays(1, tomorrow).value_or(tomorrow + 86400);
    return {today, tomorrow, dayAfter};
}

QCollator titleCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A later key decides only when all earlier ones are equal: 9:00 to 9:30 goes before 9:00 to 10:00
// whatever the titles. Events equal in every key give false both ways, which std::stable_sort
// needs from its comparison.
bool agendaOrder(const QCollator& collator, const AgendaEvent& a, const AgendaEvent& b) {
    if (a.isAllDay != b.isAllDay) {
        return a.isAllDay;
    }
    if (a.start != b.start) {
        return a.start < b.start;
    }
    if (a.end != b.end) {
        return a.end < b.end;
    }
    return collator.compare(a.title, b.title) < 0;
}

}  // namespace

QString toString(AgendaDay day) {
    switch (day) {
    case AgendaDay::today:
        return QStringLiteral("today");
    case AgendaDay::tomorrow:
        return QStringLiteral("tomorrow");
    }
    return {};
}

std::optional<AgendaDay> agendaDayFromString(QStringView text) {
    for (const auto day : allAgendaDays) {
        if (text == toString(day)) {
            return day;
        }
    }
    return std::nullopt;
}

QString title(AgendaDay day) {
    return L10n::string(day == AgendaDay::today ? QStringLiteral("Today") : QStringLiteral("Tomorrow"));
}

AgendaBuilder::AgendaBuilder(Calendar calendar, QLocale locale)
    : calendar(std::move(calendar)), locale(std::move(locale)) {}

AgendaBuilder::Interval AgendaBuilder::fetchInterval(const QDateTime& now) const {
    const double start = calendar.startOfDay(seconds(now)).value_or(seconds(now));
    // 172800 s is two days of 86400 s, used only when the calendar cannot count the days.
    const double end = calendar.addingDays(2, start).value_or(start + 172800);
    return {dateAt(start), dateAt(end)};
}

void AgendaBuilder::sort(QList<AgendaEvent>& events) const {
    const QCollator collator = titleCollator(locale);
    // Stable, so events that differ in none of the keys keep the order in which they were passed
    // in.
    std::stable_sort(events.begin(), events.end(),
                     [&](const AgendaEvent& a, const AgendaEvent& b) { return agendaOrder(collator, a, b); });
}

QList<AgendaSection> AgendaBuilder::sections(const QList<AgendaEvent>& events, const QDateTime& now,
                                             bool includeAllDay) const {
    const Days days = daysAround(calendar, seconds(now));
    const QDateTime tomorrowStart = dateAt(days.tomorrow);
    const QDateTime dayAfterStart = dateAt(days.dayAfter);
    QList<AgendaEvent> today;
    QList<AgendaEvent> tomorrow;
    for (const AgendaEvent& event : events) {
        if (event.isAllDay && !includeAllDay) {
            continue;
        }
        // There is no lower limit on the start, so an event from yesterday that is still running
        // counts as today's. An event that ends exactly at `now` is over.
        if (event.end > now && event.start < tomorrowStart) {
            today.append(event);
        }
        // A timed event belongs to the day it starts on: 23:00 to 01:00 is listed under today
        // only. An all-day event is listed under each day it covers, so one that spans both days
        // appears twice. The strict test on its end keeps out one that ends just as tomorrow
        // begins.
        const bool inTomorrow = event.isAllDay ? event.start < dayAfterStart && event.end > tomorrowStart
                                               : event.start >= tomorrowStart && event.start < dayAfterStart;
        if (inTomorrow) {
            tomorrow.append(event);
        }
    }
    QList<AgendaSection> result;
    if (!today.isEmpty()) {
        sort(today);
        result.append({AgendaDay::today, std::move(today)});
    }
    if (!tomorrow.isEmpty()) {
        sort(tomorrow);
        result.append({AgendaDay::tomorrow, std::move(tomorrow)});
    }
    return result;
}

std::optional<AgendaEvent> AgendaBuilder::nextMeeting(const QList<AgendaEvent>& events, const QDateTime& now,
                                                      double lead) const {
    const QCollator collator = titleCollator(locale);
    const AgendaEvent* best = nullptr;
    for (const AgendaEvent& event : events) {
        // Negative for a meeting that has already started, so a running one passes with any lead
        // of 0 or more. With a lead of 300, a start 300 s away passes and one 301 s away does not.
        const double ahead = static_cast<double>(now.msecsTo(event.start)) / 1000.0;
        // The link is tested last because meetingLink() searches the event's fields again on every
        // call. Events ruled out by the cheap tests never reach it.
        if (event.isAllDay || !(event.end > now) || !(ahead <= lead) || !event.meetingLink()) {
            continue;
        }
        // Only an event strictly earlier in the order replaces the best one, so the first of equal
        // events wins, as it would after sort(). A running meeting goes before one still to come
        // because it started earlier.
        if (!best || agendaOrder(collator, event, *best)) {
            best = &event;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

QString AgendaBuilder::timeText(const AgendaEvent& event) const {
    if (event.isAllDay) {
        return L10n::string(QStringLiteral("All day"));
    }
    auto format = [&](const QDateTime& date) {
        const auto local = calendar.localTime(seconds(date));
        if (!local) {
            return QString();
        }
        // In an ICU skeleton `j` stands for the hour style the locale prefers, so the same pattern
        // serves 12-hour and 24-hour clocks.
        return IcuFormat::formatWallTime(local->date, QTime(local->hour, local->minute, local->second), locale,
                                         u"jmm");
    };
    QString text = format(event.start);
    if (event.end > event.start) {
        text += QStringLiteral(" \u2013 ") + format(event.end);
    }
    return text;
}

}  // namespace orbly
