/*
 * Turns dates, numbers, sizes, durations and locale identifiers into localized text, taking Qt
 * types in and handing QString back, with ICU doing the work between. Dates take two paths: a wall
 * date and time goes through formatWall, which pins the formatter to GMT so that no zone shifts
 * it, while a real instant goes through formatPattern with a zone from icuZone. Patterns, date
 * formatters and number formatters are kept in thread_local maps, so they need no locks. Where ICU
 * reports a failure the result is an empty string, except that patternFor falls back to the
 * skeleton itself.
 */
#include "kit/foundation/icu_format.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/numberformatter.h>
#include <unicode/numfmt.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orbly::IcuFormat {

namespace {

// The length is passed along because a QStringView need not end in a NUL. The text is copied, so
// the result may outlive the view.
icu::UnicodeString unicode(QStringView text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString qString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale) {
    // ICU reads "C" as an unknown language and falls back to its root data.
    if (locale.language() == QLocale::C) {
        return icu::Locale("en_US_POSIX");
    }
    return icu::Locale(locale.name().toLatin1().constData());
}

// ICU's own rules for the zone when it knows the id; otherwise the zone's offset at the
// moment (Qt and ICU carry separate zone data, and custom "UTC+05:30" zones have no id ICU
// knows).
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone& zone, const QDateTime& instant) {
    // getGMT returns a zone that ICU owns, so the caller gets a clone it can delete.
    if (!zone.isValid()) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
    }
    const QByteArray id = zone.id();
    const icu::UnicodeString icuID = icu::UnicodeString::fromUTF8(icu::StringPiece(id.constData(), static_cast<int32_t>(id.size())));
    std::unique_ptr<icu::TimeZone> known(icu::TimeZone::createTimeZone(icuID));
    icu::UnicodeString knownID;
    // For an id it does not know, createTimeZone returns a zone named "Etc/Unknown" that behaves
    // as GMT, not null. Without this check such a zone would silently format in GMT.
    if (known && known->getID(knownID) != icu::UnicodeString(u"Etc/Unknown")) {
        return known;
    }
    // Qt gives seconds and ICU wants milliseconds: +05:30 is 19800 and becomes 19800000. The
    // offset is fixed, so this zone is right only for the instant it was made for.
    return std::make_unique<icu::SimpleTimeZone>(zone.offsetFromUtc(instant) * 1000, icuID);
}

// Finds the locale's own order and punctuation for the fields in a skeleton: "yMMMd" becomes "MMM
// d, y" in en_US. The outcome is cached per thread by locale and skeleton, the fallback included,
// so a failure is not tried again on that thread.
icu::UnicodeString patternFor(const icu::Locale& locale, QStringView skeleton) {
    thread_local std::map<std::pair<std::string, QString>, icu::UnicodeString> cache;
    auto key = std::make_pair(std::string(locale.getName()), skeleton.toString());
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::UnicodeString pattern;
    if (U_SUCCESS(status) && generator) {
        pattern = generator->getBestPattern(unicode(skeleton), status);
    }
    if (U_FAILURE(status) || pattern.isEmpty()) {
        pattern = unicode(skeleton);
    }
    cache.emplace(std::move(key), pattern);
    return pattern;
}

// The wall time as if it were UTC, formatted in GMT with a Gregorian calendar.
QString formatWall(icu::DateFormat& format, const icu::Locale& locale, QDate date, QTime time) {
    // An invalid time counts as midnight, so callers can format a date alone.
    if (!time.isValid()) {
        time = QTime(0, 0);
    }
    // Whole days since 1970-01-01 plus the time of day, in milliseconds: 1970-01-02 at 00:00:01
    // gives 86401000.
    const double wallMilliseconds = static_cast<double>(date.toJulianDay() - 2440588) * 86400000.0 +
                                    static_cast<double>(time.msecsSinceStartOfDay());
    UErrorCode status = U_ZERO_ERROR;
    // The calendar carries the zone, so replacing it also replaces the formatter's default zone,
    // which would shift the hours. It also keeps Gregorian years in locales whose default calendar
    // is another one, such as the Buddhist calendar in Thailand.
    auto gregorian = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The formatter takes ownership of the calendar, hence the release.
    format.adoptCalendar(gregorian.release());
    icu::UnicodeString text;
    format.format(wallMilliseconds, text);
    return qString(text);
}

icu::DateFormat::EStyle icuStyle(Style style) {
    switch (style) {
    case Style::none:
        return icu::DateFormat::kNone;
    case Style::shortStyle:
        return icu::DateFormat::kShort;
    case Style::mediumStyle:
        return icu::DateFormat::kMedium;
    case Style::longStyle:
        return icu::DateFormat::kLong;
    case Style::fullStyle:
        return icu::DateFormat::kFull;
    }
    // Reached only by a value outside the enumerators. With no default label above, the compiler
    // can warn when a new style is left out.
    return icu::DateFormat::kNone;
}

}  // namespace

