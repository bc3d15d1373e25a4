// The clipboard history where the user waits on it:
// - recording one copied text of 64 KiB (policy, secret scan, recognition, history insert);
//   our target: under 1 ms;
// - filtering the history as the user types into the search field, one keystroke per
//   iteration (the prefixes of a typed query in turn), over histories of 500 and 5,000
//   items of 300 B and 4 KiB, half of them in accented and mixed-script text with emoji,
//   and one of 500 items that fills the history's whole text budget (24 MiB). Our targets:
//   under 1 ms per keystroke at 500 items of 300 B; under 16 ms (one frame) at the limits,
//   also for a keystroke that cannot build on the one before (a fresh query).
//
//   cmake --build build --target bench && taskset -c 3 build/bin/bench/clipboard_bench
#include "bench/typing.h"
#include "kit/clipboard/clipboard_filter.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/clipboard/clipboard_policy.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

namespace orbly {
namespace {

const QStringList kPlainWords = {
    QStringLiteral("report"),  QStringLiteral("meeting"), QStringLiteral("invoice"),  QStringLiteral("budget"),
    QStringLiteral("draft"),   QStringLiteral("release"), QStringLiteral("server"),   QStringLiteral("customer"),
    QStringLiteral("quarter"), QStringLiteral("notes"),   QStringLiteral("deploy"),   QStringLiteral("schedule"),
    QStringLiteral("Monday"),  QStringLiteral("API"),     QStringLiteral("database"), QStringLiteral("review"),
};
// Accented Latin, other scripts and emoji, as copied from mail, chats and documents.
const QStringList kAccentedWords = {
    QStringLiteral("Zürich"),   QStringLiteral("café"),       QStringLiteral("naïve"),    QStringLiteral("résumé"),
    QStringLiteral("Crème"),    QStringLiteral("señor"),      QStringLiteral("Ångström"), QStringLiteral("façade"),
    QStringLiteral("встреча"),  QStringLiteral("Σημειώσεις"), QStringLiteral("会議"),     QStringLiteral("メモ"),
    QStringLiteral("🚀"),       QStringLiteral("👩‍💻"),         QStringLiteral("🇩🇪"),       QStringLiteral("रिपोर्ट"),
};

// Prose of about `bytes` UTF-8 bytes; `accented` mixes in the words above with the plain ones.
QString prose(qsizetype bytes, int seed, bool accented) {
    QString text;
    text.reserve(bytes);
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    qsizetype written = 0;
    int wordsInLine = 0;
    while (written < bytes) {
        state = state * 1103515245u + 12345u;
        const unsigned pick = (state >> 16) % 32;
        const QString& word = accented && pick >= 16 && pick % 3 == 0 ? kAccentedWords[pick % 16] : kPlainWords[pick % 16];
        text += word;
        text += ++wordsInLine % 12 == 0 ? u'\n' : u' ';
        written += word.toUtf8().size() + 1;
    }
    return text + QString::number(seed);
}

// `count` text items of about `bytes` each, as loaded from the history file; every second
// one accented.
QList<ClipboardItem> loadedItems(int count, qsizetype bytes) {
    QList<ClipboardItem> items;
    for (int i = 0; i < count; ++i) {
        ClipboardItem item;
        item.id = Uuid::random();
        item.content = ClipboardContent::text(prose(bytes, i, i % 2 == 1));
        item.copiedAt = 1'700'000'000.0 - i;
        item.isPinned = i % 50 == 0;
        items.append(item);
    }
    return items;
}

ClipboardHistory history(int count, qsizetype bytes) {
    return ClipboardHistory(loadedItems(count, bytes), ClipboardHistory::Limits{count});
}

// 500 items filling the history's text budget of 24 MiB.
constexpr qsizetype kBudgetItemBytes = 25'165'824 / 500 - 1024;

void recordCopiedText(benchmark::State& state, bool accented, bool json) {
    ClipboardHistory history = orbly::history(500, 300);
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
    state.SetLabel("target: under 1 ms");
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

const char* target(int count, qsizetype bytes) {
    return count <= 500 && bytes <= 300 ? "target: under 1 ms per keystroke" : "target: under 16 ms per keystroke";
}

// One keystroke per iteration, the query growing letter by letter and starting again.
void typeQuery(benchmark::State& state, int count, qsizetype bytes, const char16_t* typed) {
    const ClipboardHistory history = orbly::history(count, bytes);
    const QStringList queries = bench::keystrokes(QString::fromUtf16(typed));
    ClipboardSearch search;
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.apply(ClipboardFilter{queries[next], ClipboardScope::all}, history.items()));
        next = (next + 1) % queries.size();
    }
    state.SetLabel(target(count, bytes));
}

// The same query on every iteration with nothing to build on: the first keystroke, or one
// after the query was edited.
void freshQuery(benchmark::State& state, int count, qsizetype bytes, const char16_t* query) {
    const ClipboardHistory history = orbly::history(count, bytes);
    const ClipboardFilter filter{QString::fromUtf16(query), ClipboardScope::all};
    for (auto _ : state) {
        ClipboardSearch search;
        benchmark::DoNotOptimize(search.apply(filter, history.items()));
    }
    state.SetLabel(target(count, bytes));
}

BENCHMARK_CAPTURE(typeQuery, items500_300B, 500, 300, u"resume budget")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, items500_4KiB, 500, 4096, u"resume budget")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, items5000_300B, 5000, 300, u"resume budget")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, items5000_4KiB, 5000, 4096, u"resume budget")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, items500_4KiB_cjk, 500, 4096, u"会議メモ")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, text_budget, 500, kBudgetItemBytes, u"zurich creme")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(freshQuery, items500_300B, 500, 300, u"e")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(freshQuery, items5000_4KiB, 5000, 4096, u"zurich")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freshQuery, text_budget_common_letter, 500, kBudgetItemBytes, u"e")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freshQuery, text_budget_two_words, 500, kBudgetItemBytes, u"budget résumé")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(freshQuery, text_budget_no_match, 500, kBudgetItemBytes, u"xylophone")->Unit(benchmark::kMillisecond);

// Building the history from the items of a full history file (500 items in its largest
// budget, 2 MiB), as the service does at start, with every item's search text folded.
void BM_LoadHistoryFile(benchmark::State& state) {
    const QList<ClipboardItem> items = loadedItems(500, 2'097'152 / 500 - 200);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClipboardHistory(items, ClipboardHistory::Limits{500}));
    }
}
BENCHMARK(BM_LoadHistoryFile)->Unit(benchmark::kMillisecond);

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

}  // namespace
}  // namespace orbly

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
