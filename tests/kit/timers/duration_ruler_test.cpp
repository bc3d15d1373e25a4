/*
 * Checks a ruler that turns scrolled points into whole minutes from 1 to 180. Scrolling adds to a
 * residual, takes whole minutes out of it and reports how many five-minute marks were crossed.
 * Setting the minutes directly uses the same clamping and counting.
 */
#include "kit/timers/duration_ruler.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

TEST(DurationRulerTest, ScrollCarriesFractions) {
    DurationRuler ruler(20, 10);
    EXPECT_EQ(ruler.scroll(4), 0);
    EXPECT_EQ(ruler.scroll(4), 0);
    EXPECT_DOUBLE_EQ(ruler.residualPoints, 8);
    EXPECT_DOUBLE_EQ(ruler.residualMinutes(), 0.8);
    // 8 + 3 = 11 points make one minute with 1 point left over. The next 40 make 41, so four
    // minutes are added and the mark at 25 is reached.
    EXPECT_EQ(ruler.scroll(3), 0);
    EXPECT_EQ(ruler.minutes, 21);
    EXPECT_DOUBLE_EQ(ruler.residualPoints, 1);
    EXPECT_EQ(ruler.scroll(40), 1);
    EXPECT_EQ(ruler.minutes, 25);
    EXPECT_EQ(ruler.seconds(), 1500);
}

TEST(DurationRulerTest, EndsClampAndClearTheResidual) {
    DurationRuler low(3, 10);
    EXPECT_EQ(low.scroll(-100), 0);
    EXPECT_EQ(low.minutes, 1);
    EXPECT_EQ(low.residualPoints, 0);

    DurationRuler high(178, 10);
    EXPECT_EQ(high.scroll(1000), 1);
    EXPECT_EQ(high.minutes, 180);
    // 1000 points ask for 100 minutes but only 2 fit. Keeping the rest would swallow the scroll
    // back below.
    EXPECT_EQ(high.residualPoints, 0);
    EXPECT_EQ(high.scroll(-10), 0);  // responds at once on the way back
    EXPECT_EQ(high.minutes, 179);
}

TEST(DurationRulerTest, AbsurdDeltasLandOnAnEnd) {
    constexpr double kMax = std::numeric_limits<double>::max();
    DurationRuler ruler(90, 1);
    // The marks 95 to 180 make 18. On the way back 180 is the start and does not count, which
    // leaves 175 to 5, or 35.
    EXPECT_EQ(ruler.scroll(kMax), 18);
    EXPECT_EQ(ruler.minutes, 180);
    EXPECT_EQ(ruler.scroll(kMax), 0);
    EXPECT_EQ(ruler.scroll(-kMax), 35);
    EXPECT_EQ(ruler.minutes, 1);
    EXPECT_EQ(ruler.residualPoints, 0);
    const DurationRuler before = ruler;
    // Non-finite deltas are ignored, whereas huge finite ones clamp.
    EXPECT_EQ(ruler.scroll(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ruler.scroll(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(ruler, before);
}

TEST(DurationRulerTest, MarksCrossed) {
    DurationRuler ruler(1, 10);
    EXPECT_EQ(ruler.setMinutes(0), 0);
    ruler.minutes = 12;
    // Crosses 15, 20, 25 and 30.
    EXPECT_EQ(ruler.setMinutes(33), 4);
    ruler.minutes = 26;
    EXPECT_EQ(ruler.setMinutes(24), 1);
    ruler.minutes = 30;
    EXPECT_EQ(ruler.setMinutes(26), 0);
    EXPECT_EQ(ruler.minutes, 26);

    // A mark counts on arrival, not on departure, in both directions, so stepping onto 5 and off
    // again ticks once.
    EXPECT_EQ(DurationRuler::marksCrossed(4, 5), 1);
    EXPECT_EQ(DurationRuler::marksCrossed(5, 6), 0);
    EXPECT_EQ(DurationRuler::marksCrossed(6, 5), 1);
    EXPECT_EQ(DurationRuler::marksCrossed(5, 4), 0);
    EXPECT_EQ(DurationRuler::marksCrossed(0, -5), 1);
    // The distance itself does not fit in 64 signed bits, but the count of marks does.
    EXPECT_EQ(DurationRuler::marksCrossed(std::numeric_limits<std::int64_t>::min(), 0), 1844674407370955162);
    EXPECT_TRUE(DurationRuler::isMajor(180));
    EXPECT_FALSE(DurationRuler::isMajor(181));
}

TEST(DurationRulerTest, ConstructorClamps) {
    const DurationRuler ruler(0, 0.5);
    EXPECT_EQ(ruler.minutes, 1);
    EXPECT_EQ(ruler.pointsPerMinute, 1);
    EXPECT_EQ(DurationRuler(500, std::numeric_limits<double>::quiet_NaN()).pointsPerMinute, 1);
    EXPECT_EQ(DurationRuler(500, 2).minutes, 180);
}

}  // namespace
}  // namespace orbly
