#pragma once

#include "platform/modules/feature_module.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace orbly {

// One word of a finished utterance as the decoder gives it: the dictionary's spelling
// ("the(2)" for an alternate pronunciation, fillers such as "<sil>" included), its first
// and last frame on the stream's time line (100 frames a second, both inclusive) and its
// posterior probability.
struct PocketSphinxWord {
    QString word;
    int startFrame = 0;
    int endFrame = 0;
    double posterior = 0;

    bool operator==(const PocketSphinxWord&) const = default;
};

// Turning the decoder's words into what a user reads: fillers (the model's noise
// dictionary) and alternate-pronunciation marks never reach a text or a confidence.
namespace PocketSphinxText {

inline constexpr double framesPerSecond = 100;

// The word without a trailing "(n)" mark; empty for a filler.
QString spokenWord(const QString& word, const QSet<QString>& fillers);
// The words of a hypothesis line with fillers and marks removed, one space between.
QString partialText(const QString& hypothesis, const QSet<QString>& fillers);
// The final segment of an utterance: its spoken words, from the first one's start to the
// last one's end (no later than `audioSeconds`, the audio fed so far), with the mean of
// their posteriors as confidence. Nothing when no spoken word is left.
struct Final {
    QString text;
    double start = 0;
    double end = 0;
    double confidence = 0;

    bool operator==(const Final&) const = default;
};
std::optional<Final> finalOf(const std::vector<PocketSphinxWord>& words, const QSet<QString>& fillers,
                             double audioSeconds);
// The first words of each line of a noise dictionary.
QSet<QString> fillersOf(const QByteArray& noiseDictionary);

}  // namespace PocketSphinxText

// One PocketSphinx decoder over a model folder laid out as Debian's pocketsphinx-en-us
// ("en-us" acoustic model, "en-us.lm.bin", "cmudict-en-us.dict"). Not thread-safe: one
// thread at a time. Takes 16 kHz mono 16-bit samples. The library is in the recogniser's
// module (orbly-speech), which each decoder holds open while it lives.
class PocketSphinxDecoder {
public:
    // Nothing but a reason when the module or the model does not load.
    static std::expected<platform::ModuleObject<PocketSphinxDecoder>, QString> load(
        const QString& modelFolder, const QString& moduleFolder = platform::moduleFolder());
    virtual ~PocketSphinxDecoder() = default;

    PocketSphinxDecoder(const PocketSphinxDecoder&) = delete;
    PocketSphinxDecoder& operator=(const PocketSphinxDecoder&) = delete;

    // The library's return codes: 0 or more is success.
    // A new time line: word frames count from the next sample on.
    virtual int startStream() = 0;
    virtual int startUtterance() = 0;
    virtual int process(std::span<const std::int16_t> samples) = 0;
    virtual int endUtterance() = 0;

    // Whether the voice detector is in speech after the last samples.
    virtual bool inSpeech() const = 0;
    // The current utterance's best text so far, as the decoder spells it.
    virtual QString hypothesis() const = 0;
    // The words of the utterance just ended, in order.
    virtual std::vector<PocketSphinxWord> words() const = 0;
    // The model's filler words, "<s>" and "</s>" among them.
    const QSet<QString>& fillers() const { return fillers_; }

protected:
    PocketSphinxDecoder() = default;

private:
    QSet<QString> fillers_;
};

}  // namespace orbly
