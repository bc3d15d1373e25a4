// Target: one 960-sample capture buffer (60 ms at 16 kHz) through rms, the speech gate,
// the level meter, the throttle and the 16-bit conversion in under 10 µs, with nothing
// allocated per buffer once the PCM buffer is kept. The floor converts the same samples
// to 16-bit with a bare cast.
#include "kit/dictation/dictation_audio_math.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <vector>

namespace orbly {
namespace {

// A voice-like signal: a 140 Hz fundamental with harmonics under a slow envelope, some
// noise, and the odd sample past full scale as a clipped capture gives.
std::vector<std::vector<float>> buffers(int count) {
    std::vector<std::vector<float>> out(static_cast<std::size_t>(count), std::vector<float>(960));
    unsigned state = 2024;
    double t = 0;
    for (auto& buffer : out) {
        for (float& sample : buffer) {
            state = state * 1664525u + 1013904223u;
            const double noise = (static_cast<double>(state >> 8) / (1 << 24) - 0.5) * 0.01;
            const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
            double voice = 0;
            for (int harmonic = 1; harmonic <= 6; ++harmonic) {
                voice += std::sin(2 * M_PI * 140 * harmonic * t) / harmonic;
            }
            sample = static_cast<float>(envelope * 0.45 * voice + noise);
            t += 1.0 / 16000;
        }
    }
    return out;
}

void BM_CaptureBuffer(benchmark::State& state) {
    const auto input = buffers(64);
    DictationSpeechGate gate(-45.0f, 10.0f, 0.18);
    const DictationLevelMeter meter{-55.0f, -10.0f};
    DictationLevelThrottle throttle{1.0 / 30.0, std::nullopt};
    QByteArray pcm;
    pcm.reserve(960 * 2);
    double now = 0;
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& samples = input[index++ % input.size()];
        const float amplitude = DictationAudioMath::rms(samples);
        benchmark::DoNotOptimize(gate.process(amplitude, 0.06));
        if (throttle.shouldEmit(now)) {
            benchmark::DoNotOptimize(meter.level(amplitude));
        }
        DictationAudioMath::pcm16(samples, pcm);
        benchmark::DoNotOptimize(pcm.constData());
        now += 0.06;
    }
    state.SetLabel("target < 10 us per buffer");
}
BENCHMARK(BM_CaptureBuffer);

void BM_FloorCast(benchmark::State& state) {
    const auto input = buffers(64);
    std::vector<std::int16_t> out(960);
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& samples = input[index++ % input.size()];
        for (std::size_t i = 0; i < samples.size(); ++i) {
            out[i] = static_cast<std::int16_t>(samples[i] * 32767.0f);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("floor");
}
BENCHMARK(BM_FloorCast);

}  // namespace
}  // namespace orbly

BENCHMARK_MAIN();
