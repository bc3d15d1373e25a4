// Target: expanding a snippet body at its 8,000-character limit under 5 ms, with 100
// placeholders among accented, mixed-script and emoji text and with unclosed "{". The
// floor copies the same body character by character without looking for placeholders.
#include "kit/extras/extras_text.h"
#include "kit/extras/snippet.h"
#include "kit/extras/snippet_expander.h"
#include "kit/foundation/qstring_text.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace orbly {
namespace {

const QStringList kText = {
    QStringLiteral("Grüße aus Zürich — "),
    QStringLiteral("会議は明日の午後三時からです。"),
    QStringLiteral("Встреча перенесена на пятницу. "),
    QStringLiteral("Sounds good 👍🏽 let's ship it 🚀 "),
    QStringLiteral("¿Revisamos el currículum de Núñez? "),
    QStringLiteral("{not a placeholder} "),
};

const QStringList kPlaceholders = {
    QStringLiteral("{date}"),    QStringLiteral("{time}"),      QStringLiteral("{datetime}"),
    QStringLiteral("{isodate}"), QStringLiteral("{weekday}"),   QStringLiteral("{clipboard}"),
    QStringLiteral("{DATE:EEEE d MMMM y}"), QStringLiteral("{{escaped}}"),
};

// 100 placeholders spread through text, cut to the body limit as a saved snippet would be.
QString placeholderBody() {
    QString body;
    for (int i = 0; i < 100; ++i) {
        body += kText[i % kText.size()] + kText[(i * 7 + 3) % kText.size()] + kPlaceholders[i % kPlaceholders.size()] +
                QLatin1Char(' ');
    }
    while (text::graphemeCount(body) < Snippet::maxBodyLength) {
        body += kText[body.size() % kText.size()];
    }
    return text::graphemePrefix(body, Snippet::maxBodyLength);
}

SnippetExpander::Context context() {
    return {QDateTime(QDate(2026, 1, 5), QTime(9, 41), QTimeZone::utc()),
            QStringLiteral("Zitat: „Ça va?“ — 例文 👍🏽").repeated(40), QLocale(QLocale::German, QLocale::Germany),
            QTimeZone("Europe/Berlin")};
}

void bodies(benchmark::State& state, const QString& body) {
    const SnippetExpander::Context ctx = context();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SnippetExpander::expand(body, ctx));
    }
    state.SetLabel("target < 5 ms");
}

void BM_HundredPlaceholders(benchmark::State& state) {
    bodies(state, placeholderBody());
}

// Every placeholder a custom format of its own, so none repeats within the body.
void BM_HundredDistinctFormats(benchmark::State& state) {
    QString body;
    for (int i = 0; i < 100; ++i) {
        body += kText[i % kText.size()] + QStringLiteral("{date:EEEE d MMMM y 'Nr. %1'} ").arg(i);
    }
    bodies(state, body);
}

// 8,000 "{" in a row pair up as escapes; a letter after each brace makes every one an
// opening brace whose search for "}" runs its full length.
void BM_UnclosedBraces(benchmark::State& state) {
    bodies(state, QString(Snippet::maxBodyLength, u'{'));
}

void BM_UnclosedBracesEachSearching(benchmark::State& state) {
    bodies(state, QStringLiteral("{é").repeated(Snippet::maxBodyLength / 2));
}

// The floor: a pass over the same characters that copies each one.
void BM_CopyFloor(benchmark::State& state) {
    const QString body = placeholderBody();
    for (auto _ : state) {
        const QList<qsizetype> bounds = extras_text::characterBounds(body);
        QString out;
        out.reserve(body.size());
        for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
            out.append(QStringView(body).sliced(bounds[i], bounds[i + 1] - bounds[i]));
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_HundredPlaceholders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredDistinctFormats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedBraces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedBracesEachSearching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbly

BENCHMARK_MAIN();
