// Targets: the on-device recogniser keeps up with real time on one core (decoding a 60 s
// fixture of espeak-ng speech takes under 60 s, a real-time factor under 1), and `append`
// of one 20 ms buffer takes under 1 ms while the decoder works. The floor of `append` is
// the 16-bit conversion of the same buffer alone. The decoder's load (once per backend) is
// printed for reference. Needs espeak-ng, sox and pocketsphinx-en-us; pin it to one core,
// e.g. `taskset -c 3 build/bin/bench/dictation_recognition_bench`.
#include "app/dictation/on_device_speech_backend.h"
#include "kit/dictation/dictation_audio_math.h"
#include "tests/app/dictation/speech_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace orbly {
namespace {

constexpr double fixtureSeconds = 60;

std::vector<platform::AudioBuffer>& fixture() {
    static std::vector<platform::AudioBuffer> buffers;
    return buffers;
}

// Sentences with pauses between them, cut at 60 s.
bool makeFixture() {
    QTemporaryDir folder;
    const QStringList sentences{
        QStringLiteral("Please send the quarterly report to the finance team before Friday."),
        QStringLiteral("The meeting moved to three thirty in the small conference room."),
        QStringLiteral("Remind me to call the dentist and book an appointment next week."),
        QStringLiteral("We should test the new build on the older laptops as well."),
        QStringLiteral("Dinner is at seven, and we still need bread, milk and some apples."),
        QStringLiteral("The weather tomorrow looks cloudy with a chance of rain in the evening."),
    };
    std::vector<float> samples;
    for (int i = 0; testing::durationOf(samples) < fixtureSeconds; ++i) {
        QString failure;
        const auto spoken = testing::spokenSamples(folder.path(), sentences[i % sentences.size()], &failure);
        if (!spoken) {
            std::fprintf(stderr, "no fixture: %s\n", qPrintable(failure));
            return false;
        }
        testing::appendSamples(samples, *spoken);
        testing::appendSamples(samples, testing::silenceSamples(0.4 + 0.3 * (i % 3)));
    }
    samples.resize(static_cast<std::size_t>(fixtureSeconds * testing::fixtureRate));
    fixture() = testing::buffersOf(samples);
    return true;
}

DictationRequest request() {
    return DictationRequest(DictationLocale(QStringLiteral("en-US")), DictationContext::unknown(),
                            DictationMode::plain, DictationPurpose::dictation, DictationAudioInput::microphone(), {});
}

bool startRun(OnDeviceSpeechBackend& backend, RecognitionSink sink = {}) {
    bool ok = false;
    bool done = false;
    backend.start(request(), std::move(sink), [&](auto result) {
        ok = result.has_value();
        done = true;
    });
    testing::waitUntil([&] { return done; });
    return ok;
}

void endRun(OnDeviceSpeechBackend& backend) {
    bool ended = false;
    backend.endAudio([&] { ended = true; });
    testing::waitUntil([&] { return ended; }, 600000);
}

void BM_DecoderLoad(benchmark::State& state) {
    for (auto _ : state) {
        OnDeviceSpeechBackend backend;
        if (!startRun(backend)) {
            state.SkipWithError("the model did not load");
            return;
        }
        state.PauseTiming();
        backend.cancel();
        state.ResumeTiming();
    }
    state.SetLabel("reference: about 0.7 s");
}
BENCHMARK(BM_DecoderLoad)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeSixtySeconds(benchmark::State& state) {
    OnDeviceSpeechBackend backend;
    // The decoder loads outside the timing.
    if (!startRun(backend)) {
        state.SkipWithError("the model did not load");
        return;
    }
    backend.cancel();
    std::atomic<int> finals = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        startRun(backend, {[&](const DictationSegment& segment) { finals += segment.isFinal ? 1 : 0; }, {}});
        for (const auto& buffer : fixture()) {
            backend.append(buffer);
        }
        endRun(backend);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["finals"] = benchmark::Counter(finals.load(), benchmark::Counter::kAvgIterations);
    // Of the slower run: decoding time over the audio's length.
    state.counters["real_time_factor"] = slowest / fixtureSeconds;
    state.SetLabel("target: real_time_factor < 1");
}
BENCHMARK(BM_DecodeSixtySeconds)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Append(benchmark::State& state) {
    OnDeviceSpeechBackend backend;
    if (!startRun(backend)) {
        state.SkipWithError("the model did not load");
        return;
    }
    const auto& buffers = fixture();
    std::size_t index = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        backend.append(buffers[index++ % buffers.size()]);
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    backend.cancel();
    backend.waitUntilIdle();
    state.counters["slowest_us"] = slowest * 1e6;
    state.SetLabel("target < 1 ms");
}
// One minute of 20 ms buffers, fed as fast as they come while the decoder works.
BENCHMARK(BM_Append)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_FloorConversion(benchmark::State& state) {
    const auto& buffers = fixture();
    QByteArray pcm;
    std::size_t index = 0;
    for (auto _ : state) {
        const auto& buffer = buffers[index++ % buffers.size()];
        DictationAudioMath::pcm16(buffer.planes.front(), pcm);
        benchmark::DoNotOptimize(pcm.constData());
    }
    state.SetLabel("floor");
}
BENCHMARK(BM_FloorConversion)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orbly

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!orbly::makeFixture()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
