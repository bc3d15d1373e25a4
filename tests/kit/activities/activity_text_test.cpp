#include "kit/activities/activity_text.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include <limits>

namespace orbly {
namespace {

class ActivityTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    static constexpr double now = 800'000'000;
    // The calendar date `seconds` from now.
    static QDateTime date(double seconds) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((now + seconds + kReferenceDateOffset) * 1000),
                                              Qt::UTC);
    }
};

TEST_F(ActivityTextTest, Countdown) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"},   {-5, "0:00"},    {0.3, "0:01"},   {59, "0:59"},        {59.2, "1m"},
                 {61, "2m"},    {3599, "1h"},    {3601, "1h 1m"}, {5400, "1h 30m"},    {7200, "2h"},
                 {std::numeric_limits<double>::quiet_NaN(), "0:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ActivityText::countdown(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
    // Beyond any real span the text saturates instead of overflowing.
    EXPECT_EQ(ActivityText::countdown(1e30), QStringLiteral("2562047788015215h 31m"));
}

TEST_F(ActivityTextTest, ElapsedClockAndPercent) {
    EXPECT_EQ(ActivityText::elapsedClock(59.9), QStringLiteral("0:59"));
    EXPECT_EQ(ActivityText::elapsedClock(61), QStringLiteral("1:01"));
    EXPECT_EQ(ActivityText::elapsedClock(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(ActivityText::elapsedClock(-3), QStringLiteral("0:00"));
    EXPECT_EQ(ActivityText::percent(150), QStringLiteral("100%"));
    EXPECT_EQ(ActivityText::percent(-3), QStringLiteral("0%"));
}

TEST_F(ActivityTextTest, EarValues) {
    using A = LiveActivity;
    EXPECT_EQ(ActivityText::earValue(A::Volume{0.345, false}, now), QStringLiteral("35%"));
    EXPECT_EQ(ActivityText::earValue(A::Volume{0.345, true}, now), QStringLiteral("Muted"));
    EXPECT_EQ(ActivityText::earValue(DownloadActivity(QStringLiteral("d"), QStringLiteral("f"), 0.999, 10), now),
              QStringLiteral("99%"));
    EXPECT_EQ(ActivityText::earValue(A::Timer{QStringLiteral("Tea"), now + 125, 300}, now), QStringLiteral("3m"));
    EXPECT_EQ(ActivityText::earValue(A::Focus{FocusPhase::work, 3, now + 125, 1500}, now), QStringLiteral("F3 · 3m"));
    EXPECT_EQ(ActivityText::earValue(A::Reminder{QStringLiteral("r"), date(20)}, now), QStringLiteral("due"));
    EXPECT_EQ(ActivityText::earValue(A::Reminder{QStringLiteral("r"), date(-600)}, now), QStringLiteral("due"));
    EXPECT_EQ(ActivityText::earValue(A::Reminder{QStringLiteral("r"), date(90)}, now), QStringLiteral("2m"));
    EXPECT_EQ(ActivityText::earValue(A::Meeting{QStringLiteral("m"), date(31), date(3600), false}, now),
              QStringLiteral("1m"));
    EXPECT_EQ(ActivityText::earValue(A::Meeting{QStringLiteral("m"), date(30), date(3600), false}, now),
              QStringLiteral("Now"));
    EXPECT_EQ(ActivityText::earValue(A::Meeting{QStringLiteral("m"), date(-600), date(3000), false}, now),
              QStringLiteral("50m left"));
    EXPECT_EQ(ActivityText::earValue(A::Meeting{QStringLiteral("m"), date(-600), date(-1), false}, now), QString());
    EXPECT_EQ(ActivityText::earValue(A::CapsLock{true}, now), QStringLiteral("On"));
    EXPECT_EQ(ActivityText::earValue(A::Bluetooth{}, now), QString());
    EXPECT_EQ(ActivityText::earValue(CustomActivity(QStringLiteral("c"), QStringLiteral("t"), QString(), std::nullopt,
                                                    CustomActivity::State::running, std::nullopt),
                                     now),
              QString());
}

}  // namespace
}  // namespace orbly
