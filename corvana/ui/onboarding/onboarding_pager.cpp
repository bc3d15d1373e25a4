/*
 * Keeps a page inside a run of pages and maps navigation keys to actions for that position. Moves
 * change the page and remember the direction, which the motion helpers at the end turn into a
 * signed slide offset. Asking what a key does changes nothing: the caller gets an action and
 * carries it out.
 */
#include "corvana/ui/onboarding/onboarding_pager.h"

#include <algorithm>

namespace corvana {

CorvanaOnboardingPager::CorvanaOnboardingPager(std::int64_t count, std::int64_t wanted)
    : pageCount(count < 2 ? 1 : count), page(clampedPage(wanted, pageCount)) {}

std::int64_t CorvanaOnboardingPager::clampedPage(std::int64_t page, std::int64_t pageCount) {
    // Also keeps the clamp's bounds in order: a count of 0 would make the upper bound -1, below
    // the lower, which std::clamp does not allow.
    if (pageCount < 2) {
        return 0;
    }
    return std::clamp<std::int64_t>(page, 0, pageCount - 1);
}

bool CorvanaOnboardingPager::advance() {
    if (!canAdvance()) {
        return false;
    }
    ++page;
    direction = Direction::forward;
    return true;
}

bool CorvanaOnboardingPager::retreat() {
    if (!canGoBack()) {
        return false;
    }
    --page;
    direction = Direction::backward;
    return true;
}

void CorvanaOnboardingPager::go(std::int64_t target) {
    const std::int64_t clamped = clampedPage(target, pageCount);
    if (clamped == page) {
        return;
    }
    // Compares with the old page, so it must come before the assignment. From page 2 of 3, a
    // target of -4 clamps to 0 and goes backward.
    direction = clamped < page ? Direction::backward : Direction::forward;
    page = clamped;
}

CorvanaOnboardingPager::Action CorvanaOnboardingPager::action(Key key) const {
    switch (key) {
    case Key::leftArrow:
        return isFirstPage() ? Action::none : Action::back;
    case Key::rightArrow:
        return isLastPage() ? Action::none : Action::next;
    case Key::returnKey:
        // Only Return finishes; the right arrow stops at the last page.
        return isLastPage() ? Action::finish : Action::next;
    case Key::escape:
        return Action::dismiss;
    }
    return Action::none;
}

CorvanaOnboardingPager::Action CorvanaOnboardingPager::monitorAction(Key key, bool blocked) const {
    if (blocked || key == Key::returnKey) {
        return Action::none;
    }
    return action(key);
}

const char* toString(CorvanaOnboardingPager::Action action) {
    switch (action) {
    case CorvanaOnboardingPager::Action::back:
        return "back";
    case CorvanaOnboardingPager::Action::next:
        return "next";
    case CorvanaOnboardingPager::Action::finish:
        return "finish";
    case CorvanaOnboardingPager::Action::dismiss:
        return "dismiss";
    case CorvanaOnboardingPager::Action::none:
        return "none";
    }
    return "none";
}

namespace CorvanaOnboardingMotion {

double insertionOffset(CorvanaOnboardingPager::Direction direction, bool reduceMotion) {
    if (reduceMotion) {
        // Without a slide the direction no longer matters.
        return 0;
    }
    return direction == CorvanaOnboardingPager::Direction::forward ? pageOffset : -pageOffset;
}

SoftMotionCurve curve(bool reduceMotion) {
    if (reduceMotion) {
        return SoftEaseInOut{0.15};
    }
    return SoftSpring{0.3, 0.85};
}

}  // namespace CorvanaOnboardingMotion

}  // namespace corvana
