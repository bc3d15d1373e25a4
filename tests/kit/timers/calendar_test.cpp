#include "kit/foundation/clock.h"
#include "kit/timers/calendar.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>

namespace orbly {
namespace {

// Seconds since 2001 of a UTC wall time.
double utc(int year, int month, int day, int hour, int minute = 0) {
    return static_cast<double>(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch()) -
           kReferenceDateOffset;
}

TEST(CalendarTest, WallTimesInBerlin) {
    const Calendar berlin{QTimeZone("Europe/Berlin")};
    ASSERT_TRUE(berlin.timeZone().isValid());
    EXPECT_EQ(berlin.date(QDate(2026, 6, 10), 14, 30), utc(2026, 6, 10, 12, 30));
    EXPECT_EQ(berlin.date(QDate(2026, 1, 10), 14, 30), utc(2026, 1, 10, 13, 30));
    // Skipped by the spring change: the next time that exists, 03:00 summer time.
    EXPECT_EQ(berlin.date(QDate(2026, 3, 29), 2, 30), utc(2026, 3, 29, 1, 0));
    // Twice in the autumn: the first, still in summer time.
    EXPECT_EQ(berlin.date(QDate(2026, 10, 25), 2, 30), utc(2026, 10, 25, 0, 30));
    EXPECT_EQ(berlin.date(QDate(2026, 10, 25), 3, 0), utc(2026, 10, 25, 2, 0));
}

TEST(CalendarTest, DayArithmetic) {
    const Calendar berlin{QTimeZone("Europe/Berlin")};
    const double now = utc(2026, 3, 28, 13, 15) + 0.25;  // Saturday 14:15:00.25 in Berlin
    EXPECT_EQ(berlin.weekday(now), 7);
    EXPECT_EQ(berlin.startOfDay(now), utc(2026, 3, 27, 23, 0));
    // The same wall time a day later, across the change to summer time.
    EXPECT_EQ(berlin.addingDays(1, now), utc(2026, 3, 29, 12, 15) + 0.25);
    EXPECT_EQ(berlin.addingDays(-7, now), utc(2026, 3, 21, 13, 15) + 0.25);
    EXPECT_EQ(berlin.settingTime(9, 5, 0, now), utc(2026, 3, 28, 8, 5));
    EXPECT_EQ(berlin.daysBetween(now, utc(2026, 3, 29, 21, 59)), 1);  // 23:59 on the 29th
    EXPECT_EQ(berlin.daysBetween(now, utc(2026, 3, 29, 22, 0)), 2);   // 00:00 on the 30th
    EXPECT_EQ(berlin.daysBetween(now, utc(2026, 3, 20, 12)), -8);

    const Calendar london{QTimeZone("Europe/London")};
    EXPECT_EQ(london.weekday(utc(2026, 6, 14, 12)), 1);  // a Sunday
}

TEST(CalendarTest, DatesThatCannotBeFormed) {
    const Calendar calendar;
    EXPECT_EQ(calendar.startOfDay(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(calendar.startOfDay(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(calendar.startOfDay(1e300), std::nullopt);
    EXPECT_EQ(calendar.addingDays(std::numeric_limits<std::int64_t>::max(), 0), std::nullopt);
    EXPECT_EQ(calendar.settingTime(24, 0, 0, 0), std::nullopt);
    EXPECT_EQ(calendar.settingTime(-1, 0, 0, 0), std::nullopt);
    EXPECT_EQ(calendar.date(QDate(), 0, 0), std::nullopt);
    EXPECT_EQ(calendar.startOfDay(0.5), 0);
}

}  // namespace
}  // namespace orbly
