#pragma once

#include <QString>

#include <optional>

namespace orbly {

// One recognised stretch of speech. Times count seconds from the beginning of the audio
// the recogniser was given.
struct DictationSegment {
    QString text;
    bool isFinal = false;  // false while later results may replace it
    std::optional<double> start;
    std::optional<double> end;
    std::optional<double> confidence;  // 0...1

    // Stores the values as given, but holds a confidence to 0...1 (0 or less gives 0,
    // above 1 gives 1).
    DictationSegment(QString text, bool isFinal, std::optional<double> start = std::nullopt,
                     std::optional<double> end = std::nullopt, std::optional<double> confidence = std::nullopt);

    // Every field; doubles by value.
    bool operator==(const DictationSegment&) const = default;
};

}  // namespace orbly
