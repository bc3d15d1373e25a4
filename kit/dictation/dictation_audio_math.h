#pragma once

#include <QByteArray>

#include <optional>
#include <span>

namespace orbly {

// Level arithmetic for each captured buffer. Nothing here allocates per sample.
namespace DictationAudioMath {

inline constexpr float decibelFloor = -160.0f;
inline constexpr float pcmFullScale = 32767.0f;

// 0 for no samples, else the square root of the mean square.
float rms(std::span<const float> samples);
// 20·log10 of the amplitude, at least -160; 0 or less, and NaN, give -160.
float decibels(float amplitude);
// Signed 16-bit little-endian samples, two bytes per sample: NaN is 0, 1 and above are
// 32767, -1 and below -32767; halves round away from zero.
QByteArray pcm16(std::span<const float> samples);
// The same into a buffer the caller keeps between calls; its contents are replaced.
void pcm16(std::span<const float> samples, QByteArray& out);

}  // namespace DictationAudioMath

// A 0...1 display level from an amplitude, linear in decibels between the floor and the
// ceiling.
struct DictationLevelMeter {
    float floorDB = -55.0f;
    float ceilingDB = -10.0f;

    double level(float amplitude) const;
};

// Lets a level through at most once per interval.
struct DictationLevelThrottle {
    double interval = 1.0 / 30.0;
    std::optional<double> last;

    // The first call passes, and so does one exactly an interval after the last pass.
    bool shouldEmit(double now);
};

// Tells speech from background noise with a noise floor that adapts to the room.
struct DictationSpeechGate {
    static constexpr float initialNoiseFloorDB = -70.0f;
    static constexpr float firstBufferCapDB = -55.0f;
    static constexpr float lowestNoiseFloorDB = -100.0f;
    static constexpr float speakingRisePerSecond = 0.02f;
    static constexpr float quietRisePerSecond = 0.5f;

    float absoluteThresholdDB = -45.0f;  // quieter is never speech
    float marginDB = 10.0f;              // how far above the floor speech must be
    double minimumSpeech = 0.18;         // seconds of speech that count as having heard the user
    float noiseFloorDB = initialNoiseFloorDB;
    double speechDuration = 0;
    double elapsed = 0;
    std::optional<double> lastSpeechAt;  // `elapsed` at the end of the latest speech buffer
    bool initialised = false;

    DictationSpeechGate() = default;
    DictationSpeechGate(float absoluteThresholdDB, float marginDB, double minimumSpeech)
        : absoluteThresholdDB(absoluteThresholdDB), marginDB(marginDB), minimumSpeech(minimumSpeech) {}

    // Feeds one buffer's amplitude and duration; true when it is speech.
    bool process(float amplitude, double dt);
    bool heardSpeech() const { return speechDuration >= minimumSpeech; }
    // Since the latest speech, or all of it while none was heard.
    double silenceDuration() const { return lastSpeechAt ? elapsed - *lastSpeechAt : elapsed; }
};

}  // namespace orbly
