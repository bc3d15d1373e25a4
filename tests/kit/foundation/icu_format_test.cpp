/*
 * Pins the text IcuFormat gives for dates, times, numbers, byte counts, percentages, milliseconds
 * and relative times in several locales. Most tests are tables of input and exact expected text,
 * so a change in ICU's locale data can fail them even if the formatter stays the same. Invalid
 * dates, non-finite numbers and unusable patterns are expected to give an empty string. The
 * current time and the zone are passed in where they matter, so the results do not hang on the
 * machine's clock or settings.
 */
#include "kit/foundation/icu_format.h"

#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace orbly {
namespace {

TEST(IcuFormat, SkeletonsFollowTheLocale) {
    const QDate date(2025, 3, 7);  // a Friday
    const QTime time(14, 5);
    const struct {
        QLocale locale;
        // A skeleton names the wanted fields, not their order: the locale turns EEEdMMM into "Fri,
        // 7 Mar" or "Fri, Mar 7". The letter j stands for the locale's preferred hour, 24-hour or
        // 12-hour.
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
    // Checking the two ends leaves the special space between them out of the comparison.
    EXPECT_TRUE(american.startsWith(u"2:05")) << american.toStdString();
    EXPECT_TRUE(american.endsWith(u"PM")) << american.toStdString();
    // This shows the step in between: j has become HH, the two-digit 24-hour field.
    EXPECT_EQ(IcuFormat::bestPattern(QLocale(QLocale::German, QLocale::Germany), u"jmm"), u"HH:mm");
}

TEST(IcuFormat, TheWallTimeIsTakenAsGiven) {
    // No zone is applied: the text is the wall time whatever the process's zone.
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    // A moment before 1970 is negative when counted from the epoch, so this row catches wrong
    // rounding or sign handling there.
    EXPECT_EQ(IcuFormat::formatWallTime(QDate(1969, 12, 31), QTime(23, 59), british, u"jmm"), u"23:59");
    // Central European clocks skip 02:30 on this date, so applying such a zone would shift the
    // text.
    EXPECT_EQ(IcuFormat::formatWallTime(QDate(2025, 3, 30), QTime(2, 30), british, u"jmm"), u"02:30");
    // An invalid date gives an empty string even though the time is valid.
    EXPECT_TRUE(IcuFormat::formatWallTime(QDate(), QTime(1, 0), british, u"jmm").isEmpty());
}

TEST(IcuFormat, DateAndTimeStylesFollowTheLocale) {
    using IcuFormat::Style;
    const QDate date(2025, 3, 4);  // a Tuesday
    const QTime time(9, 15, 42);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QLocale locale;
        // Date and time have separate styles, and none leaves that part out.
        Style dateStyle;
        Style timeStyle;
        // The narrow no-break space before AM is written as an escape, since it would look like a
        // plain space in the source.
        const char16_t* text;
    } cases[] = {
        {american, Style::longStyle, Style::none, u"March 4, 2025"},
        {american, Style::fullStyle, Style::none, u"Tuesday, March 4, 2025"},
        {american, Style::shortStyle, Style::none, u"3/4/25"},
        {american, Style::none, Style::shortStyle, u"9:15\u202fAM"},
        {german, Style::longStyle, Style::none, u"4. März 2025"},
        {german, Style::none, Style::shortStyle, u"09:15"},
        {german, Style::none, Style::mediumStyle, u"09:15:42"},
        {german, Style::mediumStyle, Style::shortStyle, u"04.03.2025, 09:15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::formatWallTime(date, time, c.locale, c.dateStyle, c.timeStyle), QString::fromUtf16(c.text))
            << c.locale.name().toStdString() << " " << static_cast<int>(c.dateStyle) << "/"
            << static_cast<int>(c.timeStyle);
    }
    // The wall time is taken as given, as with skeletons.
    EXPECT_EQ(IcuFormat::formatWallTime(QDate(1969, 12, 31), QTime(23, 59), german, Style::shortStyle, Style::shortStyle),
              u"31.12.69, 23:59");
    // With both parts left out there is nothing to write.
    EXPECT_TRUE(IcuFormat::formatWallTime(date, time, american, Style::none, Style::none).isEmpty());
    EXPECT_TRUE(IcuFormat::formatWallTime(QDate(), time, american, Style::longStyle, Style::none).isEmpty());
}

TEST(IcuFormat, DecimalsKeepTheirFractionLimits) {
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        double value;
        const QLocale* locale;
        // The minimum pads with zeros and the maximum rounds. Ties go to the even digit: 1234.5
        // becomes 1,234 but 1235.5 becomes 1,236, and -0.75 becomes -0.8.
        int minDigits;
        int maxDigits;
        const char16_t* text;
    } cases[] = {
        {1234.5, &american, 0, 0, u"1,234"},  // half to even
        {1235.5, &american, 0, 0, u"1,236"},
        {1.25, &american, 0, 1, u"1.2"},
        {2.0, &american, 0, 2, u"2"},     // unpadded
        {2.0, &american, 2, 2, u"2.00"},  // padded
        {1234.56, &german, 0, 1, u"1.234,6"},
        {-0.75, &american, 0, 1, u"-0.8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::decimal(c.value, *c.locale, c.minDigits, c.maxDigits), QString::fromUtf16(c.text))
            << c.value;
    }
    // NaN and infinity give no text, where ICU itself would write a symbol for them.
    EXPECT_TRUE(IcuFormat::decimal(std::numeric_limits<double>::quiet_NaN(), american, 0, 2).isEmpty());
    EXPECT_TRUE(IcuFormat::decimal(std::numeric_limits<double>::infinity(), american, 0, 2).isEmpty());
}

TEST(IcuFormat, FileByteCountsStepByThousands) {
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const struct {
        std::int64_t bytes;
        // Fraction digits grow with the unit: none for KB, up to one for MB, up to two from GB on.
        // The unit is chosen after rounding: 999,499 bytes round to 999 KB, while 999,500 round to
        // 1000 KB and so move on to 1 MB. Halves go to even, so -2500 is -2 KB.
        const char16_t* text;
    } cases[] = {
        {0, u"0 bytes"},
        {1, u"1 byte"},
        {999, u"999 bytes"},
        {1000, u"1 KB"},
        {800000, u"800 KB"},
        {999499, u"999 KB"},
        {999500, u"1 MB"},  // rounds to 1000 KB: the next unit
        {1200000, u"1.2 MB"},
        {2400000, u"2.4 MB"},
        {1000000, u"1 MB"},
        {1234567890, u"1.23 GB"},
        {999999999999, u"1 TB"},
        {-2500, u"-2 KB"},
        {std::numeric_limits<std::int64_t>::max(), u"9.22 EB"},
        {std::numeric_limits<std::int64_t>::min(), u"-9.22 EB"},
    };
    // The smallest int64 is in the table because its magnitude does not fit in an int64: negating
    // it to get a positive count would overflow.
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::fileByteCount(c.bytes, american), QString::fromUtf16(c.text)) << c.bytes;
    }
    EXPECT_EQ(IcuFormat::fileByteCount(2400000, QLocale(QLocale::German, QLocale::Germany)), u"2,4 MB");
}

