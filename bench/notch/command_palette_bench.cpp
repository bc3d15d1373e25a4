// Ranking the palette for one keystroke: the fixed items of all six tabs, a few extension
// items and 500 Shortcut names. Our target is under 2 ms per keystroke.
#include "kit/foundation/l10n.h"
#include "kit/notch/command_palette.h"

#include <benchmark/benchmark.h>

#include <QLocale>

namespace {

using namespace orbly;

PaletteContext benchmarkContext() {
    PaletteContext context;
    const char16_t* titles[] = {u"Now Playing", u"Shelf", u"Clipboard", u"Calendar", u"Timers", u"Notes"};
    for (std::size_t i = 0; i < kAllNotchTabs.size(); ++i) {
        context.tabs.append({kAllNotchTabs[i], QString::fromUtf16(titles[i]), QStringLiteral("circle")});
    }
    for (const char* id : {"extras.translate", "extras.color", "extras.stats"}) {
        context.extensions.append(PaletteItem{QString::fromLatin1(id), QString::fromLatin1(id),
                                              std::nullopt, QStringLiteral("sparkles"),
                                              NotchCommand::runExtension(QString::fromLatin1(id)),
                                              {QStringLiteral("extras")}});
    }
    const char* verbs[] = {"Send", "Open", "Make", "Resize", "Convert", "Log", "Start", "Share",
                           "Backup", "Toggle"};
    const char* things[] = {"Photos", "Meeting Notes", "Timer for Tea", "Daily Report", "Café Menu",
                            "Home Lights", "Focus Playlist", "Invoice", "Screenshot", "Weather"};
    for (int i = 0; i < 500; ++i) {
        context.shortcuts.append(QStringLiteral("%1 %2 %3")
                                     .arg(QString::fromLatin1(verbs[i % 10]),
                                          QString::fromUtf8(things[(i / 10) % 10]))
                                     .arg(i));
    }
    return context;
}

void rankKeystroke(benchmark::State& state, const char16_t* query) {
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    const PaletteContext context = benchmarkContext();
    const QString text = QString::fromUtf16(query);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandPalette::items(text, context));
    }
}

BENCHMARK_CAPTURE(rankKeystroke, empty, u"")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, one_letter, u"t")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, word, u"timer")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, two_words, u"send photo")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, typed_timer, u"timer 5 tea")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, no_match, u"qqqq")->Unit(benchmark::kMicrosecond);

// A long pasted text after "start" (with a number after it when the second argument is 1),
// which the typed-timer rule could read once per leading run of words.
void rankPastedText(benchmark::State& state) {
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    const PaletteContext context = benchmarkContext();
    QString text = state.range(1) != 0 ? QStringLiteral("Start 5") : QStringLiteral("Start");
    for (int i = 0; i < state.range(0); ++i) {
        text += QStringLiteral(" of the report");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandPalette::items(text, context));
    }
}
BENCHMARK(rankPastedText)->ArgsProduct({{100, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
