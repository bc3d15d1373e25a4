/*
 * Turns the service's events, the settings and the current time into plain maps that the view can
 * bind to. rebuild() alone writes the card, the rows and the empty flag, and every trigger for new
 * content ends there: events, access, reminders, the all-day setting and the redraw timer. The
 * prompt texts and opacities are instead read live by their getters. One signal, changed(),
 * announces both kinds. The card and rows may be filled while a prompt shows, as their getters
 * hide them then.
 */
#include "app/calls/calendar_view_model.h"

#include "app/calls/calendar_service.h"
#include "app/shell/notch_look.h"
#include "kit/calls/agenda_builder.h"
#include "kit/calls/meeting_progress.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QDesktopServices>

#include <algorithm>

namespace orbly {

namespace {

bool increaseContrast() { return NotchLook::shared().increaseContrast(); }

QVariantMap header(const QString& text, double topPadding) {
    return {{QStringLiteral("kind"), QStringLiteral("header")},
            {QStringLiteral("text"), text},
            {QStringLiteral("topPadding"), topPadding}};
}

// The join fields of a card or row: none without a link.
void addJoin(QVariantMap& map, const AgendaEvent& event) {
    const std::optional<MeetingLink> link = event.meetingLink();
    // All four keys are set in either case, so a view never meets a missing one; without a link
    // they hold false, empty texts and an empty URL.
    map.insert(QStringLiteral("hasJoin"), link.has_value());
    map.insert(QStringLiteral("joinText"), link ? CalendarViewModel::joinText(event) : QString());
    map.insert(QStringLiteral("joinURL"), link ? link->url : QUrl());
    map.insert(QStringLiteral("joinHelp"), link ? link->url.toString() : QString());
}

}  // namespace

CalendarViewModel::CalendarViewModel(AppCalendarService& service, SettingsStore& settings, QObject* parent)
    : QObject(parent), service_(service), settings_(settings) {
    // The time comes from the service, so the texts here and the service's fetch interval follow
    // the same clock and time zone.
    now_ = [this] { return service_.now(); };
    openURL_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    timer_.setInterval(redrawMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &CalendarViewModel::rebuild);
    connect(&service_, &CalendarService::eventsChanged, this, &CalendarViewModel::rebuild);
    connect(&service_, &AppCalendarService::accessChanged, this, [this] {
        // The timer's condition includes the access, so it is settled again before the content is
        // rebuilt.
        updateTimer();
        rebuild();
    });
    // Runs at construction and after each change of the reminder service. UniqueConnection keeps a
    // repeated run with the same object from connecting twice, and the connection to a destroyed
    // service ends with it.
    auto followReminders = [this] {
        if (ReminderService* reminders = service_.reminders()) {
            connect(reminders, &ReminderService::dueTodayChanged, this, &CalendarViewModel::rebuild,
                    Qt::UniqueConnection);
        }
        rebuild();
    };
    connect(&service_, &AppCalendarService::remindersChanged, this, followReminders);
    connect(&settings_, &SettingsStore::changed, this, [this](const QStringList& keys) {
        // The signal names the changed keys; settings that don't affect the agenda cause no
        // rebuild.
        if (keys.contains(QString(OrblyDefaults::calendarIncludeAllDay))) {
            rebuild();
        }
    });
    // The opacities are computed on each read, so the views only have to read them again and
    // nothing is rebuilt.
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &CalendarViewModel::changed);
    // Also makes the first rebuild, so the card and rows are filled before any view asks.
    followReminders();
}

void CalendarViewModel::setNow(Now now) {
    now_ = std::move(now);
    rebuild();
}

QString CalendarViewModel::access() const { return toString(service_.access()); }

bool CalendarViewModel::showsPrompt() const { return service_.access() != CalendarAccess::granted; }

