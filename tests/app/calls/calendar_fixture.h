#pragma once

#include "app/calls/calendar_service.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "platform/calendar/calendar_store.h"
#include "platform/observers/clock_changes.h"
#include "platform/observers/system_events.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orbly::test {

inline const QTimeZone kBerlin("Europe/Berlin");

// A wall time in Berlin as the clock's seconds since 1970.
inline double berlin(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return static_cast<double>(QDateTime(QDate(year, month, day), QTime(hour, minute, second), kBerlin).toSecsSinceEpoch());
}

inline QDateTime berlinTime(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), kBerlin);
}

// Timers over a manual clock: tasks run only when the test moves time, in due order.
class ManualTimers {
public:
    explicit ManualTimers(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

    MainThreadScheduler scheduler() {
        return [this](double seconds, std::function<void()> task) {
            entries_.push_back({clock_->uptime() + std::max(0.0, seconds), next_++, std::move(task)});
        };
    }

    // Moves time forward, running every task that falls due on the way at its own time.
    void advance(double seconds) {
        const double until = clock_->uptime() + seconds;
        for (;;) {
            auto due = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
            if (due == entries_.end() || due->due > until) {
                break;
            }
            Entry entry = std::move(*due);
            entries_.erase(due);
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

// The fetch queue by hand: tasks wait until the test runs them, in any order.
class ManualFetch {
public:
    AppCalendarService::FetchRunner runner() {
        return [this](SerialQueue::Task task) { tasks_.push_back(std::move(task)); };
    }
    std::size_t pending() const { return tasks_.size(); }
    int submitted() const { return submitted_ + static_cast<int>(tasks_.size()); }
    // Runs one waiting task (by its place among the waiting ones) and delivers its result.
    void run(std::size_t index) {
        SerialQueue::Task task = std::move(tasks_.at(index));
        tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(index));
        ++submitted_;
        task();
        settle();
    }
    void runAll() {
        while (!tasks_.empty()) {
            run(0);
        }
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
        }
    }

private:
    std::vector<SerialQueue::Task> tasks_;
    int submitted_ = 0;
};

// A service over the fake store, manual timers and a manual fetch queue, in Berlin.
struct CalendarFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, berlin(2026, 3, 10, 9, 0));
    ManualTimers timers{clock};
    ManualFetch fetch;
    std::shared_ptr<platform::FakeCalendarStore> store = std::make_shared<platform::FakeCalendarStore>();
    platform::FakeClockChanges clockChanges;
    platform::FakeSystemEvents systemEvents;

    std::unique_ptr<AppCalendarService> make() {
        AppCalendarService::Environment environment{store, clock, timers.scheduler()};
        environment.fetch = fetch.runner();
        environment.clockChanges = &clockChanges;
        environment.systemEvents = &systemEvents;
        environment.calendar = [] { return Calendar(kBerlin); };
        environment.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        clockChanges.start();
        return std::make_unique<AppCalendarService>(std::move(environment));
    }
};

// One store item with the fields the cases set.
inline platform::CalendarItem item(const QString& identifier, const QDateTime& start, const QDateTime& end,
                                   const QString& title = QStringLiteral("Standup")) {
    platform::CalendarItem made;
    made.identifier = identifier;
    made.title = title;
    made.start = start;
    made.end = end;
    made.calendar = platform::CalendarInfo{QStringLiteral("Work"), QStringLiteral("#ff8000")};
    return made;
}

}  // namespace orbly::test
