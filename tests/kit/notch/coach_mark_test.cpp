/*
 * Covers the short introduction that leads a new user from hovering over opening and dropping to
 * gestures. A stored number picks the starting step, events move the state forward, and the step
 * decides which tip is shown. Whether the shelf is available changes the path, since without it
 * the later steps have nothing to teach. apply() reports whether the step changed, which is not
 * the same as whether the state changed.
 */
#include "kit/notch/coach_mark.h"

#include "notch_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(CoachStep, StartingStepAndTips) {
    // The tips are compared with English text below, so the language has to be set first.
    useEnglishTexts();
    EXPECT_EQ(coachStepDefaultsKey, QLatin1String("orbly.coachStep"));
    // The flag matters only when nothing is stored. A stored 0 or 2 gives its own step even with
    // the flag set.
    EXPECT_EQ(coachStepFromStored(std::nullopt, false), CoachStep::hover);
    EXPECT_EQ(coachStepFromStored(std::nullopt, true), CoachStep::done);
    EXPECT_EQ(coachStepFromStored(2, true), CoachStep::gestures);
    EXPECT_EQ(coachStepFromStored(0, true), CoachStep::hover);
    // Numbers outside the known steps end the introduction instead of restarting it. INT64_MIN
    // also guards against narrowing: its lower 32 bits are zero, which would read as hover.
    for (const std::int64_t stored : std::initializer_list<std::int64_t>{3, 7, -1, INT64_MIN, INT64_MAX}) {
        EXPECT_EQ(coachStepFromStored(stored, false), CoachStep::done) << stored;
    }
    EXPECT_EQ(coachStepFromRawValue(4), std::nullopt);
    EXPECT_EQ(rawValue(CoachStep::gestures), 2);

    EXPECT_EQ(tip(CoachStep::hover, false), u"Hover here");
    EXPECT_EQ(tip(CoachStep::hover, true), u"Click the notch");
    EXPECT_EQ(tip(CoachStep::drop, true), u"Drag any file from the Desktop up here");
    EXPECT_EQ(tip(CoachStep::done, false), std::nullopt);
    EXPECT_EQ(gestureHint(CoachStep::gestures), u"Swipe down on the notch to open");
    for (const CoachStep step : {CoachStep::hover, CoachStep::drop, CoachStep::done}) {
        EXPECT_EQ(gestureHint(step), std::nullopt);
    }
    EXPECT_FALSE(isActive(CoachStep::done));
    EXPECT_TRUE(isActive(CoachStep::hover));
}

TEST(CoachState, FollowsTheWholeTable) {
    struct Case {
        CoachStep before;
        CoachEvent event;
        CoachStep withShelf;
        CoachStep withoutShelf;
    };
    using S = CoachStep;
    using E = CoachEvent;
    // The last two columns are the expected step with and without the shelf. Dropping a file while
    // still at hover skips the drop step and goes straight to gestures. Without the shelf, any
    // event at drop or gestures ends the introduction, while at hover the two gesture events still
    // change nothing.
    const Case cases[] = {
        {S::hover, E::panelOpened, S::drop, S::done},       {S::hover, E::fileDropped, S::gestures, S::done},
        {S::hover, E::gestureUsed, S::hover, S::hover},     {S::hover, E::gestureTipShown, S::hover, S::hover},
        {S::hover, E::skipped, S::done, S::done},           {S::drop, E::panelOpened, S::drop, S::done},
        {S::drop, E::fileDropped, S::gestures, S::done},    {S::drop, E::gestureUsed, S::drop, S::done},
        {S::drop, E::gestureTipShown, S::drop, S::done},    {S::drop, E::skipped, S::done, S::done},
        {S::gestures, E::panelOpened, S::gestures, S::done}, {S::gestures, E::fileDropped, S::gestures, S::done},
        {S::gestures, E::gestureUsed, S::done, S::done},    {S::gestures, E::gestureTipShown, S::gestures, S::done},
        {S::gestures, E::skipped, S::done, S::done},
    };
    for (const Case& c : cases) {
        for (const bool shelf : {true, false}) {
            // Starting from a count of 0 keeps a single shown tip below the limit, so the gestures
            // row can expect no change of step.
            CoachState state{c.before, 0, shelf};
            const CoachStep expected = shelf ? c.withShelf : c.withoutShelf;
            EXPECT_EQ(state.apply(c.event), expected != c.before)
                << rawValue(c.before) << " event " << static_cast<int>(c.event) << " shelf " << shelf;
            EXPECT_EQ(state.step, expected)
                << rawValue(c.before) << " event " << static_cast<int>(c.event) << " shelf " << shelf;
        }
    }
    for (const CoachEvent event : {E::panelOpened, E::fileDropped, E::gestureUsed, E::gestureTipShown, E::skipped}) {
        // The count starts at 1 to show that a finished introduction ignores events completely,
        // the counted tip included.
        CoachState done{S::done, 1, true};
        EXPECT_FALSE(done.apply(event));
        EXPECT_EQ(done, (CoachState{S::done, 1, true}));
    }
}

TEST(CoachState, WalkThroughWithTheShelf) {
    CoachState state;
    EXPECT_TRUE(state.apply(CoachEvent::panelOpened));
    EXPECT_EQ(state.step, CoachStep::drop);
    EXPECT_FALSE(state.apply(CoachEvent::panelOpened));
    EXPECT_TRUE(state.apply(CoachEvent::fileDropped));
    EXPECT_EQ(state.step, CoachStep::gestures);
    // The first tip raises the count to 1 without leaving the step, so the result is false
    // although the state changed. The second reaches the limit of 2 and ends the introduction.
    EXPECT_FALSE(state.apply(CoachEvent::gestureTipShown));
    EXPECT_EQ(state.gestureTipShows, 1);
    EXPECT_TRUE(state.apply(CoachEvent::gestureTipShown));
    EXPECT_EQ(state, (CoachState{CoachStep::done, 2, true}));
    EXPECT_FALSE(state.apply(CoachEvent::gestureTipShown));
    EXPECT_EQ(state.gestureTipShows, CoachState::gestureTipLimit);

    // Tips shown before the gestures step are not counted.
    CoachState early;
    early.apply(CoachEvent::gestureTipShown);
    EXPECT_EQ(early.gestureTipShows, 0);
    // Without the shelf the count still grows while the step ends.
    CoachState noShelf{CoachStep::gestures, 0, false};
    EXPECT_TRUE(noShelf.apply(CoachEvent::gestureTipShown));
    EXPECT_EQ(noShelf.gestureTipShows, 1);
}

}  // namespace
}  // namespace orbly
