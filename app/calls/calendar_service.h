#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "kit/timers/calendar.h"

#include <QDateTime>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

namespace platform {
class CalendarStore;
class ClockChanges;
class SystemEvents;
}  // namespace platform

// The calendar permission as the app sees it. Here the store is the calendar service of
// the desktop: `granted` while it answers, `denied` when it does not; the other two never
// come from it.
enum class CalendarAccess { notDetermined, granted, denied, writeOnly };
QString toString(CalendarAccess access);

// The app's one calendar reader: the access state and today's and tomorrow's events. Each
// refresh starts a new generation and fetches on the calendar fetch queue; only the newest
// generation's result is applied, and only while access is still granted. Refreshes come
// from the periodic timer (every 60 s while the panel shows the calendar tab), a store
// change (which re-reads the access first: the store's server may have gone or come back),
// the day change at local midnight and a set of the wall clock. Main thread only.
class AppCalendarService final : public CalendarService {
    Q_OBJECT
public:
    using FetchRunner = std::function<void(SerialQueue::Task)>;

    struct Environment {
        std::shared_ptr<platform::CalendarStore> store;
        std::shared_ptr<const Clock> clock;
        // The periodic refresh and the midnight timer.
        MainThreadScheduler scheduler;
        // Runs store calls in order off the main thread; the calendar fetch queue when unset.
        FetchRunner fetch{};
        // Wall-clock sets (refresh and re-arm) and wake (re-arm); either may be absent.
        platform::ClockChanges* clockChanges = nullptr;
        platform::SystemEvents* systemEvents = nullptr;
        // Days (the user's time zone when unset) and the agenda's locale.
        std::function<Calendar()> calendar{};
        QLocale locale{};
    };

    static constexpr double refreshInterval = 60;

    explicit AppCalendarService(Environment environment, QObject* parent = nullptr);
    ~AppCalendarService() override;

    // The shell's slot.
    void setPanelVisible(bool visible) override { setAutoRefresh(visible); }
    void stopRefreshTimer() override { setAutoRefresh(false); }
    void refresh() override;
    QList<AgendaEvent> events() const override { return events_; }

    CalendarAccess access() const { return access_; }
    // When the last fetch was applied.
    std::optional<QDateTime> lastRefresh() const { return lastRefresh_; }
    // Connects to the store again, re-reads the access and refreshes.
    void requestAccess();
    // Off: the timer goes. On: re-reads the access, refreshes and refreshes again every 60 s.
    void setAutoRefresh(bool wanted);
    bool autoRefreshActive() const { return autoRefresh_; }

    // The reminder service, refreshed first in each refresh.
    ReminderService* reminders() const override { return reminders_.get(); }
    void setReminders(std::unique_ptr<ReminderService> reminders);

    // The time and days the service works with, for its views.
    QDateTime now() const;
    Calendar calendar() const;
    const QLocale& locale() const { return environment_.locale; }

Q_SIGNALS:
    void accessChanged();
    void lastRefreshChanged();
    void remindersChanged();

private:
    CalendarAccess readAccess() const;
    void setAccess(CalendarAccess access);
    void armRefreshTimer(std::uint64_t generation);
    void armMidnight();
    void apply(std::uint64_t generation, std::optional<QList<AgendaEvent>> events);

    Environment environment_;
    CalendarAccess access_ = CalendarAccess::denied;
    QList<AgendaEvent> events_;
    std::optional<QDateTime> lastRefresh_;
    std::unique_ptr<ReminderService> reminders_;
    std::uint64_t fetchGeneration_ = 0;
    bool drainsFetchQueue_ = false;
    bool autoRefresh_ = false;
    // Bumped to cancel a scheduled tick of each timer.
    std::uint64_t timerGeneration_ = 0;
    std::uint64_t midnightGeneration_ = 0;
};

}  // namespace orbly
