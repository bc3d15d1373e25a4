/*
 * Keeps the reminder activity current with a single wake-up that is aimed anew by each evaluation.
 * A changed list, a set clock, a refresh and the wake-up itself lead to evaluate, which reports
 * the activity, asks for the next boundary and arms the alarm for it. Only the wake-up, or a
 * refresh that asks for it, announces a due reminder. The alarm generation and lastCheck_ carry
 * over from one evaluation to the next.
 */
#include "app/activities/reminder_activity_feed.h"

#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "platform/observers/clock_changes.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <climits>

namespace orbly {

ReminderActivityFeed::ReminderActivityFeed(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    if (!environment_.clock) {
        environment_.clock = SystemClock::shared();
    }
    timer_.setSingleShot(true);
    // Hours ahead at most, and due within 2 s: a coarse timer may be 5 % late.
    timer_.setTimerType(Qt::PreciseTimer);
    if (!environment_.alarm) {
        environment_.alarm = [this](std::optional<double> seconds, std::function<void()> fire) {
            timer_.stop();
            // Without this an earlier callback would stay connected and run alongside the new one.
            disconnect(&timer_, &QTimer::timeout, this, nullptr);
            if (!seconds) {
                return;
            }
            connect(&timer_, &QTimer::timeout, this, std::move(fire));
            // Rounded up so that the wait is not cut short: 90.5004 s becomes 90501 ms. A time
            // already past gives 0, and a very long one is held at INT_MAX, the most the timer's
            // int can take.
            timer_.start(static_cast<int>(std::clamp(std::ceil(*seconds * 1000.0), 0.0, double(INT_MAX))));
        };
    }
    lastCheck_ = now();
}

ReminderActivityFeed::~ReminderActivityFeed() = default;

double ReminderActivityFeed::now() const { return secondsSinceReferenceDate(environment_.clock->now()); }

void ReminderActivityFeed::start(std::function<void(const std::optional<LiveActivity>&)> onChange,
                                 std::function<void(const LiveActivity&)> onDue) {
    service_ = environment_.service ? environment_.service() : nullptr;
    onChange_ = std::move(onChange);
    onDue_ = std::move(onDue);
    lastCheck_ = now();
    disconnect(subscription_);
    disconnect(clockSubscription_);
    if (service_) {
        subscription_ =
            connect(service_.data(), &ReminderService::upcomingChanged, this, &ReminderActivityFeed::scheduleEvaluation);
    }
    if (environment_.clockChanges) {
        // The wake-up counts monotonic time: a set clock needs a new aim.
        clockSubscription_ = connect(environment_.clockChanges, &platform::ClockChanges::clockDidChange, this,
                                     [this] { evaluate(false); });
    }
    // The list as it is now.
    scheduleEvaluation();
}

void ReminderActivityFeed::scheduleEvaluation() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The call is queued, so stop may have come first: it empties subscription_, and the
            // evaluation is dropped.
            if (subscription_) {
                evaluate(false);
            }
        },
        Qt::QueuedConnection);
}

void ReminderActivityFeed::stop() {
    disconnect(subscription_);
    disconnect(clockSubscription_);
    subscription_ = {};
    ++alarmGeneration_;
    environment_.alarm(std::nullopt, {});
}

std::optional<LiveActivity> ReminderActivityFeed::currentActivity() const {
    if (!service_) {
        return std::nullopt;
    }
    return soon.activity(service_->upcoming(), now());
}

void ReminderActivityFeed::evaluate(bool announce) {
    const std::uint64_t generation = ++alarmGeneration_;
    environment_.alarm(std::nullopt, {});
    if (!service_) {
        return;
    }
    const double current = now();
    const std::vector<ReminderItem> reminders = service_->upcoming();
    if (announce) {
        const std::vector<ReminderItem> due = soon.newlyDue(reminders, lastCheck_, current);
        // Only the one that fell due last.
        if (!due.empty()) {
            // Built for the due moment itself, not for the current time, which is already a little
            // later.
            if (auto activity = soon.activity({due.back()}, *due.back().due)) {
                onDue_(*activity);
            }
        }
    }
    // The next check for due reminders begins here, even when this evaluation announced nothing.
    lastCheck_ = current;
    onChange_(soon.activity(reminders, current));
    const std::optional<double> next = soon.nextChange(reminders, current);
    if (!next) {
        return;
    }
    QPointer<ReminderActivityFeed> self(this);
    // A boundary 90 s ahead arms 90.5 s, so the wake-up finds the time already past it. The
    // callback runs only if the feed still exists and no later evaluation or stop has raised the
    // generation.
    environment_.alarm(*next + boundaryDelay - current, [self, generation] {
        if (self && self->alarmGeneration_ == generation) {
            self->evaluate(true);
        }
    });
}

}  // namespace orbly
