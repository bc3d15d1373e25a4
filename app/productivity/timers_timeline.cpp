/*
 * Supplies the time the timers views draw at and runs a repeating timer only while that time has
 * to move. Changes to the board, the focus cycle, the snapshot date or the number of viewers go
 * through refresh(), which starts or stops the timer; each tick then goes through advance().
 */
#include "app/productivity/timers_timeline.h"

#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "kit/activities/activity_text.h"
#include "kit/foundation/clock.h"

namespace orbly {

// The timer stays stopped here, as there are no viewers yet. A coarse timer is enough: each tick
// reads the clock instead of adding 100 ms, so late ticks cause no drift.
TimersTimeline::TimersTimeline(TimerService& service, const Clock& clock, QObject* parent)
    : QObject(parent), service_(service), clock_(clock), now_(secondsSinceReferenceDate(clock.now())) {
    timer_.setInterval(intervalMilliseconds);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &TimersTimeline::advance);
    connect(&service_, &TimerService::boardChanged, this, &TimersTimeline::refresh);
    connect(&service_, &TimerService::focusChanged, this, &TimersTimeline::refresh);
    connect(&NotchLook::shared(), &NotchLook::snapshotDateChanged, this, &TimersTimeline::refresh);
}

bool TimersTimeline::shouldRun(const TimerBoard& board, const PomodoroCycle& focus, bool hasSnapshotDate) {
    return !hasSnapshotDate && (board.isTicking() || focus.isRunning());
}

double TimersTimeline::now() const {
    const NotchLook& look = NotchLook::shared();
    return look.hasSnapshotDate() ? ActivityText::referenceSeconds(look.snapshotDate()) : now_;
}

void TimersTimeline::addViewer() {
    ++viewers_;
    refresh();
}

void TimersTimeline::removeViewer() {
    // Below zero, the next addViewer() would only bring the count back to 0 and the timeline would
    // stand still with a view on screen.
    if (viewers_ > 0) {
        --viewers_;
    }
    refresh();
}

void TimersTimeline::advance() {
    const double read = secondsSinceReferenceDate(clock_.now());
    if (read != now_) {
        now_ = read;
        // With a snapshot date set, now() does not return now_, so there is nothing new to draw.
        if (!NotchLook::shared().hasSnapshotDate()) {
            Q_EMIT nowChanged();
        }
    }
}

// Any change of what runs draws once at the current time, then ticks or stands still.
void TimersTimeline::refresh() {
    // Read before the timer is touched, because isRunning() reports the timer's own state.
    const bool wasRunning = isRunning();
    const bool run = viewers_ > 0 && shouldRun(service_.board(), service_.focus(), NotchLook::shared().hasSnapshotDate());
    // A running timer is left alone: start() would begin its interval again, and frequent board
    // changes could keep putting off the tick.
    if (run && !wasRunning) {
        timer_.start();
    } else if (!run && wasRunning) {
        timer_.stop();
    }
    now_ = secondsSinceReferenceDate(clock_.now());
    Q_EMIT nowChanged();
    if (run != wasRunning) {
        Q_EMIT runningChanged();
    }
}

}  // namespace orbly