QString CalendarViewModel::promptSymbol() const {
    switch (service_.access()) {
    case CalendarAccess::notDetermined:
        return QStringLiteral("calendar.badge.plus");
    case CalendarAccess::granted:
        return {};
    case CalendarAccess::denied:
    case CalendarAccess::writeOnly:
        // Both states share the warning symbol below, which also serves a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("calendar.badge.exclamationmark");
}

QString CalendarViewModel::promptText() const {
    switch (service_.access()) {
    case CalendarAccess::notDetermined:
        return L10n::string("See today's and tomorrow's events and join calls from the notch.");
    case CalendarAccess::granted:
        return {};
    case CalendarAccess::denied:
    case CalendarAccess::writeOnly:
        break;
    }
    // Nothing here grants access: the desktop's calendar service is simply not running.
    return L10n::string("Calendars need Evolution Data Server, which isn't running.");
}

QString CalendarViewModel::promptButton() const {
    if (service_.access() == CalendarAccess::notDetermined) {
        return L10n::string("Allow Calendar Access…");
    }
    return {};
}

// Needs only a reminder service, while the reminder section also needs something due today.
bool CalendarViewModel::showsQuickAdd() const { return service_.reminders() != nullptr; }

QString CalendarViewModel::emptyText() { return L10n::string("Nothing else on your calendar today or tomorrow."); }

bool CalendarViewModel::hasReminders() const {
    return service_.reminders() && !service_.reminders()->dueToday().empty();
}

QString CalendarViewModel::remindersTitle() { return L10n::string("Reminders"); }

double CalendarViewModel::secondaryOpacity() const { return increaseContrast() ? 0.8 : 0.56; }
double CalendarViewModel::tertiaryOpacity() const { return increaseContrast() ? 0.6 : 0.32; }
double CalendarViewModel::dividerOpacity() const { return increaseContrast() ? 0.3 : 0.09; }

QColor CalendarViewModel::dotColor(const std::optional<EventColor>& color) {
    if (!color) {
        // An event without a valid colour gets a fixed neutral grey, so each dot has a colour.
        return QColor(142, 142, 147);
    }
    return QColor::fromRgbF(static_cast<float>(color->red), static_cast<float>(color->green),
                            static_cast<float>(color->blue));
}

QString CalendarViewModel::joinText(const AgendaEvent& event) {
    const std::optional<MeetingLink> link = event.meetingLink();
    return link ? L10n::format(QStringLiteral("Join %@"), {displayName(link->provider)}) : QString();
}

void CalendarViewModel::requestAccess() { service_.requestAccess(); }

void CalendarViewModel::join(const QUrl& url) {
    // Cards and rows without a link carry an empty URL, which must not reach the desktop's opener.
    if (url.isValid() && !url.isEmpty()) {
        openURL_(url);
    }
}

void CalendarViewModel::viewShown() {
    // A count, not a flag: with two views open, hiding one must leave the redraw running for the
    // other.
    ++viewers_;
    updateTimer();
    // While no view was shown the timer stood still, so "Now" and the remaining times may be out
    // of date.
    rebuild();
}

void CalendarViewModel::viewHidden() {
    // Held at zero: after an unmatched hide, a count of -1 would rise only to 0 at the next show,
    // and the timer would stay off.
    viewers_ = std::max(0, viewers_ - 1);
    updateTimer();
}

void CalendarViewModel::updateTimer() {
    if (viewers_ > 0 && service_.access() == CalendarAccess::granted) {
        // Starting a running QTimer restarts its interval, so repeated calls would keep pushing
        // the next redraw back.
        if (!timer_.isActive()) {
            timer_.start();
        }
    } else {
        timer_.stop();
    }
}

void CalendarViewModel::rebuild() {
    // Read once, so the sections, the card and the ongoing marks all describe the same moment.
    const QDateTime now = now_();
    const AgendaBuilder builder(service_.calendar(), service_.locale());
    const QList<AgendaEvent> events = service_.events();
    const bool includeAllDay = settings_.boolValue(QString(OrblyDefaults::calendarIncludeAllDay));
    const QList<AgendaSection> sections = builder.sections(events, now, includeAllDay);
    sectionsEmpty_ = sections.isEmpty();

    // The card: a linked meeting within 15 minutes (or running), else today's first timed event.
    std::optional<AgendaEvent> cardEvent = builder.nextMeeting(events, now, cardLead);
    // The front section can be tomorrow's when nothing is left today, and then there is no card.
    // For example, at 10:00 a linked meeting at 10:10 is 600 seconds off, inside the 900 of
    // cardLead, and takes the card even from an unlinked event at 10:05. Were it at 10:20, 1200
    // seconds off, the 10:05 event would get the card.
    if (!cardEvent && !sections.isEmpty() && sections.front().day == AgendaDay::today) {
        const QList<AgendaEvent>& today = sections.front().events;
        const auto timed = std::find_if(today.begin(), today.end(), [](const AgendaEvent& e) { return !e.isAllDay; });
        if (timed != today.end()) {
            cardEvent = *timed;
        }
    }
    // An empty map is how hasCard() knows there is no card, so the old one must go even when no
    // event follows.
    card_.clear();
    if (cardEvent) {
        const AgendaEvent& event = *cardEvent;
        const bool linked = event.meetingLink().has_value();
        // The location goes on the card only without a meeting link, so a card offers a place or a
        // Join button, not both.
        const QString location = event.location.value_or(QString());
        card_ = {
            {QStringLiteral("id"), event.id},
            {QStringLiteral("label"), event.isOngoing(now) ? L10n::string("Now") : L10n::string("Next")},
            {QStringLiteral("status"), MeetingProgress::statusText(event, now).value_or(QString())},
            {QStringLiteral("title"), event.title},
            {QStringLiteral("timeText"), builder.timeText(event)},
            {QStringLiteral("location"), !location.isEmpty() && !linked ? location : QString()},
            {QStringLiteral("dotColor"), dotColor(event.color)},
        };
        addJoin(card_, event);
    }

    // One flat list in display order; each map's "kind" tells the view which sort of row to draw.
    rows_.clear();
    const bool reminders = hasReminders();
    if (reminders) {
        rows_.append(header(remindersTitle(), 0));
        // The place of the reminder rows.
        rows_.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("reminders")}});
    }
    bool first = true;
    for (const AgendaSection& section : sections) {
        // Only the topmost header goes without padding. With reminders the paddings are 0 for
        // Reminders, then 4 for today and 4 for tomorrow; without them, 0 for today and 4 for
        // tomorrow.
        rows_.append(header(title(section.day), first && !reminders ? 0 : 4));
        first = false;
        for (const AgendaEvent& event : section.events) {
            const bool ongoing = event.isOngoing(now);
            QVariantMap row{
                {QStringLiteral("kind"), QStringLiteral("event")},
                {QStringLiteral("id"), event.id},
                {QStringLiteral("timeText"), builder.timeText(event)},
                {QStringLiteral("ongoing"), ongoing},
                {QStringLiteral("title"), event.title},
                {QStringLiteral("help"), event.calendarTitle.isEmpty()
                                             ? event.title
                                             : event.title + QStringLiteral(" \u00b7 ") + event.calendarTitle},
                {QStringLiteral("dotColor"), dotColor(event.color)},
            };
            addJoin(row, event);
            rows_.append(row);
        }
    }
    Q_EMIT changed();
}

}  // namespace orbly
