/*
 * Writes fractions, byte counts and rates as text through ICU, with a plain fallback when ICU
 * returns nothing; rate() builds on bytes().
 */
#include "kit/extras/stats_format.h"

#include "kit/foundation/icu_format.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orbly::StatsFormat {

QString percent(double fraction, const QLocale& locale) {
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    QString text = IcuFormat::formatPercent(clamped, locale);
    if (text.isEmpty()) {
        // The cast drops the fraction instead of rounding it: 0.256 gives 25%.
        text = QString::number(static_cast<int>(clamped * 100)) + QLatin1Char('%');
    }
    return text;
}

QString bytes(double value, bool binarySteps, const QLocale& locale) {
    static constexpr std::array<const char*, 6> kUnits = {"B", "KB", "MB", "GB", "TB", "PB"};
    const double step = binarySteps ? 1024 : 1000;
    double v = std::isfinite(value) && value > 0 ? value : 0;
    std::size_t unit = 0;
    // The bound on unit stops at PB, so larger values stay in that unit. With binary steps 1536
    // becomes 1.5 KB; in steps of 1000, 150,000,000 becomes 150 MB.
    while (v >= step && unit + 1 < kUnits.size()) {
        v /= step;
        ++unit;
    }
    const int fractionDigits = unit > 0 && v < 100 ? 1 : 0;
    QString number = IcuFormat::decimal(v, locale, 0, fractionDigits);
    if (number.isEmpty()) {
        number = QString::number(std::trunc(v), 'f', 0);
    }
    return number + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString rate(std::optional<double> bytesPerSecond, const QLocale& locale) {
    if (!bytesPerSecond) {
        return QStringLiteral("\u2014");
    }
    return bytes(*bytesPerSecond, false, locale) + QStringLiteral("/s");
}

}  // namespace orbly::StatsFormat
