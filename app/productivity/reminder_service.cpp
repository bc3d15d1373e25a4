/*
 * Keeps the reminder lists, access state and status message in step with the platform's task
 * store. Fetches, adds and completions go through one runner, by default a serial queue, and their
 * results are posted back to the main thread, where the members change and the signals go out. A
 * refresh leads through apply to setLists; a successful add refreshes, while a completion edits
 * the lists first and refreshes when the store reports an error. Two counters let a late fetch
 * result or status timer notice that a newer one has replaced it.
 */
#include "app/productivity/reminder_service.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/reminders/reminder_agenda.h"
#include "platform/calendar/task_store.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// Shifts from the 2001 epoch to the 1970 one and rounds to whole milliseconds: 0.0 becomes
// 978307200000 ms, midnight UTC on 1 January 2001.
QDateTime dateTimeOf(double secondsSince2001) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(secondsSince1970(secondsSince2001) * 1000.0), Qt::UTC);
}

// The way back from dateTimeOf. The milliseconds count from the epoch whatever the time's zone, so
// a local and a UTC value for one instant give the same result.
double secondsOf(const QDateTime& time) {
    return secondsSinceReferenceDate(static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0);
}

// "#rrggbb" as the store keeps a list's colour; anything else is no colour.
std::optional<EventColor> colorOf(const std::optional<QString>& text) {
    if (!text || text->size() != 7 || !text->startsWith(QLatin1Char('#'))) {
        return std::nullopt;
    }
    bool ok = false;
    const uint rgb = QStringView(*text).mid(1).toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    // Each byte is scaled to 0 to 1: "#ff8000" gives red 255/255 = 1.0, green 128/255, about
    // 0.502, and blue 0.0.
    return EventColor{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

}  // namespace

// Shared by all services without a runner of their own, so a destructor waiting for it also waits
// for tasks that another service queued.
SerialQueue& reminderStoreQueue() {
    static SerialQueue queue("app.corvana.orbly.reminders");
    return queue;
}

AppReminderService::AppReminderService(Environment environment, QObject* parent)
    : environment_(std::move(environment)) {
    setParent(parent);
    if (!environment_.clock) {
        environment_.clock = SystemClock::shared();
    }
    if (!environment_.scheduler) {
        environment_.scheduler = mainThreadTimerScheduler();
    }
    // The flag records that the shared queue is in use. A runner supplied by the caller is not
    // waited for in the destructor, so tasks left on it are the caller's concern.
    if (!environment_.run) {
        environment_.run = [](SerialQueue::Task task) { reminderStoreQueue().async(std::move(task)); };
        drainsStoreQueue_ = true;
    }
    if (!environment_.beep) {
        environment_.beep = [] {};
    }
    // Set directly rather than through setAccess: nobody can be connected to the signal during
    // construction.
    access_ = readAccess();
    // No fetch now: the calendar service's first refresh brings the first one.
    connect(environment_.store.get(), &platform::TaskStore::changed, this, &AppReminderService::refresh);
}

AppReminderService::~AppReminderService() {
    // A task still on the process-wide queue holds the store: it ends here, while the app
    // is whole, rather than in the process's exit, after the store's module has torn down
    // its own state (quitting during a fetch crashed the app).
    if (drainsStoreQueue_) {
        reminderStoreQueue().waitUntilIdle();
    }
}

Calendar AppReminderService::calendar() const {
    return environment_.calendar ? environment_.calendar() : Calendar::current();
}

double AppReminderService::now() const { return secondsSinceReferenceDate(environment_.clock->now()); }

ReminderAccess AppReminderService::readAccess() const {
    return environment_.store->isAvailable() ? ReminderAccess::granted : ReminderAccess::denied;
}

void AppReminderService::setAccess(ReminderAccess access) {
    if (access_ == access) {
        return;
    }
    access_ = access;
    Q_EMIT accessChanged();
}

std::optional<ReminderItem> AppReminderService::reminderItem(const platform::TaskItem& task,
                                                             const Calendar& calendar) {
    if (task.isCompleted) {
        return std::nullopt;
    }
    ReminderItem item;
    item.id = task.identifier;
    item.title = task.title ? text::trimmed(*task.title) : QString();
    if (item.title.isEmpty()) {
        item.title = L10n::string("Untitled");
    }
    // A date-only task is placed at 09:00 of its day. An invalid date and time leaves due empty,
    // which later keeps the item out of the upcoming list.
    if (task.due) {
        if (task.dueIsDate) {
            item.due = calendar.date(task.due->date(), 9, 0);
        } else if (task.due->isValid()) {
            item.due = secondsOf(*task.due);
        }
    }
    item.color = colorOf(task.color);
    return item;
}

void AppReminderService::refresh() {
    // Counted up before the access check, so a refresh that finds the store unavailable also
    // outdates a fetch still under way.
    const std::uint64_t generation = ++fetchGeneration_;
    setAccess(readAccess());
    if (access_ != ReminderAccess::granted) {
        setLists({}, {});
        return;
    }
    const Calendar days = calendar();
    const double current = now();
    // The midnight that ends tomorrow; now when the calendar cannot tell.
    std::optional<double> end;
    // Two days from today's midnight: on a Monday at 15:00 this is Wednesday 00:00, so tasks due
    // on Tuesday are still within the limit.
    if (const auto today = days.startOfDay(current)) {
        end = days.addingDays(2, *today);
    }
    const QDateTime until = dateTimeOf(end.value_or(current));
    // The store task works on captured copies and does not touch the service. The raw service
    // pointer is used in the posted step, which carries this QPointer as its context because the
    // service may be gone by then.
    QPointer<QObject> context(this);
    environment_.run([store = environment_.store, until, days, context, service = this, generation] {
        // Stays empty when the store fails, which differs from a vector without items: apply
        // treats the first as a lost store and the second as nothing to do.
        std::optional<std::vector<ReminderItem>> items;
        if (auto tasks = store->incompleteTasks(until)) {
            items.emplace();
            for (const platform::TaskItem& task : *tasks) {
                if (auto item = reminderItem(task, days)) {
                    items->push_back(std::move(*item));
                }
            }
        }
        postToMainThread(context, [service, generation, items = std::move(items)]() mutable {
            service->apply(generation, std::move(items));
        });
    });
}

void AppReminderService::apply(std::uint64_t generation, std::optional<std::vector<ReminderItem>> items) {
    // If refresh 4 starts while 3 is still fetching, the result of 3 no longer matches the counter
    // and is dropped, so old data cannot overwrite newer data.
    if (generation != fetchGeneration_ || access_ != ReminderAccess::granted) {
        return;
    }
    if (!items) {
        // The store stopped answering: that is the access lost.
        setAccess(readAccess());
        // The lists are emptied even if the store still calls itself available, so a failed fetch
        // does not leave old reminders on show.
        setLists({}, {});
        return;
    }
    std::vector<ReminderItem> upcoming;
    // Items without a due time are dropped here, which is what allows the sort below to
    // dereference due. The sort is stable, so reminders due at the same moment keep the store's
    // order.
    std::copy_if(items->begin(), items->end(), std::back_inserter(upcoming),
                 [](const ReminderItem& item) { return item.due.has_value(); });
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const ReminderItem& a, const ReminderItem& b) { return *a.due < *b.due; });
    // The split takes all items, including those without a due time, and uses the time of arrival
    // rather than the time the fetch began.
    setLists(ReminderAgenda::split(*items, now(), calendar()), std::move(upcoming));
}

