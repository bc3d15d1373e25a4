#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace orbly {

// Typed durations to seconds and seconds to the short texts of the Timers jar.
namespace TimerFormat {

// 1, 5, 10 and 25 minutes.
inline constexpr std::array<double, 4> presets = {60.0, 300.0, 600.0, 1500.0};

inline constexpr double minimumDuration = 1.0;
inline constexpr double maximumDuration = 86400.0;

// A typed duration: "m:ss" or "h:mm:ss", a bare number of minutes, or numbers with unit
// words ("1h 30", "90s"). Whole seconds between 1 and 86400, or nothing.
std::optional<double> parseDuration(QStringView text);

// Numbers followed by unit words, in text already trimmed and lower-cased; the sum in
// seconds, neither bounded nor rounded.
std::optional<double> parseUnits(QStringView text);

// "m:ss" below an hour, "h:mm:ss" from an hour on. Negative input counts as 0.
QString clock(std::int64_t seconds);
// Seconds left, rounded up, as a clock text.
QString countdown(double secondsLeft);
// Elapsed seconds as a clock text with a tenths digit.
QString stopwatch(double elapsedSeconds);
// The default label of a timer of that length ("45 s", "1:30", "25 min", "1 h 30 min").
QString label(double seconds);
// The number with a leading zero below 10. Negative input counts as 0.
QString twoDigits(std::int64_t value);

}  // namespace TimerFormat

}  // namespace orbly
