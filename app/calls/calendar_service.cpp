/*
 * Keeps the agenda's event list and the access state current. A refresh computes the interval on
 * the main thread, passes the store read and the item conversion to the fetch runner, and gets the
 * result back on the main thread in apply(), which swaps the list in. The periodic and midnight
 * timers are chains of single callbacks that re-arm themselves. Nothing cancels a scheduled
 * callback: raising the matching counter makes it return without effect when it fires.
 */
#include "app/calls/calendar_service.h"

#include "app/calls/calendar_fetch_queue.h"
#include "app/calls/calendar_item_conversion.h"
#include "kit/calls/agenda_builder.h"
#include "platform/calendar/calendar_store.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"

#include <QPointer>

namespace orbly {

QString toString(CalendarAccess access) {
    switch (access) {
    case CalendarAccess::notDetermined:
        return QStringLiteral("notDetermined");
    case CalendarAccess::granted:
        return QStringLiteral("granted");
    case CalendarAccess::denied:
        return QStringLiteral("denied");
    case CalendarAccess::writeOnly:
        return QStringLiteral("writeOnly");
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // still warn about an enumerator left out.
    return QStringLiteral("denied");
}

AppCalendarService::AppCalendarService(Environment environment, QObject* parent)
    : environment_(std::move(environment)) {
    setParent(parent);
    if (!environment_.clock) {
        environment_.clock = SystemClock::shared();
    }
    if (!environment_.scheduler) {
        environment_.scheduler = mainThreadTimerScheduler();
    }
    if (!environment_.fetch) {
        // Only the process-wide queue is marked for draining in the destructor; a runner passed in
        // by the caller is not waited for.
        environment_.fetch = [](SerialQueue::Task task) { calendarFetchQueue().async(std::move(task)); };
        drainsFetchQueue_ = true;
    }
    // Set directly, without a signal, as nothing can be connected yet. No fetch starts here
    // either: the event list stays empty until the first refresh.
    access_ = readAccess();
    // A change of the store may be the store itself going or coming back (its server
    // stopped or started again): the access follows it.
    connect(environment_.store.get(), &platform::CalendarStore::changed, this, [this] {
        // The access comes first because refresh() branches on it: denied clears the list, granted
        // starts a fetch.
        setAccess(readAccess());
        refresh();
    });
    if (environment_.clockChanges) {
        connect(environment_.clockChanges, &platform::ClockChanges::clockDidChange, this, [this] {
            refresh();
            armMidnight();
        });
    }
    if (environment_.systemEvents) {
        connect(environment_.systemEvents, &platform::SystemEvents::didWake, this, &AppCalendarService::armMidnight);
    }
    armMidnight();
}

AppCalendarService::~AppCalendarService() {
    // A task still on the process-wide queue holds the store: it ends here, while the app
    // is whole, rather than in the process's exit, after the store's module has torn down
    // its own state (quitting during a fetch crashed the app).
    if (drainsFetchQueue_) {
        calendarFetchQueue().waitUntilIdle();
    }
}

QDateTime AppCalendarService::now() const {
    // The clock counts in seconds and Qt in whole milliseconds, so 12.3456 becomes 12345. The
    // calendar's time zone makes the result read as the same local day the agenda uses.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(environment_.clock->now() * 1000.0),
                                          calendar().timeZone());
}

Calendar AppCalendarService::calendar() const {
    return environment_.calendar ? environment_.calendar() : Calendar::current();
}

CalendarAccess AppCalendarService::readAccess() const {
    return environment_.store->isAvailable() ? CalendarAccess::granted : CalendarAccess::denied;
}

void AppCalendarService::setAccess(CalendarAccess access) {
    if (access_ == access) {
        return;
    }
    access_ = access;
    Q_EMIT accessChanged();
}

void AppCalendarService::setReminders(std::unique_ptr<ReminderService> reminders) {
    // The assignment destroys the previous service before the signal goes out, so listeners must
    // fetch the pointer again through reminders().
    reminders_ = std::move(reminders);
    Q_EMIT remindersChanged();
}

void AppCalendarService::refresh() {
    // Placed before the access test, so reminders refresh even while the calendar is denied.
    if (reminders_) {
        reminders_->refresh();
    }
    // Raised before the access test, so a fetch under way when access was lost stays void even if
    // access returns before it lands.
    const std::uint64_t generation = ++fetchGeneration_;
    if (access_ != CalendarAccess::granted) {
        if (!events_.isEmpty()) {
            events_.clear();
            Q_EMIT eventsChanged();
        }
        return;
    }
    const AgendaBuilder builder(calendar(), environment_.locale);
    const AgendaBuilder::Interval interval = builder.fetchInterval(now());
    // Taken here, on the main thread: the result is dropped when the service is gone.
    QPointer<QObject> context(this);
    // The task shares ownership of the store but holds the service as a bare pointer, which is
    // used only inside the posted callback, with `context` as its guard.
    environment_.fetch([store = environment_.store, interval, context, service = this, generation] {
        std::optional<QList<AgendaEvent>> events;
        // No value means the store gave no answer, while an empty list means it answered with no
        // events; apply() treats the two differently.
        if (auto items = store->items(interval.start, interval.end)) {
            events.emplace();
            for (const platform::CalendarItem& item : *items) {
                if (auto event = agendaEvent(item)) {
                    events->append(std::move(*event));
                }
            }
        }
        postToMainThread(context, [service, generation, events = std::move(events)]() mutable {
            service->apply(generation, std::move(events));
        });
    });
}

void AppCalendarService::apply(std::uint64_t generation, std::optional<QList<AgendaEvent>> events) {
    // If refresh 5 starts while fetch 4 is running, the result of 4 finds the counter at 5 and is
    // dropped.
    if (generation != fetchGeneration_ || access_ != CalendarAccess::granted) {
        return;
    }
    if (!events) {
        // The store stopped answering: that is the access lost.
        setAccess(readAccess());
        // The list is cleared even if the access still reads as granted; lastRefresh_ keeps the
        // time of the last fetch that succeeded.
        if (!events_.isEmpty()) {
            events_.clear();
            Q_EMIT eventsChanged();
        }
        return;
    }
    events_ = std::move(*events);
    lastRefresh_ = now();
    Q_EMIT lastRefreshChanged();
    Q_EMIT eventsChanged();
}

void AppCalendarService::requestAccess() {
    QPointer<QObject> context(this);
    environment_.fetch([store = environment_.store, context, service = this] {
        store->reconnect();
        postToMainThread(context, [service] {
            service->setAccess(service->readAccess());
            service->refresh();
        });
    });
}

void AppCalendarService::setAutoRefresh(bool wanted) {
    // Raised for on and off alike, so switching on twice leaves one live chain of ticks, not two.
    ++timerGeneration_;
    autoRefresh_ = false;
    if (!wanted) {
        return;
    }
    autoRefresh_ = true;
    setAccess(readAccess());
    refresh();
    armRefreshTimer(timerGeneration_);
}

void AppCalendarService::armRefreshTimer(std::uint64_t generation) {
    QPointer<AppCalendarService> self(this);
    environment_.scheduler(refreshInterval, [self, generation] {
        if (!self || generation != self->timerGeneration_) {
            return;
        }
        self->refresh();
        // The next tick carries the same generation, so a single raise of the counter ends the
        // whole chain.
        self->armRefreshTimer(generation);
    });
}

void AppCalendarService::armMidnight() {
    // Raised before the calendar is asked, so the earlier midnight timer is void even when no new
    // one can be armed.
    const std::uint64_t generation = ++midnightGeneration_;
    const Calendar days = calendar();
    const double now = secondsSinceReferenceDate(environment_.clock->now());
    const std::optional<double> today = days.startOfDay(now);
    const std::optional<double> later = today ? days.addingDays(1, *today) : std::nullopt;
    // Going through the calendar, not adding 86400 seconds, keeps days of 23 or 25 hours right. At
    // 22:00 on an ordinary day the delay is 7200 seconds.
    const std::optional<double> midnight = later ? days.startOfDay(*later) : std::nullopt;
    if (!midnight) {
        return;
    }
    QPointer<AppCalendarService> self(this);
    environment_.scheduler(*midnight - now, [self, generation, target = *midnight] {
        if (!self || generation != self->midnightGeneration_) {
            return;
        }
        // A timer that fires a moment early only aims again.
        if (secondsSinceReferenceDate(self->environment_.clock->now()) >= target) {
            self->refresh();
        }
        // After an early firing this aims at the same midnight again, and after a timely one at
        // the next.
        self->armMidnight();
    });
}

}  // namespace orbly
