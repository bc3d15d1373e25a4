#pragma once

#include "kit/calls/agenda_event.h"
#include "platform/calendar/calendar_store.h"

#include <QString>

#include <optional>

namespace orbly {

// One occurrence read from the calendar store as the app lists it, or nothing for a
// cancelled event, a declined invitation and an event without both dates. Safe on any thread.
std::optional<AgendaEvent> agendaEvent(const platform::CalendarItem& item);

// The id of one occurrence: the event's identifier, "|" and its start as seconds since
// 2001 in the shortest text that reads back the same, always with a fraction ("762998400.0").
QString agendaEventID(const QString& identifier, const QDateTime& start);

// "#rrggbb" as sRGB components; nothing for any other text.
std::optional<EventColor> eventColor(const QString& text);

}  // namespace orbly
