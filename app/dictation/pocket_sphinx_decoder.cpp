#include "app/dictation/pocket_sphinx_decoder.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace orbly {

namespace {

void dropLibraryLogLine(void*, err_lvl_t, const char*, ...) {}

// sphinxbase keeps one log stream for the whole process: a decoder made with "-logfn" opens
// a new one and closes the old while another thread's decoder may be writing to it (a
// transcript loads two at once), which corrupts the heap. So its log is switched off once,
// before the first decoder, and no decoder names a log file. Making a decoder also writes
// other process-wide state (the frequency warp's parameters, the debug level), so decoders
// are made and freed one at a time. The log is switched off under the same lock, so a thread
// that takes it next sees it done (also to thread checkers, which do not follow pthread_once).
class LibraryLock {
public:
    LibraryLock() : guard_(lock()) {
        static bool silenced = false;
        if (!silenced) {
            // The callback takes the log lines; no stream takes the settings' dump, which is
            // written to the stream itself.
            err_set_callback(&dropLibraryLogLine, nullptr);
            err_set_logfp(nullptr);
            silenced = true;
        }
    }

private:
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    std::lock_guard<std::mutex> guard_;
};

}  // namespace

namespace PocketSphinxText {

QString spokenWord(const QString& word, const QSet<QString>& fillers) {
    if (word.isEmpty() || fillers.contains(word)) {
        return {};
    }
    // "the(2)": the second pronunciation of "the".
    if (word.endsWith(QLatin1Char(')'))) {
        const qsizetype open = word.lastIndexOf(QLatin1Char('('));
        if (open > 0) {
            bool digits = open + 2 < word.size();  // at least one character between
            for (qsizetype i = open + 1; digits && i < word.size() - 1; ++i) {
                digits = word.at(i).isDigit();
            }
            if (digits) {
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
        end = (word.endFrame + 1) / framesPerSecond;
        posteriors += std::clamp(word.posterior, 0.0, 1.0);
        spoken.append(std::move(text));
    }
    if (spoken.isEmpty()) {
        return std::nullopt;
    }
    const double limit = std::max(audioSeconds, 0.0);
    end = std::min(end, limit);
    start = std::clamp(start, 0.0, end);
    const double confidence = std::clamp(posteriors / static_cast<double>(spoken.size()), 0.0, 1.0);
    return Final{spoken.join(QLatin1Char(' ')), start, end, confidence};
}

QSet<QString> fillersOf(const QByteArray& noiseDictionary) {
    QSet<QString> fillers;
    for (const QByteArray& line : noiseDictionary.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields.isEmpty() && !fields.first().isEmpty()) {
            fillers.insert(QString::fromUtf8(fields.first()));
        }
    }
    return fillers;
}

}  // namespace PocketSphinxText

std::expected<std::unique_ptr<PocketSphinxDecoder>, QString> PocketSphinxDecoder::load(const QString& modelFolder) {
    const QDir folder(modelFolder);
    const QByteArray hmm = QFile::encodeName(folder.filePath(QStringLiteral("en-us")));
    const QByteArray lm = QFile::encodeName(folder.filePath(QStringLiteral("en-us.lm.bin")));
    const QByteArray dict = QFile::encodeName(folder.filePath(QStringLiteral("cmudict-en-us.dict")));
    ps_decoder_t* decoder = nullptr;
    {
        const LibraryLock guard;
        cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                                       "-dict", dict.constData(), nullptr);
        if (config == nullptr) {
            return std::unexpected(QStringLiteral("the model's settings were refused"));
        }
        decoder = ps_init(config);
        // The decoder holds its own reference to the settings.
        cmd_ln_free_r(config);
    }
    if (decoder == nullptr) {
        return std::unexpected(QStringLiteral("the model did not load from ") + modelFolder);
    }
    QSet<QString> fillers{QStringLiteral("<s>"), QStringLiteral("</s>"), QStringLiteral("<sil>")};
    QFile noise(folder.filePath(QStringLiteral("en-us/noisedict")));
    if (noise.open(QIODevice::ReadOnly)) {
        fillers.unite(PocketSphinxText::fillersOf(noise.readAll()));
    }
    return std::unique_ptr<PocketSphinxDecoder>(new PocketSphinxDecoder(decoder, std::move(fillers)));
}

PocketSphinxDecoder::~PocketSphinxDecoder() {
    const LibraryLock guard;
    ps_free(decoder_);
}

int PocketSphinxDecoder::startStream() { return ps_start_stream(decoder_); }

int PocketSphinxDecoder::startUtterance() { return ps_start_utt(decoder_); }

int PocketSphinxDecoder::process(std::span<const std::int16_t> samples) {
    return ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE);
}

int PocketSphinxDecoder::endUtterance() { return ps_end_utt(decoder_); }

bool PocketSphinxDecoder::inSpeech() const { return ps_get_in_speech(decoder_) != 0; }

QString PocketSphinxDecoder::hypothesis() const {
    int32 score = 0;
    const char* text = ps_get_hyp(decoder_, &score);
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

std::vector<PocketSphinxWord> PocketSphinxDecoder::words() const {
    std::vector<PocketSphinxWord> words;
    logmath_t* logmath = ps_get_logmath(decoder_);
    for (ps_seg_t* segment = ps_seg_iter(decoder_); segment != nullptr; segment = ps_seg_next(segment)) {
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(segment, &startFrame, &endFrame);
        int32 acoustic = 0;
        int32 language = 0;
        int32 backoff = 0;
        const int32 posterior = ps_seg_prob(segment, &acoustic, &language, &backoff);
        const char* word = ps_seg_word(segment);
        words.push_back({word != nullptr ? QString::fromUtf8(word) : QString(), startFrame, endFrame,
                         logmath_exp(logmath, posterior)});
    }
    return words;
}

}  // namespace orbly
