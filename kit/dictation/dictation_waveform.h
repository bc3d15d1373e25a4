#pragma once

#include <QList>

#include <optional>

namespace orbly {

// The scrolling level bars of the listening ear and card: at most 30 new bars a second,
// each the loudest level heard since the last one.
struct DictationWaveform {
    static constexpr int barCount = 8;
    static constexpr double publishRate = 30;
    static constexpr double restingLevel = 0.12;
    // Drawn when there is no live level.
    static const QList<double>& sampleBars();

    QList<double> bars;                 // oldest first, each 0.12 … 1
    std::optional<double> lastPublish;  // seconds on the caller's clock
    std::optional<double> pending;      // loudest level since the last bar

    // At least one bar, all resting.
    explicit DictationWaveform(int count = barCount);

    // Returns whether a bar was published. A level that is not finite counts as silence.
    bool push(double level, double now);
    void reset();
    // The bars in `count` buckets, each its loudest bar; the bars themselves when there
    // are no more buckets than bars; nothing for fewer than one bucket.
    QList<double> resampled(int count) const;

    bool operator==(const DictationWaveform&) const = default;
};

}  // namespace orbly
