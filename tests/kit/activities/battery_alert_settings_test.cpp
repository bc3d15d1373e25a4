/*
 * Checks how BatteryAlertSettings brings levels into range when constructed, and that its fields
 * can then be changed and compared freely.
 */
#include "kit/activities/battery_alert_settings.h"

#include <gtest/gtest.h>

#include <climits>

namespace orbly {
namespace {

// The nearest choice wins: 82 is 2 from 80 and 3 from 85, so it becomes 80. With INT_MIN, a plain
// int subtraction from 80 would overflow.
TEST(BatteryAlertSettings, SnapsTheFullLevelToAChoice) {
    struct Case {
        int level;
        int snapped;
    };
    const Case cases[] = {{0, 80},   {82, 80},  {83, 85},  {87, 85},      {88, 90},
                          {97, 95},  {98, 100}, {250, 100}, {INT_MIN, 80}, {INT_MAX, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(BatteryAlertSettings::snapFullLevel(c.level), c.snapped) << c.level;
    }
    EXPECT_EQ(BatteryAlertSettings::fullLevelChoices, (std::array<int, 5>{80, 85, 90, 95, 100}));
}

// Low is clamped to 1..99 first, then critical to at most low: 150 and 200 both become 99, and 20
// with 30 becomes 20 and 20.
TEST(BatteryAlertSettings, ConstructionNormalisesTheLevels) {
    struct Case {
        int full, low, critical;
        int expectedFull, expectedLow, expectedCritical;
    };
    const Case cases[] = {
        {100, 20, 10, 100, 20, 10},
        {87, 150, 200, 85, 99, 99},
        {0, 0, 0, 80, 1, 1},
        {95, 20, 30, 95, 20, 20},
        {-5, -5, -5, 80, 1, 1},
    };
    for (const Case& c : cases) {
        const BatteryAlertSettings settings(true, c.full, false, c.low, c.critical);
        EXPECT_EQ(settings.fullLevel, c.expectedFull);
        EXPECT_EQ(settings.lowLevel, c.expectedLow);
        EXPECT_EQ(settings.criticalLevel, c.expectedCritical);
        EXPECT_TRUE(settings.fullEnabled);
        EXPECT_FALSE(settings.lowEnabled);
    }
}

TEST(BatteryAlertSettings, FieldsAssignUnchangedAndCompareAll) {
    BatteryAlertSettings settings(false, 100, false, 20, 10);
    EXPECT_FALSE(settings.anyEnabled());
    settings.lowEnabled = true;
    EXPECT_TRUE(settings.anyEnabled());
    // Assignment bypasses the constructor's snapping, so 83 stays 83 although it is not one of the
    // choices.
    settings.fullLevel = 83;
    EXPECT_EQ(settings.fullLevel, 83);

    const BatteryAlertSettings a(true, 90, true, 20, 10);
    BatteryAlertSettings b = a;
    EXPECT_EQ(a, b);
    b.criticalLevel = 5;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace orbly
