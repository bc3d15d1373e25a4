// Target: encoding and decoding a 10,000-turn transcript (about ten hours of talk, in
// accented, mixed-script and emoji text) each under 100 ms. The floors write and parse the
// same JSON value without the document's own fields.
#include "kit/foundation/json.h"
#include "kit/transcripts/transcript_document.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <QTimeZone>

namespace orbly {
namespace {

// What people say on a call, in the languages and scripts a call mixes.
const QStringList kSayings = {
    QStringLiteral("Okay, let's go through the agenda for the Zürich office first."),
    QStringLiteral("Le budget du troisième trimestre est validé, on passe à la suite."),
    QStringLiteral("Das Treffen in der Hauptstraße ist um 14 Uhr, nicht um 15."),
    QStringLiteral("会議は明日の午後三時からです。資料は今日中に送ります。"),
    QStringLiteral("Встреча перенесена на пятницу, всех устраивает?"),
    QStringLiteral("الموعد النهائي يوم الخميس القادم"),
    QStringLiteral("Sounds good 👍 let's ship it on Monday 🚀"),
    QStringLiteral("¿Podemos revisar el currículum de Núñez antes del viernes?"),
    QStringLiteral("I'll send the deck — the one with the naïve forecast — right after this."),
};

// Builds a transcript whose text, timing and speakers depend only on the turn number and a fixed
// seed, so runs measure the same content; only the turn ids are random.
TranscriptDocument document(int turnCount) {
    const QDateTime start(QDate(2025, 3, 4), QTime(9, 15), QTimeZone::utc());
    std::vector<TranscriptTurn> turns;
    turns.reserve(static_cast<std::size_t>(turnCount));
    unsigned state = 12345;
    double at = 0;
    for (int i = 0; i < turnCount; ++i) {
        QString text;
        const int sentences = 1 + i % 3;
        for (int n = 0; n < sentences; ++n) {
            // The unsigned product wraps at 32 bits by definition. The index comes from the upper
            // 16 bits because the low bits of such a generator repeat after short cycles. The
            // first step gives 3554416254, whose upper half is 54236, and 54236 % 9 picks
            // kSayings[2].
            state = state * 1103515245u + 12345u;
            text += kSayings[(state >> 16) % kSayings.size()] + u' ';
        }
        // Odd turns belong to the call and carry a speaker label, even ones have none: turn 1 is
        // "Speaker 2", turn 3 "Speaker 1", turn 5 "Speaker 3".
        const bool call = i % 2 == 1;
        // Lengths cycle from 1.5 s to 6 s; with the 0.4 s gap added below, turns stay in time
        // order and never overlap.
        const double length = 1.5 + (i % 7) * 0.75;
        turns.emplace_back(Uuid::random(), call ? TranscriptSpeaker::call : TranscriptSpeaker::you,
                           call ? std::optional(QStringLiteral("Speaker %1").arg(i % 3 + 1)) : std::nullopt,
                           text.trimmed(), at, at + length, true, i % 50 == 0);
        at += length + 0.4;
    }
    return TranscriptDocument(QStringLiteral("C0FFEE00-0000-4000-8000-000000000001"),
                              QStringLiteral("8F0E2C4A-1B3D-4E5F-8A9B-0C1D2E3F4A5B"),
                              QStringLiteral("us.zoom.xos@2025-03-04T09:15"), QStringLiteral("Weekly sync – Zürich"),
                              CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom"),
                              std::nullopt, std::nullopt, QStringLiteral("en-US"), start, start.addSecs(36000),
                              TranscriptConsentRecord{start, true, false}, std::move(turns), std::nullopt);
}

// Built once, on first use, and shared, so later iterations don't pay for making the turns.
const TranscriptDocument& tenThousand() {
    static const TranscriptDocument value = document(10000);
    return value;
}

// The encoded form of the same document, kept for the process: input to decode and both floors,
// and the size in encode's label.
const std::string& tenThousandBytes() {
    static const std::string bytes = *tenThousand().encoded();
    return bytes;
}

void encode(benchmark::State& state) {
    for (auto _ : state) {
        // The result is local to the iteration, so freeing it is timed too.
        auto bytes = tenThousand().encoded();
        benchmark::DoNotOptimize(bytes);
    }
    // Set after the loop, so this use of the bytes is not timed. The target is only text in the
    // report: a slower run does not fail.
    state.SetLabel("target < 100 ms; " + std::to_string(tenThousandBytes().size() / 1024) + " KiB");
}
BENCHMARK(encode)->Unit(benchmark::kMillisecond);

void decode(benchmark::State& state) {
    for (auto _ : state) {
        auto document = TranscriptDocument::decode(tenThousandBytes());
        benchmark::DoNotOptimize(document);
    }
    state.SetLabel("target < 100 ms");
}
BENCHMARK(decode)->Unit(benchmark::kMillisecond);

void floorWrite(benchmark::State& state) {
    // Parsed before the loop, which leaves only the writing in the measured time.
    const nlohmann::json value = *parseJson(tenThousandBytes());
    for (auto _ : state) {
        auto bytes = writeJson(value, TranscriptDocument::makeEncoder());
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(floorWrite)->Unit(benchmark::kMillisecond);

// Compare with decode: the difference is roughly what turning parsed JSON into a document costs.
void floorParse(benchmark::State& state) {
    for (auto _ : state) {
        auto value = parseJson(tenThousandBytes());
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(floorParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbly

BENCHMARK_MAIN();
