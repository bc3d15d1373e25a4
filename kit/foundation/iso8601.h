#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orbly {

// Dates in files are ISO 8601 in UTC with whole seconds and "Z":
// "2026-12-16T05:05:06Z". Times are seconds since 1970.

// Drops any fraction (toward the earlier second, also before 1970). Nothing for a
// non-finite time or a year outside 0001…9999.
std::optional<std::string> formatIso8601(double secondsSince1970);

struct Iso8601ParseOptions {
    // Accept ".123" after the seconds. Off by default: the standard form has none.
    bool allowFractionalSeconds = false;
};

// "YYYY-MM-DDTHH:MM:SS" with "Z" or an offset "+HH:MM"/"+HHMM"; fields are range checked
// (no 25:00, no February 30). Nothing for anything else.
std::optional<double> parseIso8601(std::string_view text, Iso8601ParseOptions options = {});

}  // namespace orbly