TEST(IcuFormat, PercentFollowsTheLocale) {
    const struct {
        QLocale locale;
        // A fraction of one, not a percentage. 0.425 is 42.5 percent and goes down to 42, while
        // 0.435 is 43.5 and goes up to 44.
        double fraction;
        // Arabic for Egypt uses its own digits and percent sign, followed by an invisible
        // direction mark, U+061C. All of these are escaped here to keep the expected text readable
        // in the source.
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

TEST(IcuFormat, MillisecondsInTheShortMeasureFormat) {
    const struct {
        QLocale locale;
        // The count stays in milliseconds however large it is: 1000 is not turned into one second.
        // Its grouping mark follows the locale, and the C locale has none.
        std::int64_t milliseconds;
        const char16_t* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 150, u"150 ms"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 0, u"0 ms"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1000, u"1,000 ms"},
        {QLocale(QLocale::German, QLocale::Germany), 1000, u"1.000 ms"},
        {QLocale::c(), 1000, u"1000 ms"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::formatMilliseconds(c.milliseconds, c.locale), QString::fromUtf16(c.text))
            << c.locale.name().toStdString() << " " << c.milliseconds;
    }
}

TEST(IcuFormat, RelativeTimesTakeTheLargestWholeUnit) {
    // A fixed reference moment, so the expected texts do not change with the day the test runs.
    const QDateTime now(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        QDateTime date;
        QLocale locale;
        // The largest unit that fits at least once wins and the rest is cut off: 13 days are one
        // week, 2 h 59 min are two hours. One minute short of a calendar month leaves 27 whole
        // days, hence three weeks. A difference of zero is worded as future.
        const char16_t* text;
    } cases[] = {
        {now.addSecs(-5 * 60), english, u"5 min. ago"},
        {now.addSecs(-5 * 60), QLocale(QLocale::German, QLocale::Germany), u"vor 5 Min."},
        // Whole units toward zero: 119 s is one minute, 59 s still seconds.
        {now.addSecs(-119), english, u"1 min. ago"},
        {now.addSecs(-59), english, u"59 sec. ago"},
        {now, english, u"in 0 sec."},
        {now.addSecs(2 * 3600 + 59 * 60), english, u"in 2 hr."},
        {now.addDays(-3), english, u"3 days ago"},
        {now.addDays(-13), english, u"1 wk. ago"},
        // Calendar months and years: 15 February is one month before 15 March.
        {QDateTime(QDate(2026, 2, 15), QTime(12, 0), QTimeZone::utc()), english, u"1 mo. ago"},
        {QDateTime(QDate(2026, 2, 15), QTime(12, 1), QTimeZone::utc()), english, u"3 wk. ago"},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()), english, u"2 yr. ago"},
        // The date's own zone does not matter, only the moment.
        {now.addSecs(-5 * 60).toTimeZone(QTimeZone("Asia/Tokyo")), english, u"5 min. ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::relativeDateTimeShort(c.date, now, c.locale), QString::fromUtf16(c.text))
            << c.date.toString(Qt::ISODate).toStdString();
    }
    // Either end being invalid is enough to give no text.
    EXPECT_TRUE(IcuFormat::relativeDateTimeShort(QDateTime(), now, english).isEmpty());
    EXPECT_TRUE(IcuFormat::relativeDateTimeShort(now, QDateTime(), english).isEmpty());
}

