/*
 * Converts text to numbers and doubles to integers without depending on the process locale. The
 * two double readers share one C locale and differ in how they judge where strtod_l stopped. The
 * integer reader works digit by digit, and the double conversions saturate before they cast.
 */
#include "kit/foundation/c_number.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace orbly {
namespace {

// Created on first use and kept for the life of the process, so callers must not free it.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::optional<double> parseCDouble(std::string_view text) {
    // strtod_l skips leading white space by itself and would leave end at the start of an empty
    // text, which the whole-text check would accept as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    // strtod stops at an embedded NUL; the whole-text check below then fails, as it must.
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseLeadingCDouble(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    // An end that never moved means nothing was converted; a real 0 moves it.
    if (end == copy.c_str()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseLeadingInt64(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
        return std::nullopt;
    }
    // Accumulate as a negative number so the minimum is reachable without overflow.
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying. At -922337203685477580 a digit 8 still fits and gives the
        // minimum, while 9 makes the bound -922337203685477579 and saturates.
        if (!saturated && (value < (min + digit) / 10)) {
            saturated = true;
        }
        if (!saturated) {
            value = value * 10 - digit;
        }
    }
    if (saturated) {
        return negative ? min : std::numeric_limits<std::int64_t>::max();
    }
    if (!negative) {
        // "9223372036854775808" reaches the minimum without saturating, and negating that would
        // overflow.
        return value == min ? std::numeric_limits<std::int64_t>::max() : -value;
    }
    return value;
}

std::int64_t saturatingInt64(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or above it saturates.
    constexpr double limit = 9223372036854775808.0;
    // Both limits are tested before the cast, because casting an out-of-range double is undefined.
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// NaN and the infinities become 0 first and are then clamped, so NaN held to [5, 10] gives 5.
std::int64_t clampedInt64(double value, std::int64_t lo, std::int64_t hi) {
    const std::int64_t n = saturatingInt64(value);
    return n < lo ? lo : (n > hi ? hi : n);
}

}  // namespace orbly
