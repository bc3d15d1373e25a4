#pragma once

#include "kit/activities/live_activity.h"
#include "kit/activities/privacy_state.h"

#include <optional>
#include <vector>

namespace orbly {

// What the ears beside the notch show: up to three activities, most important first, and
// the privacy dots.
struct EarLayout {
    std::optional<LiveActivity> primary;
    std::optional<LiveActivity> secondary;
    std::optional<LiveActivity> tertiary;
    PrivacyState privacy;

    // The slots that hold an activity, in the order primary, secondary, tertiary.
    std::vector<LiveActivity> activities() const;
    // No primary activity and no privacy dot.
    bool isEmpty() const;
    // Whether now-playing media sits in any slot, or in the primary one.
    bool containsNowPlaying() const;
    bool primaryIsNowPlaying() const;

    bool operator==(const EarLayout&) const = default;
};

}  // namespace orbly
