/*
 * Pins what a DictationSegment does with its constructor values: confidence is clamped to the
 * range 0 to 1 and may be absent, while text and times are stored untouched, even when padded,
 * negative or reversed.
 */
#include "kit/dictation/dictation_segment.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace orbly {
namespace {

TEST(DictationSegmentTest, ConfidenceIsHeldToZeroToOne) {
    const struct {
        std::optional<double> given;
        std::optional<double> stored;
    } cases[] = {
        {1.7, 1.0}, {-0.2, 0.0}, {0.0, 0.0}, {1.0, 1.0}, {0.35, 0.35},
        {std::numeric_limits<double>::infinity(), 1.0}, {-std::numeric_limits<double>::infinity(), 0.0},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const DictationSegment segment(QStringLiteral("hi"), true, 0.0, 1.0, c.given);
        // The -99 only labels the case without a confidence in a failure message.
        EXPECT_EQ(segment.confidence, c.stored) << (c.given ? *c.given : -99);
    }
}

TEST(DictationSegmentTest, TimesAreKeptAsGiven) {
    const DictationSegment segment(QStringLiteral(" hi "), false, -3.0, -4.0);
    EXPECT_EQ(segment.text, QStringLiteral(" hi "));
    EXPECT_EQ(segment.start, -3.0);
    EXPECT_EQ(segment.end, -4.0);
    // Only the Boolean differs here, so equality has to include it.
    EXPECT_NE(segment, DictationSegment(QStringLiteral(" hi "), true, -3.0, -4.0));
}

}  // namespace
}  // namespace orbly
