/*
 * Converts between seconds since 1970 and ISO 8601 text with integer calendar arithmetic, so no
 * time zone database or locale is consulted. Formatting floors the time, splits it into a day
 * number and a second of the day, and turns the day number into a date. Parsing reads fields at
 * fixed positions, checks their ranges, then handles the optional fraction and the required zone
 * before turning the date back into a day number. The two day conversions are inverses and must
 * change together. No state is kept between calls.
 */
#include "kit/foundation/iso8601.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace orbly {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March 1, so January and February belong to the previous year and a
    // leap day falls at the year's end.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 to round down: -1 gives
    // era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The five months from March to July have 153 days, a pattern that then repeats; the formula
    // gives the days before the month without a table.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil. Day 0 becomes 719468: era 4, year 369 of that era, day 306 counted
// from March 1, hence 1970-01-01.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool isLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be 1 to 12, because it indexes the table unchecked.
unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Seconds of 0001-01-01 and 10000-01-01, the bounds of a four-digit year.
constexpr double kFirst = -62135596800.0;
constexpr double kPastLast = 253402300800.0;

}  // namespace

std::optional<std::string> formatIso8601(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970) || secondsSince1970 < kFirst ||
        secondsSince1970 >= kPastLast) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::int64_t>(std::floor(secondsSince1970));
    std::int64_t days = whole / 86400;
    std::int64_t rest = whole % 86400;
    // Before 1970 the remainder is negative, so a day is borrowed: -0.5 floors to -1, giving day
    // -1 and second 86399, 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(year),
                  month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return std::string(buffer);
}

std::optional<double> parseIso8601(std::string_view text, Iso8601ParseOptions options) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
        text[10] != 'T' || !digits(text, 11, 2, hour) || text[13] != ':' ||
        !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // The month is tested before daysInMonth uses it. A leap second (60) is refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::size_t at = 19;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        if (!options.allowFractionalSeconds) {
            return std::nullopt;
        }
        ++at;
        double scale = 0.1;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        // A dot needs at least one digit after it.
        if (at == start) {
            return std::nullopt;
        }
    }
    int offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (!digits(text, at + 1, 2, oh)) {
            return std::nullopt;
        }
        std::size_t next = at + 3;
        if (next < text.size() && text[next] == ':') {
            ++next;
        }
        if (!digits(text, next, 2, om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset = sign * (oh * 3600 + om * 60);
        at = next + 2;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Local time is ahead of UTC by the offset, so it is subtracted: 12:00+02:00 is 10:00 UTC.
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    return static_cast<double>(seconds) + fraction;
}

}  // namespace orbly
