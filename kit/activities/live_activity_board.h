#pragma once

#include "kit/activities/ear_layout.h"
#include "kit/activities/live_activity.h"
#include "kit/activities/privacy_state.h"

#include <map>
#include <optional>
#include <set>

namespace orbly {

// The current live activities: at most one per source, one short-lived (transient)
// activity, the privacy dots and the sources the user enabled. Every stored activity
// belongs to an allowed source: an enabled one, or the call transcript, which is always
// allowed.
class LiveActivityBoard {
public:
    explicit LiveActivityBoard(std::set<ActivitySource> enabled = {});

    const std::map<ActivitySource, LiveActivity>& persistent() const { return persistent_; }
    const std::optional<LiveActivity>& transient() const { return transient_; }
    // When the transient ends, on the clock of the `now` given to the transient operations.
    std::optional<double> transientUntil() const { return transientUntil_; }

    const PrivacyState& privacy() const { return privacy_; }
    void setPrivacy(const PrivacyState& privacy) { privacy_ = privacy; }

    const std::set<ActivitySource>& enabled() const { return enabled_; }
    // Stores the set, then drops what it no longer allows.
    void setEnabled(std::set<ActivitySource> enabled);

    bool isEnabled(ActivitySource source) const;

    // Stores (or, with nothing, removes) the activity of a source; an activity of a source
    // that is not allowed removes the entry instead. True when the stored value changed.
    bool set(const std::optional<LiveActivity>& activity, ActivitySource source);
    // Removes every entry, and the transient, whose source is not allowed.
    void dropDisabled();

    bool showTransient(const LiveActivity& activity, double now, double duration);
    void clearTransient();
    // Clears a transient whose end has come; true when it did.
    bool expireTransient(double now);
    // The transient until its end time, even before it is cleared.
    std::optional<LiveActivity> currentTransient(double now) const;

    // The ears: the highest activities by earOrder, one in minimal mode and up to three
    // otherwise, and the privacy dots when privacy is enabled.
    EarLayout earLayout(bool minimal) const;

    bool operator==(const LiveActivityBoard&) const = default;

private:
    std::map<ActivitySource, LiveActivity> persistent_;
    std::optional<LiveActivity> transient_;
    std::optional<double> transientUntil_;
    PrivacyState privacy_;
    std::set<ActivitySource> enabled_;
};

}  // namespace orbly
