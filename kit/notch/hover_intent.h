#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace orbly {

// Watches the pointer's last moments before the notch and stretches or shortens the hover
// delay: heading straight up opens sooner, sweeping along the top edge opens later.
struct HoverIntent {
    struct Sample {
        double x = 0;
        double y = 0;
        double t = 0;
        bool operator==(const Sample&) const = default;
    };
    enum class Approach { direct, sweeping, neutral };

    static constexpr std::size_t maxSamples = 12;

    double horizon = 0;  // seconds after which a sample is dropped
    std::vector<Sample> samples;  // oldest first

    explicit HoverIntent(double horizon) : horizon(horizon) {}

    void record(double x, double y, double t);
    void reset() { samples.clear(); }

    // Points per second (y up) from the oldest to the newest sample; none over less than 8 ms.
    std::optional<std::pair<double, double>> velocity() const;
    Approach approach() const;
    // The hover delay for this approach, from a base delay sanitised as a hover delay.
    double delay(double base) const;

    bool operator==(const HoverIntent&) const = default;
};

}  // namespace orbly
