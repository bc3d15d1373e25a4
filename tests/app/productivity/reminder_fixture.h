/*
 * Lets tests run the reminder service with no real time, threads or task store. The service gets
 * its timers and its store queue as functions that merely record tasks; a test then moves the
 * clock or runs queued tasks itself, and so decides when and in what order things finish. The
 * timers and the fixture share one manual clock, so wall time and timer time move together.
 */
#pragma once

#include "app/productivity/reminder_service.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "platform/calendar/task_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orbly::testing {

inline const QTimeZone kReminderZone("Europe/Berlin");

inline QDateTime berlinTime(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), kReminderZone);
}

// Seconds since 2001 of a wall time in Berlin.
inline double berlinSeconds(int year, int month, int day, int hour, int minute = 0) {
    return secondsSinceReferenceDate(static_cast<double>(berlinTime(year, month, day, hour, minute).toSecsSinceEpoch()));
}

// Timers over a manual clock: tasks run only when the test moves time, in due order.
class ManualReminderTimers {
public:
    explicit ManualReminderTimers(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

    MainThreadScheduler scheduler() {
        // The function keeps a pointer to this object, which must therefore outlive whoever
        // schedules with it.
        return [this](double seconds, std::function<void()> task) {
            // A negative delay counts as zero, and the running number keeps tasks with equal due
            // times in the order they were scheduled.
            entries_.push_back({clock_->uptime() + std::max(0.0, seconds), next_++, std::move(task)});
        };
    }

    // Tasks scheduled by a running task join in if they fall due in time. From uptime 100,
    // advance(3) runs a task due at 102, and if that one schedules another for 1 second later, it
    // runs at 103 in the same call.
    void advance(double seconds) {
        const double until = clock_->uptime() + seconds;
        for (;;) {
            auto due = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
            if (due == entries_.end() || due->due > until) {
                break;
            }
            // Taken out before it runs, because the task may schedule another and so reallocate
            // the vector.
            Entry entry = std::move(*due);
            entries_.erase(due);
            // The clock stands at the task's own due time while it runs, not at the end of the
            // whole step.
            clock_->advance(entry.due - clock_->uptime());
            entry.task();
        }
        clock_->advance(until - clock_->uptime());
    }

private:
    struct Entry {
        double due;
        std::uint64_t order;
        std::function<void()> task;
    };
    std::shared_ptr<ManualClock> clock_;
    std::vector<Entry> entries_;
    std::uint64_t next_ = 0;
};

// The store queue by hand: tasks wait until the test runs them, in any order.
class ManualStoreQueue {
public:
    AppReminderService::StoreRunner runner() {
        return [this](SerialQueue::Task task) { tasks_.push_back(std::move(task)); };
    }
    std::size_t pending() const { return tasks_.size(); }
    // Later tasks move down one place, so after run(0) the former index 1 is 0. An index out of
    // range throws.
    void run(std::size_t index) {
        SerialQueue::Task task = std::move(tasks_.at(index));
        tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(index));
        task();
        settle();
    }
    void runAll() {
        while (!tasks_.empty()) {
            run(0);
        }
    }
    // Several rounds, because handling one posted event may post another.
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }

private:
    std::vector<SerialQueue::Task> tasks_;
};

// The reminder service over the fake task store, manual timers and queue, in Berlin, on
// Tuesday 2026-03-10 at 10:00.
struct ReminderFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(
        100.0, static_cast<double>(berlinTime(2026, 3, 10, 10).toSecsSinceEpoch()));
    // Built from the clock, so it must stay declared after it.
    ManualReminderTimers timers{clock};
    ManualStoreQueue queue;
    std::shared_ptr<platform::FakeTaskStore> store = std::make_shared<platform::FakeTaskStore>();
    int beeps = 0;

    // The service's callbacks point into this fixture, so it must be destroyed first; tests get
    // this by declaring it after the fixture.
    std::unique_ptr<AppReminderService> make() {
        AppReminderService::Environment environment{store, clock, timers.scheduler()};
        environment.run = queue.runner();
        environment.calendar = [] { return Calendar(kReminderZone); };
        environment.beep = [this] { ++beeps; };
        return std::make_unique<AppReminderService>(std::move(environment));
    }

    // Seconds since 2001.
    double now() const { return secondsSinceReferenceDate(clock->now()); }
};

inline platform::TaskItem task(const QString& id, const QString& title, std::optional<QDateTime> due,
                               bool dueIsDate = false) {
    platform::TaskItem made;
    made.identifier = id;
    made.title = title;
    made.due = std::move(due);
    made.dueIsDate = dueIsDate;
    // Red 255, green 128 and blue 0, which tests expect back as 1, 128/255 and 0.
    made.color = QStringLiteral("#ff8000");
    return made;
}

}  // namespace orbly::testing
