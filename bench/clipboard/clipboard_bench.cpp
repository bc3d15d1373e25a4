// Targets: recording one copied text of 64 KiB (policy, secret scan, recognition, history
// insert) under 1 ms; filtering a full history (550 items) by a query under 5 ms.
#include "kit/clipboard/clipboard_filter.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/clipboard/clipboard_policy.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

namespace orbly {
namespace {

const QStringList kWords = {
    QStringLiteral("report"),  QStringLiteral("meeting"), QStringLiteral("invoice"), QStringLiteral("budget"),
    QStringLiteral("draft"),   QStringLiteral("release"), QStringLiteral("server"),  QStringLiteral("customer"),
    QStringLiteral("Zürich"),  QStringLiteral("café"),    QStringLiteral("naïve"),   QStringLiteral("résumé"),
    QStringLiteral("quarter"), QStringLiteral("notes"),   QStringLiteral("deploy"),  QStringLiteral("schedule"),
};

// Prose of about `bytes` bytes; `accented` mixes in words with diacritics.
QString prose(qsizetype bytes, int seed, bool accented) {
    QString text;
    text.reserve(bytes);
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    int wordsInLine = 0;
    while (text.size() < bytes) {
        state = state * 1103515245u + 12345u;
        const qsizetype index = (state >> 16) % (accented ? kWords.size() : 8);
        text += kWords[index];
        text += ++wordsInLine % 12 == 0 ? u'\n' : u' ';
    }
    return text + QString::number(seed);
}

ClipboardHistory fullHistory(bool accented) {
    QList<ClipboardItem> items;
    for (int i = 0; i < 550; ++i) {
        ClipboardItem item;
        item.id = Uuid::random();
        item.content = ClipboardContent::text(prose(80 + (i * 37) % 600, i, accented));
        item.copiedAt = 1'700'000'000.0 - i;
        item.isPinned = i % 11 == 0;
        items.append(item);
    }
    return ClipboardHistory(items, ClipboardHistory::Limits{500});
}

void recordCopiedText(benchmark::State& state, bool accented, bool json) {
    ClipboardHistory history = fullHistory(accented);
    ClipboardIntake intake;
    intake.detector.homeDirectory = QStringLiteral("/home/user");
    intake.detector.fileExists = [](const QString&) { return false; };
    const QStringList types = {QStringLiteral("public.utf8-plain-text")};
    const std::optional<QString> source = QStringLiteral("org.example.editor");

    QStringList copies;
    for (int i = 0; i < 32; ++i) {
        if (json) {
            QString document = QStringLiteral("{\"items\": [\n");
            while (document.size() < 64 * 1024) {
                document += QStringLiteral("  {\"name\": \"%1\", \"value\": %2, \"ok\": true},\n").arg(i).arg(document.size());
            }
            copies.append(document + QStringLiteral("  {}\n]}"));
        } else {
            copies.append(prose(64 * 1024, 1000 + i, accented));
        }
    }
    double now = 1'800'000'000.0;
    qsizetype next = 0;
    for (auto _ : state) {
        if (!ClipboardPolicy::shouldCapture(types, source) || ClipboardPolicy::kind(types) != ClipboardContent::Kind::text) {
            state.SkipWithError("refused");
            break;
        }
        const std::optional<ClipboardContent> content = ClipboardContent::fromText(copies[next]);
        benchmark::DoNotOptimize(history.record(*content, now, source, intake));
        next = (next + 1) % copies.size();
        now += 1;
    }
}

void BM_RecordCopiedText64KiB(benchmark::State& state) {
    recordCopiedText(state, false, false);
}
void BM_RecordAccentedText64KiB(benchmark::State& state) {
    recordCopiedText(state, true, false);
}
void BM_RecordJson64KiB(benchmark::State& state) {
    recordCopiedText(state, false, true);
}

void filterHistory(benchmark::State& state, bool accented, const QString& query) {
    const ClipboardHistory history = fullHistory(accented);
    const ClipboardFilter filter{query, ClipboardScope::all};
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter.apply(history.items()));
    }
}

void BM_FilterFullHistory(benchmark::State& state) {
    filterHistory(state, false, QStringLiteral("report budget 7"));
}
void BM_FilterAccentedHistory(benchmark::State& state) {
    filterHistory(state, true, QStringLiteral("zurich resume"));
}

// Every byte enters an image's fingerprint, so its cost grows with the image.
void BM_ImageInfoEveryByte(benchmark::State& state) {
    const QByteArray data(state.range(0), '\x5a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClipboardIntake::imageInfo(data, 3840, 2160));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

BENCHMARK(BM_ImageInfoEveryByte)->Arg(8 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordCopiedText64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordAccentedText64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordJson64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterFullHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterAccentedHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orbly

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