QString bestPattern(const QLocale& locale, QStringView skeleton) {
    return qString(patternFor(icuLocale(locale), skeleton));
}

QString formatWallTime(QDate date, QTime time, const QLocale& locale, QStringView skeleton) {
    if (!date.isValid()) {
        return {};
    }
    const icu::Locale icu = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(patternFor(icu, skeleton), icu, status);
    if (U_FAILURE(status)) {
        return {};
    }
    return formatWall(format, icu, date, time);
}

QString formatWallTime(QDate date, QTime time, const QLocale& locale, Style dateStyle, Style timeStyle) {
    // One style may be none, which leaves out that part; with both none there is nothing to show.
    if (!date.isValid() || (dateStyle == Style::none && timeStyle == Style::none)) {
        return {};
    }
    const icu::Locale icu = icuLocale(locale);
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icu));
    if (!format) {
        return {};
    }
    return formatWall(*format, icu, date, time);
}

// Takes a finished pattern, not a skeleton, so the field order is the caller's and only names and
// digits follow the locale.
QString formatPattern(const QDateTime& instant, const QTimeZone& zone, const QLocale& locale, QStringView pattern) {
    if (!instant.isValid()) {
        return {};
    }
    // Making a formatter loads the locale's symbols (tens of microseconds); one per thread
    // and locale is kept, and each call sets its own pattern and zone before formatting.
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats;
    const icu::Locale icu = icuLocale(locale);
    // The lookup adds an empty slot for a new locale. If making the formatter fails, the slot
    // stays empty and the next call tries again.
    std::unique_ptr<icu::SimpleDateFormat>& format = formats[icu.getName()];
    UErrorCode status = U_ZERO_ERROR;
    if (!format) {
        auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(), icu, status);
        auto gregorian = std::make_unique<icu::GregorianCalendar>(icu, status);
        if (U_FAILURE(status)) {
            return {};
        }
        made->adoptCalendar(gregorian.release());
        format = std::move(made);
    }
    // The kept formatter still holds the pattern and zone of the previous call, so both must be
    // set before formatting. adoptTimeZone takes ownership of the new zone and deletes the old
    // one.
    format->applyPattern(unicode(pattern));
    format->adoptTimeZone(icuZone(zone, instant).release());
    icu::UnicodeString text;
    format->format(static_cast<UDate>(instant.toMSecsSinceEpoch()), text, nullptr, status);
    if (U_FAILURE(status)) {
        return {};
    }
    return qString(text);
}

