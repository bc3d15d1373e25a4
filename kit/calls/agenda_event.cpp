/*
 * Builds calendar events whose end is never before their start, and answers whether an event is
 * running or has a join link.
 */
#include "kit/calls/agenda_event.h"

#include <utility>

namespace orbly {

AgendaEvent::AgendaEvent(QString id, QString title, QDateTime start, QDateTime end, bool isAllDay,
                         std::optional<EventColor> color, QString calendarTitle, std::optional<QString> location,
                         std::optional<QString> notes, std::optional<QUrl> url)
    : id(std::move(id)),
      title(std::move(title)),
      start(std::move(start)),
      end(std::move(end)),
      isAllDay(isAllDay),
      color(color),
      calendarTitle(std::move(calendarTitle)),
      location(std::move(location)),
      notes(std::move(notes)),
      url(std::move(url)) {
    // `this->` matters: the parameters hide the members and have already been moved from.
    if (this->end < this->start) {
        this->end = this->start;
    }
}

std::optional<MeetingLink> AgendaEvent::meetingLink() const {
    return MeetingLinkDetector::link(url, location, notes);
}

// An event without length is never ongoing, since no date can be both at or after its start and
// before an equal end.
bool AgendaEvent::isOngoing(const QDateTime& date) const {
    return start <= date && date < end;
}

}  // namespace orbly
