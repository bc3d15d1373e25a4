#include "kit/foundation/icu_format.h"

#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orbly {
namespace {

TEST(IcuFormat, SkeletonsFollowTheLocale) {
    const QDate date(2025, 3, 7);  // a Friday
    const QTime time(14, 5);
    const struct {
        QLocale locale;
        const char16_t* skeleton;
        const char16_t* text;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), u"jmm", u"14:05"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), u"jmm", u"14:05"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), u"EEEdMMM", u"Fri, 7 Mar"},
        {QLocale(QLocale::English, QLocale::UnitedStates), u"EEEdMMM", u"Fri, Mar 7"},
        {QLocale(QLocale::English, QLocale::UnitedStates), u"MMMd", u"Mar 7"},
        {QLocale(QLocale::German, QLocale::Germany), u"EEE", u"Fr"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::formatWallTime(date, time, c.locale, c.skeleton), QString::fromUtf16(c.text))
            << c.locale.name().toStdString();
    }
    // en_US has a 12-hour clock; ICU puts a narrow no-break space before the day period.
    const QString american = IcuFormat::formatWallTime(date, time, QLocale(QLocale::English, QLocale::UnitedStates), u"jmm");
    EXPECT_TRUE(american.startsWith(u"2:05")) << american.toStdString();
    EXPECT_TRUE(american.endsWith(u"PM")) << american.toStdString();
    EXPECT_EQ(IcuFormat::bestPattern(QLocale(QLocale::German, QLocale::Germany), u"jmm"), u"HH:mm");
}

TEST(IcuFormat, TheWallTimeIsTakenAsGiven) {
    // No zone is applied: the text is the wall time whatever the process's zone.
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(IcuFormat::formatWallTime(QDate(1969, 12, 31), QTime(23, 59), british, u"jmm"), u"23:59");
    EXPECT_EQ(IcuFormat::formatWallTime(QDate(2025, 3, 30), QTime(2, 30), british, u"jmm"), u"02:30");
    EXPECT_TRUE(IcuFormat::formatWallTime(QDate(), QTime(1, 0), british, u"jmm").isEmpty());
}

TEST(IcuFormat, PercentFollowsTheLocale) {
    const struct {
        QLocale locale;
        double fraction;
        const char16_t* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.8, u"80%"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1.0, u"100%"},
        // The locale's own spacing, sign position and digits.
        {QLocale(QLocale::German, QLocale::Germany), 0.85, u"85\u00A0%"},
        {QLocale(QLocale::Turkish, QLocale::Turkey), 0.95, u"%95"},
        {QLocale(QLocale::Arabic, QLocale::Egypt), 0.8, u"\u0668\u0660\u066A\u061C"},
        // No fraction digits, halves to even.
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.425, u"42%"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0.435, u"44%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::formatPercent(c.fraction, c.locale), QString::fromUtf16(c.text))
            << c.locale.name().toStdString() << " " << c.fraction;
    }
    EXPECT_TRUE(IcuFormat::formatPercent(std::nan(""), QLocale(QLocale::English)).isEmpty());
}

}  // namespace
}  // namespace orbly
