#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QTimeZone>

#include <cstdint>

// Formats Qt 6.4 lacks, through ICU. Qt code only: nothing here reaches orbly_kit_core.
// QLocale::c() stands for ICU's en_US_POSIX: ASCII digits, English names, no grouping.
namespace orbly::IcuFormat {

// The locale's own pattern for a date skeleton ("jmm" → "h:mm a" in en_US, "HH:mm" in
// de_DE). The skeleton itself when ICU has no better one. Patterns are kept per thread.
QString bestPattern(const QLocale& locale, QStringView skeleton);

// A wall time, already computed in the caller's time zone, formatted with the locale's
// pattern for the skeleton. ICU sees only the wall time, so zones that Qt knows and ICU
// does not still give the same text. Empty when the date is invalid or ICU fails.
QString formatWallTime(QDate date, QTime time, const QLocale& locale, QStringView skeleton);

// The date and time styles of the platform's locale data (CLDR's). In en_US the long date
// is "March 4, 2025" and the full one adds the weekday (Qt's LongFormat is the full style);
// the short time is "9:15 AM" (with a narrow no-break space before AM).
enum class Style { none, shortStyle, mediumStyle, longStyle, fullStyle };

// A wall time, already computed in the caller's time zone, in the locale's date style and
// time style, joined as the locale joins them; a style of none leaves that half out. Empty
// when both styles are none, the date is invalid or ICU fails.
QString formatWallTime(QDate date, QTime time, const QLocale& locale, Style dateStyle, Style timeStyle);

// A moment written with a TR35 date pattern exactly as given ("yyyy-MM-dd", "EEEE",
// "d. MMMM 'um' HH:mm"), in the locale and in the time zone (UTC when the zone is not
// valid). Zone fields name the zone; a zone ICU does not know is written as its offset at
// that moment. Empty when the moment is not valid or ICU refuses the pattern (a letter that
// is no pattern field, such as "l"), rather than a half-written text.
QString formatPattern(const QDateTime& instant, const QTimeZone& zone, const QLocale& locale, QStringView pattern);

// A number in the locale's decimal form (digits, separators, grouping) with
// `minFractionDigits` to `maxFractionDigits` fraction digits, rounded half to even as the
// platform's number formatter does. Empty for a non-finite value or when ICU fails.
QString decimal(double value, const QLocale& locale, int minFractionDigits, int maxFractionDigits);

// A file size in the file byte-count style: steps of 1000, "bytes" below 1 KB ("1 byte",
// "0 bytes"), whole KB, one fraction digit for MB and two from GB up, unpadded ("800 KB",
// "2.4 MB", "1 GB"); a value that rounds to 1000 of a unit is written in the next one.
// The number follows the locale; the units are not translated.
QString fileByteCount(std::int64_t bytes, const QLocale& locale);
// A fraction as the locale's percentage with no fraction digits (0.8 → "80%" in en_US,
// "80 %" in de_DE, "٨٠٪" in ar_EG), rounded half to even. Empty when the value is not
// finite or ICU fails, so callers pick their own stand-in.
QString formatPercent(double fraction, const QLocale& locale);

// Whole milliseconds in the locale's short measure format ("150 ms" in en_US, "150 ms" in
// de_DE, "١٥٠ مللي ث" in ar_EG). Empty when ICU fails, so callers pick their own stand-in.
QString formatMilliseconds(std::int64_t milliseconds, const QLocale& locale);

// The name of a locale identifier ("de-CH", "zh_Hant_TW") in the display locale's language
// ("German (Switzerland)" in en_US, "Deutsch (Schweiz)" in de_DE). Empty when ICU has no
// name for its language (an unknown code, no language at all) or the identifier is not a
// short ASCII identifier, so callers pick their own stand-in.
QString localeDisplayName(QStringView identifier, const QLocale& displayLocale);

// Whole minutes as hours and minutes in the locale's narrow measure format, units whose
// value is zero left out ("2h 5m", "1h", "45m" in en_US); zero is "0m". A negative count
// reads as zero. Empty when ICU fails, so callers pick their own stand-in.
QString formatHoursMinutes(std::int64_t minutes, const QLocale& locale);

}  // namespace orbly::IcuFormat
