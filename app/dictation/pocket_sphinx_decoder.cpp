/*
 * Loads a decoder from the recogniser's module and turns the words it gives into readable text.
 * `load` gathers the model's filler words once and keeps them in the decoder; callers pass that
 * set to the text functions. Partial and final texts both go through `spokenWord`, so they drop
 * the same fillers and marks. The text functions keep no state of their own.
 */
#include "app/dictation/pocket_sphinx_decoder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace orbly {

namespace PocketSphinxText {

QString spokenWord(const QString& word, const QSet<QString>& fillers) {
    if (word.isEmpty() || fillers.contains(word)) {
        return {};
    }
    // "the(2)": the second pronunciation of "the".
    if (word.endsWith(QLatin1Char(')'))) {
        // In "the(2)" the bracket is at 3 and the size is 6, so one character lies between and the
        // result is "the". "the()" has none and stays whole, as does "(2)", which has nothing
        // before the bracket.
        const qsizetype open = word.lastIndexOf(QLatin1Char('('));
        if (open > 0) {
            bool digits = open + 2 < word.size();  // at least one character between
            for (qsizetype i = open + 1; digits && i < word.size() - 1; ++i) {
                digits = word.at(i).isDigit();
            }
            if (digits) {
                // A filler can carry a mark too, so the base is looked up again: "<sil>(2)" gives
                // an empty text.
                const QString base = word.left(open);
                return fillers.contains(base) ? QString() : base;
            }
        }
    }
    return word;
}

QString partialText(const QString& hypothesis, const QSet<QString>& fillers) {
    QStringList words;
    for (const QString& word : hypothesis.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString spoken = spokenWord(word, fillers);
        if (!spoken.isEmpty()) {
            words.append(std::move(spoken));
        }
    }
    return words.join(QLatin1Char(' '));
}

std::optional<Final> finalOf(const std::vector<PocketSphinxWord>& words, const QSet<QString>& fillers,
                             double audioSeconds) {
    QStringList spoken;
    double start = 0;
    double end = 0;
    double posteriors = 0;
    for (const PocketSphinxWord& word : words) {
        QString text = spokenWord(word.word, fillers);
        if (text.isEmpty()) {
            continue;
        }
        if (spoken.isEmpty()) {
            start = word.startFrame / framesPerSecond;
        }
        // The last frame is inclusive, so its end is one frame later: frames 10 to 19 run from
        // 0.10 s to 0.20 s.
        end = (word.endFrame + 1) / framesPerSecond;
        posteriors += std::clamp(word.posterior, 0.0, 1.0);
        spoken.append(std::move(text));
    }
    // Returning here also keeps the mean below from dividing by zero.
    if (spoken.isEmpty()) {
        return std::nullopt;
    }
    const double limit = std::max(audioSeconds, 0.0);
    // The end is limited first, then the start to that end, so a word reaching past the audio
    // cannot leave the start after the end. With 0.15 s fed, 0.10 to 0.20 becomes 0.10 to 0.15.
    end = std::min(end, limit);
    start = std::clamp(start, 0.0, end);
    const double confidence = std::clamp(posteriors / static_cast<double>(spoken.size()), 0.0, 1.0);
    return Final{spoken.join(QLatin1Char(' ')), start, end, confidence};
}

QSet<QString> fillersOf(const QByteArray& noiseDictionary) {
    QSet<QString> fillers;
    for (const QByteArray& line : noiseDictionary.split('\n')) {
        // `simplified` trims the line and collapses tabs and repeated spaces, so one space
        // separates the fields. A blank line yields an empty first field and is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields.isEmpty() && !fields.first().isEmpty()) {
            fillers.insert(QString::fromUtf8(fields.first()));
        }
    }
    return fillers;
}

}  // namespace PocketSphinxText

std::expected<platform::ModuleObject<PocketSphinxDecoder>, QString> PocketSphinxDecoder::load(
    const QString& modelFolder, const QString& moduleFolder) {
    // The library goes with the last decoder: it hands out only text it allocated.
    auto decoder = platform::makeModuleObject<PocketSphinxDecoder, const QString&>(
        QStringLiteral("orbly-speech"), moduleFolder, platform::ModuleLifetime::whileHeld, "orbly_speech_load_decoder",
        modelFolder);
    if (!decoder) {
        return decoder;
    }
    // These markers are filtered even when the noise dictionary cannot be opened, which does not
    // fail the load.
    QSet<QString> fillers{QStringLiteral("<s>"), QStringLiteral("</s>"), QStringLiteral("<sil>")};
    QFile noise(QDir(modelFolder).filePath(QStringLiteral("en-us/noisedict")));
    if (noise.open(QIODevice::ReadOnly)) {
        fillers.unite(PocketSphinxText::fillersOf(noise.readAll()));
    }
    (*decoder)->fillers_ = std::move(fillers);
    return decoder;
}

}  // namespace orbly
