/*
 * Turns a stream of levels into a fixed-length row of bars that scrolls at a limited rate. push()
 * gathers the loudest level in pending and shifts it in when a bar is due; resampled() only reads
 * the row.
 */
#include "kit/dictation/dictation_waveform.h"

#include <algorithm>
#include <cmath>

namespace orbly {

const QList<double>& DictationWaveform::sampleBars() {
    static const QList<double> bars{0.22, 0.48, 0.81, 0.6, 0.94, 0.52, 0.35, 0.18};
    return bars;
}

DictationWaveform::DictationWaveform(int count) : bars(std::max(count, 1), restingLevel) {}

bool DictationWaveform::push(double level, double now) {
    const double clamped = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    const double loudest = std::max(pending.value_or(0.0), clamped);
    pending = loudest;
    // The first push publishes at once, as does the first after reset(), because lastPublish is
    // empty then.
    if (lastPublish && now - *lastPublish < 1.0 / publishRate) {
        return false;
    }
    lastPublish = now;
    pending.reset();
    bars.removeFirst();
    // The square root lifts quiet levels: 0.25 becomes 0.5, while 0.01 becomes 0.1 and is raised
    // to the resting 0.12.
    bars.append(std::max(restingLevel, std::min(1.0, std::sqrt(loudest))));
    return true;
}

void DictationWaveform::reset() {
    bars.fill(restingLevel);
    lastPublish.reset();
    pending.reset();
}

QList<double> DictationWaveform::resampled(int count) const {
    if (count < 1) {
        return {};
    }
    const qsizetype total = bars.size();
    if (count >= total) {
        return bars;
    }
    const double step = static_cast<double>(total) / count;
    QList<double> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const auto start = static_cast<qsizetype>(std::floor(i * step));
        // Eight bars in five buckets give a step of 1.6 and the index ranges 0, 1-2, 3, 4-5 and
        // 6-7.
        const auto end = std::min(total, std::max(static_cast<qsizetype>(std::floor((i + 1) * step)), start + 1));
        double height = restingLevel;
        if (start < end) {
            height = *std::max_element(bars.begin() + start, bars.begin() + end);
        }
        result.append(height);
    }
    return result;
}

}  // namespace orbly
