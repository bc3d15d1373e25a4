#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "kit/timers/calendar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

namespace platform {
class TaskStore;
struct TaskItem;
}  // namespace platform

// The one queue of reminder store calls ("app.corvana.orbly.reminders"), made on first use.
SerialQueue& reminderStoreQueue();

// The reminders on the platform's task store. Each refresh starts a new generation and
// fetches off the main thread; only the newest generation's result is applied, and only
// while access is still granted. A store change refreshes. Main thread only.
class AppReminderService final : public ReminderService {
    Q_OBJECT
public:
    using StoreRunner = std::function<void(SerialQueue::Task)>;

    struct Environment {
        std::shared_ptr<platform::TaskStore> store;
        std::shared_ptr<const Clock> clock;
        // Clears the status message.
        MainThreadScheduler scheduler;
        // Runs store calls in order off the main thread; the reminder store queue when unset.
        StoreRunner run{};
        // Days and due times (the user's time zone when unset).
        std::function<Calendar()> calendar{};
        std::function<void()> beep{};
    };

    static constexpr double statusSeconds = 2.5;

    explicit AppReminderService(Environment environment, QObject* parent = nullptr);
    ~AppReminderService() override;

    ReminderAccess access() const override { return access_; }
    std::vector<ReminderItem> dueToday() const override { return dueToday_; }
    std::vector<ReminderItem> upcoming() const override { return upcoming_; }
    std::optional<QString> status() const override { return status_; }
    void refresh() override;
    void add(const ParsedReminder& reminder) override;
    void complete(const ReminderItem& item) override;

    // A store task as a reminder: none when completed; a blank title is "Untitled", a
    // date-only due time is 09:00 that day in the calendar.
    static std::optional<ReminderItem> reminderItem(const platform::TaskItem& task, const Calendar& calendar);

private:
    Calendar calendar() const;
    double now() const;
    ReminderAccess readAccess() const;
    void setAccess(ReminderAccess access);
    void setLists(std::vector<ReminderItem> dueToday, std::vector<ReminderItem> upcoming);
    void apply(std::uint64_t generation, std::optional<std::vector<ReminderItem>> items);
    void setStatus(const QString& text);

    Environment environment_;
    ReminderAccess access_ = ReminderAccess::denied;
    bool drainsStoreQueue_ = false;
    std::vector<ReminderItem> dueToday_;
    std::vector<ReminderItem> upcoming_;
    std::optional<QString> status_;
    std::uint64_t fetchGeneration_ = 0;
    std::uint64_t statusGeneration_ = 0;
};

}  // namespace orbly
