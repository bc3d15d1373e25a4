#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orbly {

// One download in progress.
struct DownloadActivity {
    QString id;
    QString name;
    // The completed fraction, 0...1; absent while it is not known.
    std::optional<double> fraction;
    // Bytes reached so far, never negative.
    std::int64_t bytes = 0;

    // Holds the fraction to 0...1 (a NaN becomes absent) and a negative count to 0.
    DownloadActivity(QString id, QString name, std::optional<double> fraction, std::int64_t bytes);

    bool operator==(const DownloadActivity& other) const;
};

// A fraction or progress held to 0...1; a NaN is no value at all.
std::optional<double> clampedFraction(std::optional<double> value);

// The whole per cent a fraction has reached, rounded down: the largest k with k / 100 at
// most the fraction, so 0.57 gives 57 even though 0.57 × 100 is 56.99… in binary. A
// non-finite fraction gives 0.
std::int64_t wholePercentDown(double fraction);

}  // namespace orbly
