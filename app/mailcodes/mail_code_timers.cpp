/*
 * Provides two timer services behind one interface: one on QTimer for the running app, one on a
 * hand-driven clock for tests. In both, a one-shot is forgotten before its call runs, so the call
 * may schedule or cancel freely, and cancelling an unknown id does nothing.
 */
#include "app/mailcodes/mail_code_timers.h"

#include "kit/foundation/clock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace orbly {

QtMailCodeTimers::QtMailCodeTimers() = default;
QtMailCodeTimers::~QtMailCodeTimers() = default;

MailCodeTimers::Id QtMailCodeTimers::schedule(double seconds, bool repeating, bool precise,
                                              std::function<void()> call) {
    const Id id = next_++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(!repeating);
    timer->setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
    // Clamped: a deadline far away or in the past still arms a sane timer.
    const double milliseconds = std::isfinite(seconds) ? std::clamp(std::ceil(seconds * 1000.0), 0.0, 2.0e9) : 0.0;
    // Rounded up, so 0.0004 s becomes 1 ms. The cap of 2.0e9 ms, about 23 days, still fits an int.
    timer->setInterval(static_cast<int>(milliseconds));
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, repeating, call = std::move(call)] {
        // A one-shot is forgotten before it runs, so the call may arm the next one.
        const std::function<void()> run = call;
        if (!repeating) {
            const auto it = timers_.find(id);
            if (it != timers_.end()) {
                it->second.release()->deleteLater();
                timers_.erase(it);
            }
        }
        run();
    });
    timer->start();
    timers_.emplace(id, std::move(timer));
    return id;
}

// Deletion is deferred because a timer may be cancelled from its own call, as the ticker is when
// the panel has gone.
void QtMailCodeTimers::cancel(Id id) {
    const auto it = timers_.find(id);
    if (it == timers_.end()) {
        return;
    }
    it->second->stop();
    it->second.release()->deleteLater();
    timers_.erase(it);
}

MailCodeTimers::Id FakeMailCodeTimers::schedule(double seconds, bool repeating, bool precise,
                                                std::function<void()> call) {
    const Id id = next_++;
    const double delay = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    entries_.push_back({id, clock_.uptime() + delay, delay, repeating, precise, std::move(call)});
    return id;
}

void FakeMailCodeTimers::cancel(Id id) {
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

// The pointer leads into the list, so use it before the next schedule, cancel or advance.
const FakeMailCodeTimers::Entry* FakeMailCodeTimers::find(Id id) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

void FakeMailCodeTimers::advance(double seconds) {
    const double target = clock_.uptime() + seconds;
    for (;;) {
        auto next = std::min_element(entries_.begin(), entries_.end(),
                                     [](const Entry& a, const Entry& b) { return a.due < b.due; });
        if (next == entries_.end() || next->due > target) {
            break;
        }
        if (next->due > clock_.uptime()) {
            clock_.advance(next->due - clock_.uptime());
        }
        const std::function<void()> call = next->call;
        // A repeating entry with no interval runs once; it would otherwise stay due and never let
        // the loop end.
        if (next->repeating && next->interval > 0) {
            next->due += next->interval;
        } else {
            entries_.erase(next);
        }
        call();
    }
    // A call may have moved the clock itself, so it is only ever moved forward.
    if (target > clock_.uptime()) {
        clock_.advance(target - clock_.uptime());
    }
}

}  // namespace orbly
