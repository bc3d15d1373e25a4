/*
 * Checks when a countdown or clock display is due to be redrawn, by walking CountdownSchedule's
 * entries and asking for single next dates.
 */
#include "kit/activities/countdown_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

// The cap turns a schedule that never ends into a failed comparison instead of a hang.
std::vector<double> entries(double start, double endsAt) {
    std::vector<double> dates;
    auto it = CountdownSchedule{endsAt}.entries(start);
    while (auto d = it.next()) {
        dates.push_back(*d);
        if (dates.size() > 1000) {
            break;
        }
    }
    return dates;
}

// With 125 s left, 5 s lead to the two-minute mark and 60 s more to the one-minute mark; from
// there each second has an entry, up to and including the end.
TEST(CountdownSchedule, StepsByMinuteThenBySecondAndEndsAtTheEnd) {
    const double start = 1000;
    const std::vector<double> dates = entries(start, start + 125);
    std::vector<double> expected{start, start + 5, start + 65};
    for (int s = 66; s <= 125; ++s) {
        expected.push_back(start + s);
    }
    ASSERT_EQ(dates.size(), expected.size());
    for (size_t i = 0; i < dates.size(); ++i) {
        EXPECT_NEAR(dates[i], expected[i], 1e-9) << "entry " << i;
    }
}

TEST(CountdownSchedule, FirstStepIsTheTimeToTheNextWholeSecond) {
    const auto next = CountdownSchedule{59.3}.nextDate(0);
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next, 0.3, 1e-9);
}

TEST(CountdownSchedule, AStartPastTheEndYieldsOnlyTheStart) {
    EXPECT_EQ(entries(50, 40), std::vector<double>{50});
    EXPECT_EQ(entries(40, 40), std::vector<double>{40});
    EXPECT_FALSE(CountdownSchedule{40}.nextDate(41));
}

// 60.0001 would otherwise step by 0.0001 s. The 1e-12 allows for binary rounding.
TEST(CountdownSchedule, NoStepIsShorterThanTheFloor) {
    for (double r : {1.01, 2.001, 60.0001, 61.02, 0.01}) {
        const auto next = CountdownSchedule{r}.nextDate(0);
        ASSERT_TRUE(next) << r;
        EXPECT_GE(*next, 0.05 - 1e-12) << r;
    }
}

TEST(ClockCadence, EveryMinuteStopsAtTheNextMinuteBoundary) {
    const struct {
        double date;
        double next;
    } cases[] = {{0, 60}, {59.9, 60}, {60, 120}, {-0.5, 0}, {3599.2, 3600}};
    // -0.5 has to give 0: truncating towards zero instead of rounding down would skip to 60.
    for (const auto& c : cases) {
        const auto next = ClockCadence::everyMinute().nextDate(c.date);
        ASSERT_TRUE(next) << c.date;
        EXPECT_DOUBLE_EQ(*next, c.next) << c.date;
    }
    EXPECT_EQ(ClockCadence::countdown(10).nextDate(9.5), std::optional<double>(10));
}

}  // namespace
}  // namespace orbly
