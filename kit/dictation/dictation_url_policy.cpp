/*
 * Answers a request to start dictation through guard clauses whose order settles overlapping
 * conditions.
 */
#include "kit/dictation/dictation_url_policy.h"

namespace orbly::DictationURLPolicy {

Decision decide(bool enabled, bool screenLocked, bool asleep, bool running, bool asking,
                std::optional<double> cooldownEnd, double now) {
    if (!enabled || screenLocked || asleep) {
        return Decision::refuse;
    }
    // Tested before the cooldown, so a run in progress gives ignore even while a cooldown lasts.
    if (running) {
        return Decision::ignore;
    }
    if (asking) {
        return Decision::alreadyAsking;
    }
    if (cooldownEnd && now < *cooldownEnd) {
        return Decision::refuse;
    }
    return Decision::askToConfirm;
}

}  // namespace orbly::DictationURLPolicy