// The first signal goes out before the second list is replaced, so a listener to dueTodayChanged
// that reads upcoming() still gets the old one.
void AppReminderService::setLists(std::vector<ReminderItem> dueToday, std::vector<ReminderItem> upcoming) {
    // Only real changes wake the views and the due-soon feed.
    if (dueToday != dueToday_) {
        dueToday_ = std::move(dueToday);
        Q_EMIT dueTodayChanged();
    }
    if (upcoming != upcoming_) {
        upcoming_ = std::move(upcoming);
        Q_EMIT upcomingChanged();
    }
}

void AppReminderService::add(const ParsedReminder& reminder) {
    // Asks the store again instead of relying on access_, which may date from an earlier refresh.
    // A refusal still emits addFinished, so a field waiting for the outcome is released.
    if (readAccess() != ReminderAccess::granted) {
        setAccess(ReminderAccess::denied);
        environment_.beep();
        Q_EMIT addFinished(reminder.title, false);
        return;
    }
    setAccess(ReminderAccess::granted);
    platform::NewTask task{reminder.title, std::nullopt, std::nullopt};
    if (reminder.due) {
        // Due then, with one alarm at that moment.
        task.due = dateTimeOf(*reminder.due);
        task.alarm = task.due;
    }
    QPointer<QObject> context(this);
    environment_.run([store = environment_.store, task, context, service = this] {
        const auto added = store->add(task);
        postToMainThread(context, [service, added, title = task.title] {
            if (added) {
                service->setStatus(L10n::string("Added to Reminders"));
                service->refresh();
            } else if (added.error() == platform::TaskStoreError::noDefaultList) {
                service->setStatus(L10n::string("No default Reminders list"));
            } else if (added.error() == platform::TaskStoreError::readOnly) {
                service->setStatus(L10n::string("The default Reminders list is read-only"));
            } else if (added.error() == platform::TaskStoreError::unavailable) {
                // The server went away since the access was read.
                service->setStatus(L10n::string("Couldn't add the reminder"));
                service->refresh();
            } else {
                service->setStatus(L10n::string("Couldn't add the reminder"));
            }
            // Comes last and for each outcome, after the status is set. The title is the one sent
            // with the request, which is how QuickReminderFieldModel recognises its own add.
            Q_EMIT service->addFinished(title, added.has_value());
        });
    });
}

