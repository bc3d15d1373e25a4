/*
 * Turns byte counts into short decimal texts in a spaced and a compact form. Both clamp negatives
 * to zero, print up to 999 bytes exactly, then divide by 1000 until the value fits the unit or the
 * last unit is reached.
 */
#include "kit/notch/byte_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace orbly {

namespace {

// "%.1f" in the C form, with a trailing ".0" dropped.
QString oneDecimal(double value) {
    char buffer[64];
    // to_chars gives printf's C form whatever the process locale.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (text.endsWith(QLatin1String(".0"))) {
        text.chop(2);
    }
    return text;
}

QString roundedInteger(double value) {
    return QString::number(static_cast<long long>(std::round(value)));
}

}  // namespace

QString ByteText::standard(std::int64_t bytes) {
    if (bytes < 0) {
        bytes = 0;
    }
    if (bytes <= 999) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    static constexpr std::array<const char*, 4> units{"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    // The bound on unit keeps the index inside the table, so very large counts stay in TB: 5000 TB
    // prints as "5000 TB".
    while (value >= 999.95 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    const QString number = value >= 100 ? roundedInteger(value) : oneDecimal(value);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString ByteText::compact(std::int64_t bytes) {
    if (bytes < 0) {
        bytes = 0;
    }
    if (bytes <= 999) {
        return QString::number(bytes) + QLatin1Char('B');
    }
    static constexpr std::array<char, 4> units{'K', 'M', 'G', 'T'};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    // From 999.5 on, rounding would print "1000K". 999500 bytes therefore become 0.9995 of the
    // next unit, which oneDecimal writes as "1.0" and shortens, giving "1M".
    while (value >= 999.5 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    const QString number = value < 10 ? oneDecimal(value) : roundedInteger(value);
    return number + QLatin1Char(units[unit]);
}

}  // namespace orbly
