// Ranking the palette as the user types: the fixed items of all six tabs, a few extension
// items and 500 Shortcut names, in four sets: plain ASCII names, half and all of them
// accented ("Café Weekly Report Backup 12"), and names in mixed scripts with emoji. Each
// iteration is one keystroke of a typed query (its prefixes in turn) ranked by a
// CommandPalette::Ranker that holds the context, as the palette window does, so the time
// shown is the mean per keystroke. Our target: under 1 ms per keystroke at 500 names, every
// set.
//
//   cmake --build build --target bench && taskset -c 3 build/bin/bench/notch_palette_bench
#include "bench/typing.h"
#include "kit/foundation/l10n.h"
#include "kit/notch/command_palette.h"

#include <benchmark/benchmark.h>

#include <QLocale>

namespace {

using namespace orbly;

constexpr int kShortcutCount = 500;

enum class NameSet { ascii, halfAccented, accented, mixedScripts };

const char* kVerbs[] = {"Send", "Open", "Make", "Resize", "Convert", "Log", "Start", "Share", "Backup", "Toggle"};
const char* kThings[] = {"Photos", "Meeting Notes", "Timer for Tea", "Daily Report", "Weekly Report",
                         "Home Lights", "Focus Playlist", "Invoice", "Screenshot", "Weather"};
const char* kAccentedThings[] = {"Café Weekly Report", "Résumé Draft", "Crème Brûlée Timer", "Zürich Trip",
                                 "Naïve Notes", "Señor Invoice", "Smörgåsbord List", "Façade Photos",
                                 "Ångström Log", "Jalapeño Order"};
// Names people give Shortcuts in other scripts, several with emoji, some with ZWJ sequences
// and flags.
const char* kMixedNames[] = {"📸 Фото в облако",        "会議メモを送る",          "Σημειώσεις συνάντησης",
                             "🌮 Taco Tuesday Playlist", "تشغيل الأضواء",            "👩‍💻 Start Deep Work",
                             "Відправити звіт",         "🇩🇪 Reise nach München",  "दैनिक रिपोर्ट",
                             "☕️ Kaffee bestellen"};

QString shortcutName(NameSet set, int i) {
    const QString number = QString::number(i);
    switch (set) {
    case NameSet::ascii:
        return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(kVerbs[i % 10]),
                                               QString::fromUtf8(kThings[(i / 10) % 10]), number);
    case NameSet::halfAccented:
        if (i % 2 == 0) {
            return shortcutName(NameSet::ascii, i);
        }
        [[fallthrough]];
    case NameSet::accented:
        return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(kAccentedThings[i % 10]),
                                               QString::fromLatin1(kVerbs[(i / 10) % 10]), number);
    case NameSet::mixedScripts:
        return QStringLiteral("%1 %2").arg(QString::fromUtf8(kMixedNames[i % 10]), number);
    }
    return {};
}

PaletteContext benchmarkContext(NameSet set) {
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
    for (int i = 0; i < kShortcutCount; ++i) {
        context.shortcuts.append(shortcutName(set, i));
    }
    return context;
}

void useEnglish() {
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
}

void typeQuery(benchmark::State& state, NameSet set, const char16_t* typed) {
    useEnglish();
    const CommandPalette::Ranker ranker(benchmarkContext(set));
    const QStringList queries = bench::keystrokes(QString::fromUtf16(typed));
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ranker.items(queries[next]));
        next = (next + 1) % queries.size();
    }
    state.SetLabel("target: under 1 ms per keystroke");
}

BENCHMARK_CAPTURE(typeQuery, ascii, NameSet::ascii, u"weekly report 4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, half_accented, NameSet::halfAccented, u"cafe weekly")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, accented, NameSet::accented, u"crème brûlée")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, mixed_scripts, NameSet::mixedScripts, u"фото 1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(typeQuery, mixed_scripts_cjk, NameSet::mixedScripts, u"会議メモ")->Unit(benchmark::kMicrosecond);

// One query on every keystroke: the empty field, a single letter that most names contain,
// a query nothing matches and a typed timer.
void rankKeystroke(benchmark::State& state, NameSet set, const char16_t* query) {
    useEnglish();
    const CommandPalette::Ranker ranker(benchmarkContext(set));
    const QString text = QString::fromUtf16(query);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ranker.items(text));
    }
    state.SetLabel("target: under 1 ms per keystroke");
}

BENCHMARK_CAPTURE(rankKeystroke, empty, NameSet::accented, u"")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, one_letter_accented, NameSet::accented, u"e")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, one_letter_mixed, NameSet::mixedScripts, u"o")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, no_match_accented, NameSet::accented, u"qqqq")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rankKeystroke, typed_timer_ascii, NameSet::ascii, u"timer 5 tea")->Unit(benchmark::kMicrosecond);

// The item set changes while the palette is open (a Shortcut was added, then removed):
// only the new name is prepared.
void changeItemSet(benchmark::State& state) {
    useEnglish();
    const PaletteContext context = benchmarkContext(NameSet::accented);
    PaletteContext grown = context;
    grown.shortcuts.append(QStringLiteral("Crème Brûlée Timer Neu"));
    CommandPalette::Ranker ranker(context);
    bool flip = false;
    for (auto _ : state) {
        ranker.setContext((flip = !flip) ? grown : context);
    }
}
BENCHMARK(changeItemSet)->Unit(benchmark::kMicrosecond);

// The palette's first keystroke with nothing prepared: every title is prepared once.
void rankUnprepared(benchmark::State& state) {
    useEnglish();
    const PaletteContext context = benchmarkContext(NameSet::accented);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommandPalette::items(u"cafe", context));
    }
}
BENCHMARK(rankUnprepared)->Unit(benchmark::kMicrosecond);

// A long pasted text after "start" (with a number after it when the second argument is 1),
// which the typed-timer rule could read once per leading run of words.
void rankPastedText(benchmark::State& state) {
    useEnglish();
    const CommandPalette::Ranker ranker(benchmarkContext(NameSet::halfAccented));
    QString text = state.range(1) != 0 ? QStringLiteral("Start 5") : QStringLiteral("Start");
    for (int i = 0; i < state.range(0); ++i) {
        text += QStringLiteral(" of the réport");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ranker.items(text));
    }
}
BENCHMARK(rankPastedText)->ArgsProduct({{100, 1000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
