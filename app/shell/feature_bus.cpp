/*
 * Stores the state the features share; a setter that signals ignores an equal value and stores a
 * new one before it emits. Dictation also keeps its start time, which becomes a finished interval
 * when the run ends.
 */
#include "app/shell/feature_bus.h"

namespace orbly {

FeatureBus::FeatureBus(QObject* parent) : QObject(parent) {}

void FeatureBus::setCurrentCall(std::shared_ptr<const CallContext> call) {
    if (call == currentCall_) {
        return;
    }
    currentCall_ = std::move(call);
    Q_EMIT currentCallChanged();
}

void FeatureBus::setCallModeActive(bool active) {
    if (active == callModeActive_) {
        return;
    }
    callModeActive_ = active;
    Q_EMIT callModeActiveChanged(active);
}

void FeatureBus::setShelfItemCount(int count) {
    if (count == shelfItemCount_) {
        return;
    }
    shelfItemCount_ = count;
    Q_EMIT shelfItemCountChanged(count);
}

void FeatureBus::setDictationActive(bool active, const QDateTime& now) {
    if (active == dictationActive_) {
        return;
    }
    dictationActive_ = active;
    // Slots called directly from here see the new flag, but the start time and the recent runs are
    // not updated yet.
    Q_EMIT dictationActiveChanged(active);
    if (active) {
        dictationStart_ = now;
        return;
    }
    if (!dictationStart_) {
        return;
    }
    const QDateTime start = *dictationStart_;
    dictationStart_.reset();
    // Old runs are pruned only when another ends: one that ended at 10:00 is dropped by a run
    // ending at 12:00.
    const QDateTime cutoff = now.addMSecs(-qint64(recentDictationWindow * 1000));
    std::vector<DateInterval> kept;
    for (const DateInterval& interval : recentDictations_) {
        if (interval.end > cutoff) {
            kept.push_back(interval);
        }
    }
    // If the clock went back during the run, the interval is empty instead of ending before it
    // starts.
    kept.push_back({start, std::max(start, now)});
    recentDictations_ = std::move(kept);
    Q_EMIT recentDictationsChanged();
}

void FeatureBus::resignDictationTarget(const DictationTextTarget* target) {
    if (dictationTarget_.lock().get() == target) {
        dictationTarget_.reset();
    }
}

}  // namespace orbly
