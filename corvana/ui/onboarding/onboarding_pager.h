#pragma once

#include "corvana/ui/soft_glass.h"

#include <cstdint>
#include <utility>

namespace corvana {

// Where the user is in the welcome window's run of pages, and what a navigation key does
// there. A plain value: the shell builds one from its page binding on every change.
struct CorvanaOnboardingPager {
    enum class Direction { forward, backward };
    enum class Key { leftArrow, rightArrow, returnKey, escape };
    enum class Action { back, next, finish, dismiss, none };

    static constexpr Key allKeys[] = {Key::leftArrow, Key::rightArrow, Key::returnKey, Key::escape};

    std::int64_t pageCount = 1;
    std::int64_t page = 0;
    Direction direction = Direction::forward;

    CorvanaOnboardingPager() = default;
    // A count below 2 becomes 1; the page is clamped into the run; direction forward.
    CorvanaOnboardingPager(std::int64_t pageCount, std::int64_t page);

    bool operator==(const CorvanaOnboardingPager&) const = default;

    // The page clamped to 0 … max(pageCount − 1, 0).
    static std::int64_t clampedPage(std::int64_t page, std::int64_t pageCount);

    bool isFirstPage() const { return page == 0; }
    bool isLastPage() const { return page + 1 == pageCount; }
    bool canGoBack() const { return page != 0; }
    bool canAdvance() const { return page + 1 != pageCount; }
    // One-based page number and the total.
    std::pair<std::int64_t, std::int64_t> position() const { return {page + 1, pageCount}; }

    // Each returns whether it moved; a move that cannot happen keeps the direction.
    bool advance();
    bool retreat();
    // Moves to the clamped target; the current page changes nothing, not even the direction.
    void go(std::int64_t target);

    // What a key does in the shell.
    Action action(Key key) const;
    // What a key does for a monitor that leaves Return to the window's default button.
    Action monitorAction(Key key, bool blocked) const;
};

const char* toString(CorvanaOnboardingPager::Action action);

// The page transition's constants: how far an entering page slides, and its curve.
namespace CorvanaOnboardingMotion {

inline constexpr double pageOffset = 24;
// 0 with reduce motion; +24 forward (from the right), −24 backward.
double insertionOffset(CorvanaOnboardingPager::Direction direction, bool reduceMotion);
// An ease-in-out of 0.15 s with reduce motion, else a spring (0.3, 0.85).
SoftMotionCurve curve(bool reduceMotion);

}  // namespace CorvanaOnboardingMotion

}  // namespace corvana
