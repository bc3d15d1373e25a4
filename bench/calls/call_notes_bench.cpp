// Target: CallNoteStore::all over 2,000 notes of about 5 KB in under 50 ms with a warm
// cache (the app lists notes on its main thread). The floor reads the same files raw.
#include "kit/calls/call_note_store.h"
#include "kit/foundation/atomic_file.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTimeZone>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orbly {
namespace {

namespace fs = std::filesystem;

// 16 entries across several scripts, so a note's UTF-8 size runs well ahead of its QString length.
const QStringList kWords = {
    QStringLiteral("agenda"),  QStringLiteral("budget"),  QStringLiteral("Zürich"), QStringLiteral("résumé"),
    QStringLiteral("naïve"),   QStringLiteral("décision"), QStringLiteral("日程"),   QStringLiteral("会議"),
    QStringLiteral("встреча"), QStringLiteral("موعد"),    QStringLiteral("👍"),     QStringLiteral("🚀"),
    QStringLiteral("release"), QStringLiteral("customer"), QStringLiteral("Straße"), QStringLiteral("follow-up"),
};

// The text depends on the seed alone, so every run stores the same notes and timings stay
// comparable.
QString body(int seed) {
    QString text = QStringLiteral("# Weekly sync %1\nFri, 7 Mar · 14:05 · Zoom\n\n## Notes\n").arg(seed);
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    // The size is checked before each line in UTF-8 bytes, so the text ends with the first whole
    // line that reaches 5000.
    while (text.toUtf8().size() < 5000) {
        text += QStringLiteral("- [14:%1] ").arg(seed % 60, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < 12; ++i) {
            state = state * 1103515245u + 12345u;
            // The low bits of this generator repeat quickly (the lowest four every 16 steps), so
            // the word is picked from bit 16 upwards.
            text += kWords[(state >> 16) % kWords.size()] + u' ';
        }
        text += u'\n';
    }
    return text;
}

class Folder {
public:
    Folder() {
        // mkdtemp writes the final name over the six X characters in place, so the pattern has to
        // be a writable string.
        std::string pattern = (fs::temp_directory_path() / "orbly-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            base = pattern;
        }
        store = CallNoteStore::standard(base);
        const QDateTime start(QDate(2025, 3, 7), QTime(9, 0), QTimeZone::utc());
        for (int i = 0; i < 2000; ++i) {
            // The minute repeats every 60 notes, so the number at the end is what keeps the 2,000
            // keys distinct: i = 5 and i = 65 both give 09:5, then №5 and №65.
            const QString key = QStringLiteral("us.zoom.xos@2025-03-07T09:%1 · Café №%2").arg(i % 60).arg(i);
            (void)store.save(CallNote(key, QStringLiteral("Weekly sync %1").arg(i), start, start.addSecs(i % 500),
                                      body(i)));
        }
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
    fs::path base;
    CallNoteStore store;
};

// Built on the first call and shared by both benchmarks. The library may call a benchmark function
// several times to settle its iteration count, and the notes are still written just once, outside
// the timed loops.
Folder& folder() {
    static Folder shared;
    return shared;
}

void BM_ListAllNotes(benchmark::State& state) {
    const CallNoteStore& store = folder().store;
    (void)store.all();  // warm the cache
    for (auto _ : state) {
        // The list is destroyed inside the loop, so freeing the notes counts towards the time.
        const QList<CallNote> notes = store.all();
        benchmark::DoNotOptimize(notes.size());
    }
}

void BM_ReadFilesFloor(benchmark::State& state) {
    const fs::path directory = folder().store.directory;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (const auto read = readFile(entry.path(), 1 << 20)) {
                bytes += read->size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_ReadFilesFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAllNotes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbly

int main(int argc, char** argv) {
    // A hand-written main, because BENCHMARK_MAIN would create no application object for the Qt
    // code to run under.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
