// Targets at the dictionary's limits (5,000 entries of 12 spoken forms): the run's
// replacement list, and its preparation for the pipeline, each under 50 ms; one pipeline
// run over 1,000 dictated characters with every switch on, after the first, under 20 ms. The floor runs the
// same text through a pipeline without replacements.
#include "kit/dictation/compiled_dictionary.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_run_setup.h"
#include "kit/dictation/dictation_stages.h"
#include "kit/dictation/dictation_text_pipeline.h"

#include "bench/dictation/generated_words.h"

#include <benchmark/benchmark.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

QString word(int n) {
    return bench::generatedWord(n);
}

QString spokenForm(int entry, int form) {
    return word(entry * 13 + form + 7) + u' ' + word(form + 1) + (form % 3 == 0 ? u" 😀"_s : QString());
}

const CompiledDictionary& fullDictionary() {
    static const CompiledDictionary compiled = [] {
        QList<DictionaryEntry> entries;
        for (int i = 0; i < 5000; ++i) {
            QStringList spoken;
            for (int s = 0; s < 12; ++s) {
                spoken.append(spokenForm(i, s));
            }
            entries.append(DictionaryEntry(Uuid::random(), word(i) + (i % 2 ? u" Pro"_s : u""_s), spoken, true, 0));
        }
        return CompiledDictionary::compile(entries);
    }();
    return compiled;
}

// Dictated words with a heard phrase of the dictionary every few words.
QString dictated() {
    QString text;
    for (int i = 0; text.size() < 1000; ++i) {
        text += (i % 4 == 0 ? spokenForm(i * 7 % 5000, i % 12) : word(i * 37)) + (i % 5 == 0 ? u", "_s : u" "_s) +
                (i % 11 == 0 ? u"Naïve 👍 "_s : QString());
    }
    return text.left(1000);
}

DictationPipelineOptions everything(QList<DictationReplacement> replacements) {
    DictationPipelineOptions options;
    options.spokenCommands = options.removeFillers = options.selfCorrection = options.numbers = options.toneRules = true;
    options.replacements = std::move(replacements);
    options.terms = {u"GitHub"_s, u"MacBook Pro"_s, u"Zoë"_s};
    return options;
}

void BM_RunSetupReplacements(benchmark::State& state) {
    const CompiledDictionary& compiled = fullDictionary();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DictationRunSetup::replacements(compiled));
    }
    state.counters["replacements"] = static_cast<double>(DictationRunSetup::replacements(compiled).size());
}
BENCHMARK(BM_RunSetupReplacements)->Unit(benchmark::kMillisecond);

// What the first final segment of a run pays once: the list tokenised and indexed.
void BM_PrepareReplacements(benchmark::State& state) {
    const QList<DictationReplacement> replacements = DictationRunSetup::replacements(fullDictionary());
    const DictationLanguagePack pack = DictationLanguagePack::english();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DictationStages::prepareReplacements(replacements, pack));
    }
}
BENCHMARK(BM_PrepareReplacements)->Unit(benchmark::kMillisecond);

void BM_RunWithDictionary(benchmark::State& state) {
    const DictationTextPipeline pipeline(everything(DictationRunSetup::replacements(fullDictionary())));
    const QString text = dictated();
    const DictationLocale locale(u"en-US");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.run(text, locale, DictationMode::formal, true));
    }
}
BENCHMARK(BM_RunWithDictionary)->Unit(benchmark::kMillisecond);

void BM_RunWithoutReplacementsFloor(benchmark::State& state) {
    const DictationTextPipeline pipeline(everything({}));
    const QString text = dictated();
    const DictationLocale locale(u"en-US");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.run(text, locale, DictationMode::formal, true));
    }
}
BENCHMARK(BM_RunWithoutReplacementsFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbly

BENCHMARK_MAIN();
