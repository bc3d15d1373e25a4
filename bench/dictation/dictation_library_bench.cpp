// Targets, one core: compiling 5000 entries of 12 spoken forms under 50 ms; `apply` over
// 20 000 characters with that table under 5 ms; parsing a 2 MiB CSV and merging it into
// 5000 entries under 500 ms; saving and loading a full history (500 entries of 20 000
// characters) each under 2 s. The floor of `apply` is tokenising the same text.
#include "kit/dictation/compiled_dictionary.h"
#include "kit/dictation/dictation_library_files.h"
#include "kit/dictation/dictionary_import.h"

#include "bench/dictation/generated_words.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

QString word(int n) {
    return bench::generatedWord(n);
}

// 5000 entries of 12 forms make 60,000 spoken forms. The first word's index moves by 13 per entry
// and spans only 12, so no two forms share it: entry 0 uses 7 to 18, entry 1 uses 20 to 31.
QList<DictionaryEntry> fullDictionary() {
    QList<DictionaryEntry> entries;
    for (int i = 0; i < 5000; ++i) {
        QStringList spoken;
        for (int s = 0; s < 12; ++s) {
            // Forms 0, 3, 6 and 9 of each entry end in an emoji, so a third of the keys hold
            // characters outside the basic plane.
            spoken.append(word(i * 13 + s + 7) + u' ' + word(s + 1) + (s % 3 == 0 ? u" 😀"_s : QString()));
        }
        entries.append(DictionaryEntry(Uuid::random(), word(i) + (i % 2 ? u" Pro"_s : u""_s), spoken, true, 0));
    }
    return entries;
}

QString dictated() {
    QString text;
    for (int i = 0; text.size() < 20000; ++i) {
        text += word(i * 37) + (i % 5 == 0 ? u", "_s : u" "_s) + (i % 11 == 0 ? u"Naïve 👍 "_s : QString());
    }
    // Length is counted in UTF-16 units, where an emoji takes two. The loop overshoots and the cut
    // brings the text to exactly 20,000.
    return text.left(20000);
}

void BM_Compile(benchmark::State& state) {
    const QList<DictionaryEntry> entries = fullDictionary();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CompiledDictionary::compile(entries));
    }
    state.SetLabel("target < 50 ms");
}
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond);

// What any table of that size costs: the same keys, copied afresh, into a hash.
void BM_CompileHashFloor(benchmark::State& state) {
    const CompiledDictionary compiled = CompiledDictionary::compile(fullDictionary());
    const QStringList keys = compiled.rules.keys();
    for (auto _ : state) {
        QHash<QString, QString> rules;
        rules.reserve(keys.size());
        for (const QString& key : keys) {
            // Built from pointer and length to force a deep copy. A plain QString copy would only
            // share the existing buffer, and the floor would leave out the allocation per key.
            rules.insert(QString(key.constData(), key.size()), key);
        }
        benchmark::DoNotOptimize(rules);
    }
}
BENCHMARK(BM_CompileHashFloor)->Unit(benchmark::kMillisecond);

void BM_Apply(benchmark::State& state) {
    // Compiled before the loop, so the time covers `apply` alone.
    const CompiledDictionary compiled = CompiledDictionary::compile(fullDictionary());
    const QString text = dictated();
    for (auto _ : state) {
        benchmark::DoNotOptimize(compiled.apply(text));
    }
    state.SetLabel("target < 5 ms");
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond);

void BM_ApplyTokenizeFloor(benchmark::State& state) {
    const QString text = dictated();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CompiledDictionary::wordRanges(text));
    }
}
BENCHMARK(BM_ApplyTokenizeFloor)->Unit(benchmark::kMillisecond);

void BM_ImportAndMerge(benchmark::State& state) {
    const PersonalDictionary base(fullDictionary());
    QByteArray bytes = "written;spoken as\n";
    for (int i = 0;; ++i) {
        // Row 0 reads "word(1)";word(0)|word(9), with a quoted written form and two spoken forms
        // split by a bar. Written indexes rise by 3: row 1 gives word(4), which is also entry 4 of
        // the base, while rows from 1667 on pass its last index, 4999. The merge thus meets known
        // and new words.
        const QByteArray line =
            (u"\""_s + word(i * 3 + 1) + u"\";"_s + word(i) + u'|' + word(i + 9) + u'\n').toUtf8();
        // Tested before appending, so the file holds as many whole rows as fit and never exceeds
        // the import limit.
        if (bytes.size() + line.size() > DictionaryImport::maxBytes) {
            break;
        }
        bytes += line;
    }
    for (auto _ : state) {
        // Each iteration starts from a fresh copy. Merging into the same dictionary again would
        // find the rows of the previous pass already there and measure something else. The copy is
        // part of the time.
        PersonalDictionary dictionary = base;
        const auto result = DictionaryImport::parse(bytes, DictionaryImport::Format::csv, 0);
        benchmark::DoNotOptimize(dictionary.merge(result.entries));
    }
    // The actual size is shown because it follows from the import limit and the row lengths.
    state.SetLabel("target < 500 ms (" + std::to_string(bytes.size()) + " bytes)");
}
BENCHMARK(BM_ImportAndMerge)->Unit(benchmark::kMillisecond);

DictationHistory fullHistory() {
    QString text;
    for (int i = 0; text.size() < 20000; ++i) {
        text += word(i) + (i % 9 == 0 ? u" \"quoted\" 😀\n"_s : u" "_s);
    }
    text = text.left(20000);
    QList<DictationHistoryEntry> entries;
    for (int i = 0; i < 500; ++i) {
        // The same text fills two fields, so an entry carries 40,000 characters and the whole
        // history 20 million.
        entries.append(DictationHistoryEntry(Uuid::random(), 1765900800.25 + i, text, text, u"Mail"_s,
                                             u"com.example.mail"_s, AppCategory::email, 3.5, std::nullopt));
    }
    return DictationHistory(entries);
}

// Each call of a benchmark function gets its own directory. It must be declared before the objects
// that use its path, so that it is destroyed after them.
struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbly-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder() {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

void BM_SaveHistory(benchmark::State& state) {
    const Folder folder;
    const DictationLibraryFiles files(folder.path / "Dictation");
    const DictationHistory history = fullHistory();
    for (auto _ : state) {
        // The first iteration writes into a new folder; later ones find the output of the one
        // before.
        benchmark::DoNotOptimize(files.saveHistory(history));
    }
    state.SetLabel("target < 2 s");
}
BENCHMARK(BM_SaveHistory)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State& state) {
    const Folder folder;
    const DictationLibraryFiles files(folder.path / "Dictation");
    // The file has to exist before timing starts. If the save fails, the benchmark is reported as
    // an error and the loop never runs.
    if (!files.saveHistory(fullHistory())) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(files.loadHistory());
    }
    state.SetLabel("target < 2 s");
}
BENCHMARK(BM_LoadHistory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbly

BENCHMARK_MAIN();