void AppReminderService::complete(const ReminderItem& item) {
    if (access_ != ReminderAccess::granted) {
        return;
    }
    // The item is read by reference until its id is copied below, so it must not be an element of
    // the two lists being erased from. dueToday() and upcoming() return copies, whose elements
    // meet this.
    const auto sameID = [&item](const ReminderItem& other) { return other.id == item.id; };
    // Only a reminder the lists hold: the store is asked off the main thread.
    if (std::none_of(dueToday_.begin(), dueToday_.end(), sameID) &&
        std::none_of(upcoming_.begin(), upcoming_.end(), sameID)) {
        return;
    }
    // Removed before the store has answered, so the row leaves at once; if the store then fails,
    // the refresh brings the reminder back.
    if (std::erase_if(dueToday_, sameID) > 0) {
        Q_EMIT dueTodayChanged();
    }
    if (std::erase_if(upcoming_, sameID) > 0) {
        Q_EMIT upcomingChanged();
    }
    const QDateTime at = dateTimeOf(now());
    QPointer<QObject> context(this);
    environment_.run([store = environment_.store, id = item.id, at, context, service = this] {
        const auto completed = store->complete(id, at);
        postToMainThread(context, [service, completed] {
            if (completed) {
                return;
            }
            // Gone meanwhile: the refresh shows the store as it is, without a message.
            if (completed.error() != platform::TaskStoreError::notFound) {
                service->setStatus(L10n::string("Couldn't complete the reminder"));
            }
            service->refresh();
        });
    });
}

void AppReminderService::setStatus(const QString& text) {
    // Each message gets its own number. With one message at 0 s and another at 1 s, the first
    // timer fires at 2.5 s, finds a newer number and does nothing; the second clears the status at
    // 3.5 s.
    const std::uint64_t generation = ++statusGeneration_;
    status_ = text;
    Q_EMIT statusChanged();
    QPointer<AppReminderService> self(this);
    environment_.scheduler(statusSeconds, [self, generation] {
        if (self && self->statusGeneration_ == generation) {
            self->status_.reset();
            Q_EMIT self->statusChanged();
        }
    });
}

}  // namespace orbly