TEST(IcuFormat, PatternsAreWrittenInTheLocaleAndZone) {
    // 23:30 UTC on Wednesday 31 December 2025.
    const QDateTime instant(QDate(2025, 12, 31), QTime(23, 30), QTimeZone::utc());
    // Berlin is one hour ahead in winter, so there the instant is 00:30 on 1 January 2026. Day,
    // weekday and year all differ from UTC, and ignoring the zone would show in the text.
    const QTimeZone berlin("Europe/Berlin");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    const struct {
        // The offset of 5 h 30 min moves 23:30 to 05:00 on the next day.
        QTimeZone zone;
        QLocale locale;
        // Unlike a skeleton, a pattern is followed literally: field order and punctuation stay as
        // given, and quoted text such as 'um' is copied.
        const char16_t* pattern;
        const char16_t* text;
    } cases[] = {
        {berlin, german, u"EEEE, d. MMMM yyyy 'um' HH:mm", u"Donnerstag, 1. Januar 2026 um 00:30"},
        {QTimeZone::utc(), german, u"EEEE", u"Mittwoch"},
        {berlin, QLocale(QLocale::English, QLocale::UnitedStates), u"VV xxx", u"Europe/Berlin +01:00"},
        // A zone ICU does not know by name is written by its offset.
        {QTimeZone(5 * 3600 + 1800), german, u"HH:mm xxx", u"05:00 +05:30"},
        // No valid zone: UTC.
        {QTimeZone(), german, u"HH:mm", u"23:30"},
        // The C locale is ICU's POSIX one: ASCII digits whatever the user's locale.
        {berlin, QLocale::c(), u"yyyy-MM-dd", u"2026-01-01"},
        {berlin, egyptian, u"yyyy", u"\u0662\u0660\u0662\u0666"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::formatPattern(instant, c.zone, c.locale, c.pattern), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.pattern).toStdString();
    }
    // A letter that is no pattern field, and a moment that is not valid, give nothing.
    EXPECT_TRUE(IcuFormat::formatPattern(instant, berlin, german, u"hello").isEmpty());
    // The same instant, zone and locale work with a valid pattern, so the empty result above comes
    // from the pattern.
    EXPECT_EQ(IcuFormat::formatPattern(instant, berlin, german, u"yyyy"), u"2026");
    EXPECT_TRUE(IcuFormat::formatPattern(QDateTime(), berlin, german, u"yyyy").isEmpty());
}

}  // namespace
}  // namespace orbly
