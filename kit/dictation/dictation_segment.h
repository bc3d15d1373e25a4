#pragma once

#include "kit/calls/call_context.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <expected>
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

    // Keys "text", "isFinal", "start", "end", "confidence"; absent optionals are left out.
    // Decoding requires the first two and holds a confidence to 0...1 as the initialiser does.
    nlohmann::json encode() const;
    static std::expected<DictationSegment, CallCodingError> decode(const nlohmann::json& object);

    // Every field; doubles by value.
    bool operator==(const DictationSegment&) const = default;
};

}  // namespace orbly
