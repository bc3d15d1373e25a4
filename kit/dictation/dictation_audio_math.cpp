#include "kit/dictation/dictation_audio_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orbly {

namespace DictationAudioMath {

float rms(std::span<const float> samples) {
    if (samples.empty()) {
        return 0.0f;
    }
    double sum = 0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

float decibels(float amplitude) {
    // NaN fails the test too, so one bad buffer reads as silence.
    if (!(amplitude > 0.0f)) {
        return decibelFloor;
    }
    return std::max(20.0f * std::log10(amplitude), decibelFloor);
}

void pcm16(std::span<const float> samples, QByteArray& out) {
    out.resize(static_cast<qsizetype>(samples.size() * 2));
    char* bytes = out.data();
    for (const float x : samples) {
        std::int16_t value = 0;
        if (!std::isnan(x)) {
            const float scaled = x >= 1.0f ? pcmFullScale : std::max(x, -1.0f) * pcmFullScale;
            // Halves away from zero; in double the ±0.5 is exact, so truncating rounds the
            // float product exactly as lround would, without a call per sample.
            const double widened = scaled;
            value = static_cast<std::int16_t>(static_cast<int>(widened + (widened < 0 ? -0.5 : 0.5)));
        }
        const auto bits = static_cast<std::uint16_t>(value);
        *bytes++ = static_cast<char>(bits & 0xff);
        *bytes++ = static_cast<char>(bits >> 8);
    }
}

QByteArray pcm16(std::span<const float> samples) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(samples.size() * 2));
    pcm16(samples, out);
    return out;
}

}  // namespace DictationAudioMath

double DictationLevelMeter::level(float amplitude) const {
    const double db = DictationAudioMath::decibels(amplitude);
    const double value = (db - floorDB) / (static_cast<double>(ceilingDB) - floorDB);
    // NaN (floor equal to ceiling) reads as 0, like a level at or below the floor.
    if (!(value > 0)) {
        return 0;
    }
    return std::min(value, 1.0);
}

bool DictationLevelThrottle::shouldEmit(double now) {
    if (last && interval > now - *last) {
        return false;
    }
    last = now;
    return true;
}

bool DictationSpeechGate::process(float amplitude, double dt) {
    // An infinite buffer reads as silence, as NaN does: taken as loud, it would lift the
    // floor to infinity and the next buffer would reset it to its own level.
    const float level =
        DictationAudioMath::decibels(std::isfinite(amplitude) ? amplitude : std::numeric_limits<float>::quiet_NaN());
    elapsed += dt;
    if (!initialised) {
        noiseFloorDB = std::min(level, firstBufferCapDB);
        initialised = true;
    }
    const float floor = noiseFloorDB;
    const float seconds = static_cast<float>(dt);
    const bool speech = level > absoluteThresholdDB && level > floor + marginDB;
    float next = 0;
    if (speech) {
        speechDuration += dt;
        lastSpeechAt = elapsed;
        next = floor + seconds * speakingRisePerSecond * std::max(level - floor, 0.0f);
    } else if (level < floor) {
        next = level;
    } else {
        next = floor + (level - floor) * seconds * quietRisePerSecond;
    }
    // A non-finite duration can make the sum NaN; the floor keeps its last value then.
    if (!std::isnan(next)) {
        noiseFloorDB = std::max(next, lowestNoiseFloorDB);
    }
    return speech;
}

}  // namespace orbly
