#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orbly {

// Reads a number from outside text the way C's strtod does in the C locale, whatever
// the process locale: sign, decimal and hex forms, "inf" and "nan" are accepted. The
// whole text must be the number: leading or trailing spaces, an empty text or any
// text after the number give nothing.
std::optional<double> parseCDouble(std::string_view text);

// The leading number of a text in the C form, after leading white space, ignoring what
// follows it ("1.5abc" gives 1.5), as the platform's loose text-to-number readers do.
// Nothing when no number starts the text.
std::optional<double> parseLeadingCDouble(std::string_view text);

// The leading decimal integer of a text (white space, optional sign, digits), saturating
// at the int64 limits; nothing when no digit starts it.
std::optional<std::int64_t> parseLeadingInt64(std::string_view text);

// The one conversion from double to integer: truncates toward zero, saturates at the
// int64 limits, and gives 0 for NaN and the infinities.
std::int64_t saturatingInt64(double value);

// saturatingInt64 held to [lo, hi].
std::int64_t clampedInt64(double value, std::int64_t lo, std::int64_t hi);

}  // namespace orbly