QString decimal(double value, const QLocale& locale, int minFractionDigits, int maxFractionDigits) {
    if (!std::isfinite(value)) {
        return {};
    }
    minFractionDigits = std::clamp(minFractionDigits, 0, 20);
    // The minimum is clamped first because it is the lower bound here, and std::clamp needs
    // ordered bounds. A minimum of 3 with a maximum of 1 ends as 3 and 3.
    maxFractionDigits = std::clamp(maxFractionDigits, minFractionDigits, 20);
    thread_local std::map<std::tuple<std::string, int, int>, icu::number::LocalizedNumberFormatter> cache;
    const icu::Locale icu = icuLocale(locale);
    // Built from the clamped digits, so requests that end up alike share one formatter.
    auto key = std::make_tuple(std::string(icu.getName()), minFractionDigits, maxFractionDigits);
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto formatter = icu::number::NumberFormatter::withLocale(icu)
                             .precision(icu::number::Precision::minMaxFraction(minFractionDigits, maxFractionDigits))
                             .roundingMode(UNUM_ROUND_HALFEVEN);
        it = cache.emplace(std::move(key), std::move(formatter)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = it->second.formatDouble(value, status).toString(status);
    if (U_FAILURE(status)) {
        return {};
    }
    return qString(text);
}

// Steps are powers of 1000, not 1024. Below 1000 the exact count is shown; above it the value is
// scaled until it fits a unit, and the sign is put back at the end. The unit names are not
// localized, only the number is.
QString fileByteCount(std::int64_t bytes, const QLocale& locale) {
    // Units with their fraction digits ("adaptive": more digits for larger units).
    struct Unit {
        const char* name;
        int fractionDigits;
    };
    static constexpr std::array<Unit, 6> kUnits{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    // The magnitude as a double: |INT64_MIN| has no int64.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < 1000) {
        return decimal(static_cast<double>(bytes), locale, 0, 0) +
               (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    double scaled = magnitude / 1000;
    std::size_t unit = 0;
    // Move up while the value would round to 1000 in this unit.
    while (unit + 1 < kUnits.size() && scaled >= 1000 - 0.5 * std::pow(10.0, -kUnits[unit].fractionDigits)) {
        scaled /= 1000;
        ++unit;
    }
    const double value = bytes < 0 ? -scaled : scaled;
    return decimal(value, locale, 0, kUnits[unit].fractionDigits) + QLatin1Char(' ') +
           QLatin1String(kUnits[unit].name);
}

// The percent format multiplies by 100 itself, so callers pass 0.25 for 25%. Ties go to the even
// number: 0.125 gives 12%.
QString formatPercent(double fraction, const QLocale& locale) {
    if (!std::isfinite(fraction)) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !format) {
        return {};
    }
    format->setMaximumFractionDigits(0);
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    icu::UnicodeString text;
    format->format(fraction, text);
    return qString(text);
}

QString formatMilliseconds(std::int64_t milliseconds, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureFormat format(icuLocale(locale), UMEASFMT_WIDTH_SHORT, status);
    if (U_FAILURE(status)) {
        return {};
    }
    std::unique_ptr<icu::MeasureUnit> unit(icu::MeasureUnit::createMillisecond(status));
    if (U_FAILURE(status) || !unit) {
        return {};
    }
    // The measure takes ownership of the unit, hence the release.
    const icu::Measure measure(icu::Formattable(static_cast<int64_t>(milliseconds)), unit.release(), status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format.formatMeasures(&measure, 1, text, position, status);
    if (U_FAILURE(status)) {
        return {};
    }
    return qString(text);
}

QString localeDisplayName(QStringView identifier, const QLocale& displayLocale) {
    // Locale identifiers are short ASCII; anything else is no identifier ICU could name.
    constexpr qsizetype maxIdentifierLength = ULOC_FULLNAME_CAPACITY - 1;
    if (identifier.isEmpty() || identifier.size() > maxIdentifierLength) {
        return {};
    }
    for (const QChar c : identifier) {
        // Refuses spaces, control characters and non-ASCII, so the Latin-1 conversion below loses
        // nothing.
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) {
            return {};
        }
    }
    const QByteArray id = identifier.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    char language[ULOC_LANG_CAPACITY] = {};
    uloc_getLanguage(id.constData(), language, ULOC_LANG_CAPACITY, &status);
    // An identifier such as "_US" has a region but no language, and is refused.
    if (U_FAILURE(status) || language[0] == '\0') {
        return {};
    }
    const QByteArray display = icuLocale(displayLocale).getName();
    // ICU writes the bare code, with a default warning, for a language it has no name for.
    UChar languageName[ULOC_FULLNAME_CAPACITY];
    status = U_ZERO_ERROR;
    // The language is checked alone first, because the full display name would otherwise be built
    // around a bare code.
    uloc_getDisplayLanguage(id.constData(), display.constData(), languageName, ULOC_FULLNAME_CAPACITY, &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) {
        return {};
    }
    status = U_ZERO_ERROR;
    // A first call without a buffer only measures. The overflow error is the expected outcome here
    // and comes with the needed length.
    const int32_t length = uloc_getDisplayName(id.constData(), display.constData(), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR || length <= 0) {
        return {};
    }
    QString name(length, Qt::Uninitialized);
    // ICU functions return at once when handed a failed status, so the overflow from measuring
    // must be cleared first.
    status = U_ZERO_ERROR;
    // The buffer holds exactly the text with no room for a NUL. ICU reports that as a warning, not
    // a failure, and QString keeps its own terminator.
    uloc_getDisplayName(id.constData(), display.constData(), reinterpret_cast<UChar*>(name.data()), length, &status);
    if (U_FAILURE(status)) {
        return {};
    }
    return name;
}

// Leaves out a zero part unless the total is zero: 125 gives 2 hours and 5 minutes, 120 only
// hours, 45 only minutes, and 0 or a negative count gives 0 minutes.
QString formatHoursMinutes(std::int64_t minutes, const QLocale& locale) {
    const std::int64_t total = std::max<std::int64_t>(0, minutes);
    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureFormat format(icuLocale(locale), UMEASFMT_WIDTH_NARROW, status);
    if (U_FAILURE(status)) {
        return {};
    }
    // Measures own their units; an array keeps them alive until formatted.
    std::vector<icu::Measure> measures;
    measures.reserve(2);
    // Takes ownership of the unit in both branches: the new measure adopts it, or it is deleted
    // here. The shared status makes later adds do nothing after a failure, and the check below
    // then returns an empty string.
    const auto add = [&](std::int64_t value, icu::MeasureUnit* unit) {
        if (U_SUCCESS(status) && unit) {
            measures.emplace_back(icu::Formattable(static_cast<int64_t>(value)), unit, status);
        } else {
            delete unit;
        }
    };
    if (total >= 60) {
        add(total / 60, icu::MeasureUnit::createHour(status));
    }
    if (total % 60 != 0 || total == 0) {
        add(total % 60, icu::MeasureUnit::createMinute(status));
    }
    if (U_FAILURE(status) || measures.empty()) {
        return {};
    }
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    // Passing both measures in one call lets ICU join them with the locale's own separator and
    // order.
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status)) {
        return {};
    }
    return qString(text);
}

}  // namespace orbly::IcuFormat
