#pragma once

#include "app/activities/activity_monitors.h"
#include "kit/reminders/reminder_soon.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class Clock;
class ReminderService;
namespace platform {
class ClockChanges;
}

// The reminder service's `upcoming` list as the centre's reminder activity: the reminder
// due soon (10 minutes before its due time until 15 after) for the ears, and one peek for
// the reminder that fell due most recently. One wake-up is aimed 0.5 s past the next
// boundary of some reminder's window; it counts monotonic time, so a set of the wall
// clock evaluates again. Main thread only.
class ReminderActivityFeed final : public QObject, public ReminderFeed {
    Q_OBJECT
public:
    // Arms the one wake-up `seconds` ahead, replacing an earlier one; none disarms it.
    using Alarm = std::function<void(std::optional<double> seconds, std::function<void()> fire)>;

    struct Environment {
        // The service to watch, looked up at start and then held weakly.
        std::function<ReminderService*()> service;
        std::shared_ptr<const Clock> clock;
        platform::ClockChanges* clockChanges = nullptr;
        // A precise single-shot timer when unset.
        Alarm alarm{};
    };

    static constexpr ReminderSoon soon{600, 900};
    // How far past a boundary the wake-up comes.
    static constexpr double boundaryDelay = 0.5;

    explicit ReminderActivityFeed(Environment environment, QObject* parent = nullptr);
    ~ReminderActivityFeed() override;

    void start(std::function<void(const std::optional<LiveActivity>&)> onChange,
               std::function<void(const LiveActivity&)> onDue) override;
    void stop() override;
    std::optional<LiveActivity> currentActivity() const override;
    void refresh(bool announce) override { evaluate(announce); }

    // Recomputes the activity, announces (when asked) the reminder that fell due last
    // since the previous evaluation, and re-aims the wake-up.
    void evaluate(bool announce);

private:
    double now() const;
    void scheduleEvaluation();

    Environment environment_;
    QPointer<ReminderService> service_;
    std::function<void(const std::optional<LiveActivity>&)> onChange_ = [](const std::optional<LiveActivity>&) {};
    std::function<void(const LiveActivity&)> onDue_ = [](const LiveActivity&) {};
    double lastCheck_ = 0;
    QMetaObject::Connection subscription_;
    QMetaObject::Connection clockSubscription_;
    QTimer timer_;
    // Bumped by every evaluation and stop: a wake-up armed earlier does nothing.
    std::uint64_t alarmGeneration_ = 0;
};

}  // namespace orbly
