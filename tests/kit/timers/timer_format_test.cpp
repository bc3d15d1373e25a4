/*
 * Checks the conversion between typed or measured seconds and the texts shown for them. Parsing
 * takes bare numbers, clock forms and unit words and gives whole seconds from one second to 24
 * hours, or nothing. Formatting differs by purpose: countdowns round up, the stopwatch cuts off,
 * and labels round to the nearest second before choosing a form. The label texts go through the
 * localisation bundle, which the tests replace.
 */
#include "kit/timers/timer_format.h"

#include "kit/foundation/l10n.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace orbly {
namespace {

class TimerFormatTest : public ::testing::Test {
protected:
    void SetUp() override { useLanguage(QStringLiteral("en"), QLocale::c(), {}); }
    // The bundle is shared state, so the German one set by a test has to be replaced or later
    // tests would see its texts.
    void TearDown() override { useLanguage(QStringLiteral("en"), QLocale::c(), {}); }

    static void useLanguage(const QString& language, const QLocale& locale,
                            L10nBundle::Table table) {
        // The closure owns the table and returns a copy from each lookup, so the bundle can ask
        // for it after this function has returned. Other table names get no result, and the
        // language passed to the lookup plays no part.
        L10n::setBundle(std::make_shared<L10nBundle>(
            language, locale,
            [table = std::move(table)](const QString&, const QString& name)
                -> std::optional<L10nBundle::Table> {
                if (name != L10n::defaultTable) {
                    return std::nullopt;
                }
                return table;
            }));
    }
};

struct DurationCase {
    const char* text;
    // Empty means that the text must be refused.
    std::optional<double> seconds;
};

TEST_F(TimerFormatTest, ParseDurationReadsEveryForm) {
    // The limits apply before rounding: 0.01 min is 0.6 s and is refused although it would round
    // to 1, while 0.02 min is 1.2 s and gives 1. In clock forms only the first field may exceed
    // 59. A bare number after a unit takes the next smaller one, so "1h 30 15" is 3600 + 1800 + 15
    // = 5415, and "30 s 5" fails because nothing is smaller than seconds. Outer line breaks are
    // trimmed, inner ones refused. Infinite parts that cancel to NaN are refused too.
    const DurationCase cases[] = {
        // Bare numbers are minutes.
        {" 5 ", 300}, {"5", 300}, {"0.5", 30}, {"1.5", 90}, {"0x10", 960}, {"1e1", 600},
        {"1440", 86400}, {"1441", std::nullopt}, {"-1", std::nullopt}, {"0", std::nullopt},
        {"0.01", std::nullopt}, {"0.02", 1}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"1e400", std::nullopt}, {"\n5\t", 300},
        // Clock forms.
        {"1:30", 90}, {"3:30", 210}, {"1:2", 62}, {"05:07", 307}, {"1:00:00", 3600},
        {"90:00", 5400}, {"24:00:00", 86400}, {"24:00:01", std::nullopt},
        {"0:00", std::nullopt}, {"0:01", 1}, {"1:60", std::nullopt}, {"1:2:3:4", std::nullopt},
        {"5:", std::nullopt}, {":30", std::nullopt}, {"1::2", std::nullopt},
        {"1:3a", std::nullopt}, {"1.5:30", std::nullopt}, {"-1:30", std::nullopt},
        {"00000000000000000000000001:30", 90},
        {"99999999999999999999999999:00", std::nullopt},
        // Unit words.
        {"5M", 300}, {"1h", 3600}, {"1 hour", 3600}, {"1hr", 3600}, {"2 hrs 15 mins", 8100},
        {"45 sec", 45}, {"90s", 90}, {"1h30", 5400}, {"1h 30", 5400}, {"1 h 30 m", 5400},
        {"1h30m", 5400}, {"2m 30", 150}, {"1h 30 15", 5415}, {"1h -30m", 1800},
        {"1.5 min", 90}, {"89.5 s", 90}, {"30 s 5", std::nullopt}, {"5 5m", std::nullopt},
        {"1 hour and 5 minutes", std::nullopt}, {"5 μs", std::nullopt},
        {"5 mín", std::nullopt}, {"86401 s", std::nullopt}, {"86400 s", 86400},
        {"1h\n30m", std::nullopt}, {"1e999h -1e999h 5m", std::nullopt},
        {"", std::nullopt}, {" \n ", std::nullopt}, {"timer", std::nullopt},
    };
    for (const DurationCase& c : cases) {
        EXPECT_EQ(TimerFormat::parseDuration(QString::fromUtf8(c.text)), c.seconds) << c.text;
    }
}

