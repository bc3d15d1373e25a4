#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The statistics card's numbers as text, in the locale's digits and separators. Never
// fails: non-finite and negative numbers are written as 0.
namespace orbly::StatsFormat {

// The fraction clamped to 0…1 as the locale's percentage without fraction digits.
QString percent(double fraction, const QLocale& locale);
// A byte count or rate with units B, KB, MB, GB, TB, PB in steps of 1000 (or 1024): one
// fraction digit below 100 of a unit above bytes, halves to even ("1.5 KB", "150 MB").
QString bytes(double value, bool binarySteps, const QLocale& locale);
// Bytes per second ("2.5 MB/s"); "—" without a value.
QString rate(std::optional<double> bytesPerSecond, const QLocale& locale);

}  // namespace orbly::StatsFormat
