// Targets: `run` over 20 000 characters of dictated English or German with every switch on
// and a mode's tone rules under 20 ms; `valueOf` of a crafted 100 000-character German word
// under 1 ms. The floor tokenizes and renders the same text with no stage in between.
#include "kit/dictation/dictation_language_pack.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_text_pipeline.h"
#include "kit/dictation/dictation_token.h"

#include <benchmark/benchmark.h>

namespace orbly {
namespace {

// Each sample packs in work for the stages: fillers, doubled words, spoken punctuation,
// corrections, steps and numbers. Repeating it spreads that work evenly over the text.
QString dictated(bool german) {
    const QString english = QStringLiteral(
        "hi Zoë comma um so the the café opens at nine thirty period I want coffee, no, tea new paragraph "
        "step one mix the flour comma step two add water period you know, it works on git hub 😀 "
        "two thousand and twenty three people paid three point five percent open quote naïve close quote ");
    // German writes numbers as one word, such as dreihundertvierzig (340), so they have to be
    // taken apart inside a token.
    const QString deutsch = QStringLiteral(
        "hallo Jürgen komma äh das das Treffen ist um dreihundertvierzig punkt ich meine, wir gehen nein, "
        "sie bleiben neuer absatz schritt eins mehl schritt zwei wasser punkt fünf prozent drei komma fünf "
        "zweiundzwanzigtausend Grüße 😀 ");
    QString text;
    while (text.size() < 20000) {
        text += german ? deutsch : english;
    }
    // Both languages are cut to the same length, so their times compare directly; the last
    // repetition may stop in the middle.
    return text.left(20000);
}

DictationPipelineOptions everything() {
    DictationPipelineOptions options;
    // The target assumes every switch is on, so a new switch belongs in this chain too.
    options.spokenCommands = options.removeFillers = options.selfCorrection = options.numbers = options.toneRules = true;
    // Neither phrase occurs in the sample texts, so these rules are looked for but never replace
    // anything. Of the terms below, Zoë and "git hub" do occur in the English one.
    options.replacements = {{"new york", "NYC", false}, {"brb", "be right back", false}};
    options.terms = {"GitHub", "MacBook Pro", "Zoë"};
    return options;
}

void BM_Run(benchmark::State& state) {
    const bool german = state.range(0) == 1;
    const QString text = dictated(german);
    const DictationTextPipeline pipeline(everything());
    const DictationLocale locale(german ? u"de-DE" : u"en-US");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.run(text, locale, DictationMode::formal, true));
    }
}
// Argument 0 runs the English text and 1 the German one, shown as BM_Run/0 and BM_Run/1.
BENCHMARK(BM_Run)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TokenizeRenderFloor(benchmark::State& state) {
    const bool german = state.range(0) == 1;
    const QString text = dictated(german);
    // The pack must match the language of the text, or the floor would not compare with BM_Run for
    // the same argument.
    const auto pack = german ? DictationLanguagePack::german() : DictationLanguagePack::english();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DictationToken::render(DictationToken::tokenize(text, pack)));
    }
}
BENCHMARK(BM_TokenizeRenderFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CraftedGermanWord(benchmark::State& state) {
    const auto words = DictationNumberWords::german();
    // The unit has 14 letters. 100000 / 14 gives 7142 repeats, or 99,988 letters, so one more is
    // added and the resulting 100,002 are cut back. The word therefore ends in an incomplete
    // "milli".
    const QString word = QStringLiteral("tausendmillion").repeated(100000 / 14 + 1).left(100000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(words.valueOf(word));
    }
}
// Reported in microseconds, so the 1 ms target reads as 1000.
BENCHMARK(BM_CraftedGermanWord)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orbly

BENCHMARK_MAIN();
