#pragma once

#include "kit/calls/agenda_event.h"
#include "kit/timers/calendar.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

enum class AgendaDay { today, tomorrow };

inline constexpr std::array<AgendaDay, 2> allAgendaDays{AgendaDay::today, AgendaDay::tomorrow};

QString toString(AgendaDay day);
std::optional<AgendaDay> agendaDayFromString(QStringView text);
// The localised "Today" or "Tomorrow".
QString title(AgendaDay day);

// One day of the agenda, never empty.
struct AgendaSection {
    AgendaDay day = AgendaDay::today;
    QList<AgendaEvent> events;  // in the agenda order

    bool operator==(const AgendaSection&) const = default;
};

// Today's and tomorrow's events as the calendar jar shows them. Days start and times
// are shown in the calendar's zone.
struct AgendaBuilder {
    Calendar calendar;
    QLocale locale;

    AgendaBuilder(Calendar calendar, QLocale locale);

    struct Interval {
        QDateTime start;
        QDateTime end;
        bool operator==(const Interval&) const = default;
    };

    // From the start of today to the start of the day after tomorrow (calendar days, so
    // a daylight-saving day counts with its real length).
    Interval fetchInterval(const QDateTime& now) const;
    // Today (events not yet ended that start before tomorrow), then Tomorrow (tomorrow's
    // timed events and the all-day events that cover part of it); empty days left out.
    QList<AgendaSection> sections(const QList<AgendaEvent>& events, const QDateTime& now, bool includeAllDay) const;
    // The first, in the agenda order, of the timed events with a join link that have not
    // ended and start within `lead` seconds (or are running).
    std::optional<AgendaEvent> nextMeeting(const QList<AgendaEvent>& events, const QDateTime& now, double lead) const;
    // "All day", else the start time, then " – " and the end time when the event has length.
    QString timeText(const AgendaEvent& event) const;
    // The agenda order: all-day first, then by start, end and title (case-insensitive,
    // in the builder's locale).
    void sort(QList<AgendaEvent>& events) const;
};

}  // namespace orbly
