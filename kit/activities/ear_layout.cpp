/*
 * Answers questions about the filled ear slots, reading them in order of importance.
 */
#include "kit/activities/ear_layout.h"

namespace orbly {

namespace {

bool isNowPlaying(const std::optional<LiveActivity>& slot) {
    return slot && slot->kind() == LiveActivity::Kind::nowPlaying;
}

}  // namespace

std::vector<LiveActivity> EarLayout::activities() const {
    std::vector<LiveActivity> result;
    // Pointers avoid copying the slots; only filled ones are copied into the result.
    for (const auto* slot : {&primary, &secondary, &tertiary}) {
        if (*slot) {
            result.push_back(**slot);
        }
    }
    return result;
}

bool EarLayout::isEmpty() const {
    // Testing `primary` alone suffices while slots are filled from the front, as
    // `LiveActivityBoard::earLayout` does.
    return !primary && !privacy.isActive();
}

bool EarLayout::containsNowPlaying() const {
    return isNowPlaying(primary) || isNowPlaying(secondary) || isNowPlaying(tertiary);
}

bool EarLayout::primaryIsNowPlaying() const {
    return isNowPlaying(primary);
}

}  // namespace orbly
