/*
 * Turns a platform calendar item into an agenda event, or into nothing if it is cancelled,
 * declined by the current user or without a valid start and end. An unreadable calendar colour
 * only leaves the colour unset.
 */
#include "app/calls/calendar_item_conversion.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/json.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <algorithm>
#include <cctype>

namespace orbly {

QString agendaEventID(const QString& identifier, const QDateTime& start) {
    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 s before the shift to the
    // reference date.
    const double seconds = secondsSinceReferenceDate(static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0);
    JsonWriteOptions options;
    options.keepDoubleFraction = true;
    const auto written = writeJson(nlohmann::json(seconds), options);
    return identifier + QLatin1Char('|') + QString::fromStdString(written.value_or(std::string()));
}

std::optional<EventColor> eventColor(const QString& text) {
    if (text.size() != 7 || text.front() != QLatin1Char('#')) {
        return std::nullopt;
    }
    const QStringView digits = QStringView(text).mid(1);
    // The range test must come first, as isxdigit is undefined for values beyond unsigned char.
    const auto isHexDigit = [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); };
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) {
        return std::nullopt;
    }
    // For "#FF8000" the pairs FF, 80 and 00 give 1.0, about 0.502 and 0.0.
    auto channel = [&](int index) { return digits.mid(index * 2, 2).toInt(nullptr, 16) / 255.0; };
    return EventColor{channel(0), channel(1), channel(2)};
}

std::optional<AgendaEvent> agendaEvent(const platform::CalendarItem& item) {
    if (item.isCancelled) {
        return std::nullopt;
    }
    const auto self = std::find_if(item.attendees.begin(), item.attendees.end(),
                                   [](const platform::CalendarAttendee& attendee) { return attendee.isCurrentUser; });
    // Only the first attendee marked as the current user counts; without one the item is kept.
    if (self != item.attendees.end() && self->declined) {
        return std::nullopt;
    }
    if (!item.start || !item.end || !item.start->isValid() || !item.end->isValid()) {
        return std::nullopt;
    }
    QString title = text::trimmed(item.title.value_or(QString()));
    // Tested after trimming, so a title of spaces also becomes "Untitled".
    if (title.isEmpty()) {
        title = L10n::string(QStringLiteral("Untitled"));
    }
    std::optional<EventColor> color;
    QString calendarTitle;
    if (item.calendar) {
        calendarTitle = item.calendar->title;
        if (item.calendar->color) {
            color = eventColor(*item.calendar->color);
        }
    }
    return AgendaEvent(agendaEventID(item.identifier, *item.start), title, *item.start, *item.end, item.isAllDay,
                       color, calendarTitle, item.location, item.notes, item.url);
}

}  // namespace orbly
