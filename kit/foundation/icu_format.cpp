#include "kit/foundation/icu_format.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace orbly::IcuFormat {

namespace {

icu::UnicodeString unicode(QStringView text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString qString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale) {
    return icu::Locale(locale.name().toLatin1().constData());
}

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

}  // namespace

QString bestPattern(const QLocale& locale, QStringView skeleton) {
    return qString(patternFor(icuLocale(locale), skeleton));
}

QString formatWallTime(QDate date, QTime time, const QLocale& locale, QStringView skeleton) {
    if (!date.isValid()) {
        return {};
    }
    if (!time.isValid()) {
        time = QTime(0, 0);
    }
    // The wall time as if it were UTC, formatted in GMT.
    const double wallMilliseconds = static_cast<double>(date.toJulianDay() - 2440588) * 86400000.0 +
                                    static_cast<double>(time.msecsSinceStartOfDay());
    const icu::Locale icu = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(patternFor(icu, skeleton), icu, status);
    if (U_FAILURE(status)) {
        return {};
    }
    auto gregorian = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), icu, status);
    if (U_FAILURE(status)) {
        return {};
    }
    format.adoptCalendar(gregorian.release());
    icu::UnicodeString text;
    format.format(wallMilliseconds, text);
    return qString(text);
}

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

}  // namespace orbly::IcuFormat
