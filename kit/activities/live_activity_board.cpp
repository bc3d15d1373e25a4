/*
 * Holds one lasting activity per source and at most one transient activity with an end time, and
 * builds the ear layout from the lasting ones. The set of enabled sources gates what gets in, and
 * `dropDisabled` removes what a new set no longer allows. Time comes from the caller, so
 * `showTransient`, `currentTransient` and `expireTransient` must be given the same clock.
 */
#include "kit/activities/live_activity_board.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace orbly {

LiveActivityBoard::LiveActivityBoard(std::set<ActivitySource> enabled) : enabled_(std::move(enabled)) {}

void LiveActivityBoard::setEnabled(std::set<ActivitySource> enabled) {
    enabled_ = std::move(enabled);
    dropDisabled();
}

bool LiveActivityBoard::isEnabled(ActivitySource source) const {
    // The call transcript shows whatever the switches say: the user started it by hand.
    return source == ActivitySource::callTranscript || enabled_.contains(source);
}

bool LiveActivityBoard::set(const std::optional<LiveActivity>& activity, ActivitySource source) {
    // A disabled source is treated like an empty activity, so setting it clears what was stored.
    // The result tells whether the board changed.
    const std::optional<LiveActivity> next = isEnabled(source) ? activity : std::nullopt;
    const auto stored = persistent_.find(source);
    const bool hasStored = stored != persistent_.end();
    if (!next) {
        if (!hasStored) {
            return false;
        }
        persistent_.erase(stored);
        return true;
    }
    // An equal activity isn't a change, which lets callers repeat a state without causing an
    // update.
    if (hasStored && stored->second == *next) {
        return false;
    }
    persistent_.insert_or_assign(source, *next);
    return true;
}

void LiveActivityBoard::dropDisabled() {
    // Lasting entries are judged by the source they were stored under, the transient one by its
    // own `source()`.
    std::erase_if(persistent_, [this](const auto& entry) { return !isEnabled(entry.first); });
    if (transient_ && !isEnabled(transient_->source())) {
        clearTransient();
    }
}

bool LiveActivityBoard::showTransient(const LiveActivity& activity, double now, double duration) {
    // Written as `!(duration > 0)` so that NaN is refused along with zero and negative times. A
    // refusal leaves the current transient in place.
    if (!isEnabled(activity.source()) || !(duration > 0)) {
        return false;
    }
    transient_ = activity;
    // Replaces any earlier end time: shown at 100 for 1.6 seconds, it ends at 101.6.
    transientUntil_ = now + duration;
    return true;
}

void LiveActivityBoard::clearTransient() {
    transient_.reset();
    transientUntil_.reset();
}

bool LiveActivityBoard::expireTransient(double now) {
    if (transientUntil_ && now >= *transientUntil_) {
        clearTransient();
        return true;
    }
    return false;
}

std::optional<LiveActivity> LiveActivityBoard::currentTransient(double now) const {
    // Checks the time itself, so an ended transient isn't returned even before `expireTransient`
    // has cleared it. At the end time exactly, this returns nothing and that one clears.
    if (transientUntil_ && now < *transientUntil_) {
        return transient_;
    }
    return std::nullopt;
}

EarLayout LiveActivityBoard::earLayout(bool minimal) const {
    std::vector<LiveActivity> candidates;
    for (const auto& [source, activity] : persistent_) {
        if (activity.belongsInEar()) {
            candidates.push_back(activity);
        }
    }
    // Sorting comes before the slots are filled, so a minimal layout keeps the strongest
    // candidate.
    std::sort(candidates.begin(), candidates.end(), &LiveActivity::earOrder);

    EarLayout layout;
    // Gives an empty slot when there are too few candidates: two activities leave `tertiary`
    // empty.
    const auto slot = [&candidates](std::size_t index) -> std::optional<LiveActivity> {
        if (index < candidates.size()) {
            return candidates[index];
        }
        return std::nullopt;
    };
    layout.primary = slot(0);
    if (!minimal) {
        layout.secondary = slot(1);
        layout.tertiary = slot(2);
    }
    // Privacy has its own field and takes no activity slot; when its source is disabled, the
    // layout keeps a default state.
    if (enabled_.contains(ActivitySource::privacy)) {
        layout.privacy = privacy_;
    }
    return layout;
}

}  // namespace orbly
