/*
 * Estimates the pointer's speed and heading from a short window of samples and scales the hover
 * delay to match. Samples must be recorded in time order, because velocity takes the first and
 * last as the oldest and newest.
 */
#include "kit/notch/hover_intent.h"

#include "kit/notch/hover_timing.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// Below this span the samples say nothing about speed.
constexpr double kMinimumSpan = 0.008;

}  // namespace

void HoverIntent::record(double x, double y, double t) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    samples.push_back({x, y, t});
    std::erase_if(samples, [&](const Sample& s) { return t - s.t > horizon; });
    if (samples.size() > maxSamples) {
        samples.erase(samples.begin(), samples.end() - maxSamples);
    }
}

std::optional<std::pair<double, double>> HoverIntent::velocity() const {
    if (samples.empty()) {
        return std::nullopt;
    }
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    const double dt = last.t - first.t;
    // Written as a negated comparison so that a NaN span is refused along with a single sample's
    // span of 0.
    if (!(dt > kMinimumSpan)) {
        return std::nullopt;
    }
    return std::pair{(last.x - first.x) / dt, (last.y - first.y) / dt};
}

HoverIntent::Approach HoverIntent::approach() const {
    const auto v = velocity();
    if (!v) {
        return Approach::neutral;
    }
    const auto [vx, vy] = *v;
    if (std::abs(vx) > 500 && std::abs(vx) > 3 * std::abs(vy)) {
        return Approach::sweeping;
    }
    if (vy > 150 && vy > 0.8 * std::abs(vx) && std::hypot(vx, vy) > 150) {
        return Approach::direct;
    }
    return Approach::neutral;
}

double HoverIntent::delay(double base) const {
    const double sanitised = HoverTiming::clampedHoverDelay(base);
    switch (approach()) {
    case Approach::direct:
        return sanitised * 0.5;
    case Approach::sweeping:
        // A base of 0.15 s becomes 0.5 s here and 0.075 s on a direct approach; 0.8 s would give
        // 1.8 and is capped at 1.5.
        return std::min(sanitised * 2 + 0.2, 1.5);
    case Approach::neutral:
        break;
    }
    return sanitised;
}

}  // namespace orbly