TEST_F(TimerFormatTest, ParseUnitsIsUnboundedAndUnrounded) {
    // This step only adds up the units. The range check, the rounding and the reading of a bare
    // number as minutes belong to parseDuration, so 48 hours, a quarter second and a negative sum
    // pass here, while "5" does not.
    EXPECT_EQ(TimerFormat::parseUnits(u"0.25s"), 0.25);
    EXPECT_EQ(TimerFormat::parseUnits(u"48h"), 172800.0);
    EXPECT_EQ(TimerFormat::parseUnits(u"-5m"), -300.0);
    EXPECT_EQ(TimerFormat::parseUnits(u""), std::nullopt);
    EXPECT_EQ(TimerFormat::parseUnits(u"   "), std::nullopt);
    EXPECT_EQ(TimerFormat::parseUnits(u"5"), std::nullopt);
    // Upper case is not a unit: callers lower-case first.
    EXPECT_EQ(TimerFormat::parseUnits(u"5M"), std::nullopt);
}

TEST_F(TimerFormatTest, ClockTexts) {
    // Hours appear from 3600 s on and do not wrap into days, so 90000 s reads 25:00:00. Negative
    // values show as zero.
    const struct {
        std::int64_t seconds;
        const char* text;
    } clocks[] = {{0, "0:00"},        {75, "1:15"},        {3599, "59:59"},
                  {3600, "1:00:00"},  {90000, "25:00:00"}, {3605, "1:00:05"},
                  {-5, "0:00"}};
    for (const auto& c : clocks) {
        EXPECT_EQ(TimerFormat::clock(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
    EXPECT_EQ(TimerFormat::twoDigits(0), u"00");
    EXPECT_EQ(TimerFormat::twoDigits(9), u"09");
    EXPECT_EQ(TimerFormat::twoDigits(10), u"10");
    EXPECT_EQ(TimerFormat::twoDigits(123), u"123");

    // Countdowns round up, so 0:00 does not appear while a fraction of a second is still left: 0.2
    // reads 0:01 and 59.01 carries over to 1:00.
    EXPECT_EQ(TimerFormat::countdown(0.2), u"0:01");
    EXPECT_EQ(TimerFormat::countdown(59.01), u"1:00");
    EXPECT_EQ(TimerFormat::countdown(-3), u"0:00");
    EXPECT_EQ(TimerFormat::countdown(std::nan("")), u"0:00");
    // The stopwatch cuts off after the tenth instead of rounding, so it does not show time that
    // has not passed yet: 61.37 gives .3 and 3600.05 gives .0.
    EXPECT_EQ(TimerFormat::stopwatch(61.37), u"1:01.3");
    EXPECT_EQ(TimerFormat::stopwatch(3600.05), u"1:00:00.0");
    EXPECT_EQ(TimerFormat::stopwatch(-1), u"0:00.0");
    // Out-of-range input still gives a text rather than undefined behaviour.
    EXPECT_FALSE(TimerFormat::countdown(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST_F(TimerFormatTest, LabelCases) {
    // Rounding comes first, which is why 59.5 is already "1 min". Whole minutes then use unit
    // words, while a rest of seconds forces the clock form: 5400 is "1 h 30 min", but 90 is "1:30"
    // and 3605 is "1:00:05".
    const struct {
        double seconds;
        const char* text;
    } labels[] = {{1, "1 s"},        {45, "45 s"},       {59.4, "59 s"},   {59.5, "1 min"},
                  {90, "1:30"},      {300, "5 min"},     {600, "10 min"},  {1500, "25 min"},
                  {3600, "1 h"},     {5400, "1 h 30 min"}, {3605, "1:00:05"}, {86400, "24 h"}};
    for (const auto& c : labels) {
        EXPECT_EQ(TimerFormat::label(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

TEST_F(TimerFormatTest, LabelTextsAreLocalised) {
    // The English format serves as the key. "%lld h" is left out of the table on purpose of the
    // check below: a text without a translation falls back to its key, so 3600 s still reads "1
    // h".
    useLanguage(QStringLiteral("de"), QLocale(QLocale::German),
                {{QStringLiteral("%lld min"), QStringLiteral("%lld Min.")},
                 {QStringLiteral("%lld h %lld min"), QStringLiteral("%lld Std. %lld Min.")},
                 {QStringLiteral("%lld s"), QStringLiteral("%lld Sek.")}});
    EXPECT_EQ(TimerFormat::label(600), u"10 Min.");
    EXPECT_EQ(TimerFormat::label(5400), u"1 Std. 30 Min.");
    EXPECT_EQ(TimerFormat::label(3600), u"1 h");
    EXPECT_EQ(TimerFormat::label(5), u"5 Sek.");
}

TEST_F(TimerFormatTest, PresetsAreOneFiveTenAndTwentyFiveMinutes) {
    // The values are seconds, in rising order.
    EXPECT_EQ(TimerFormat::presets, (std::array<double, 4>{60, 300, 600, 1500}));
}

}  // namespace
}  // namespace orbly
