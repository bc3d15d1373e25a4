// The recogniser's module (lib/orbly/orbly-speech.so): the decoder on libpocketsphinx, which
// the app opens on the first run of its on-device recogniser and closes once no decoder is
// left, so that PocketSphinx and sphinxbase are mapped only while they are used. What it
// hands out is text it allocated (never a literal of its own) and plain values.
#include "app/dictation/pocket_sphinx_decoder.h"
#include "platform/modules/module_export.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QDir>
#include <QFile>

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

class SphinxDecoder final : public PocketSphinxDecoder {
public:
    explicit SphinxDecoder(ps_decoder_t* decoder) : decoder_(decoder) {}
    ~SphinxDecoder() override {
        const LibraryLock guard;
        ps_free(decoder_);
    }

    int startStream() override { return ps_start_stream(decoder_); }
    int startUtterance() override { return ps_start_utt(decoder_); }
    int process(std::span<const std::int16_t> samples) override {
        return ps_process_raw(decoder_, samples.data(), samples.size(), FALSE, FALSE);
    }
    int endUtterance() override { return ps_end_utt(decoder_); }
    bool inSpeech() const override { return ps_get_in_speech(decoder_) != 0; }

    QString hypothesis() const override {
        int32 score = 0;
        const char* text = ps_get_hyp(decoder_, &score);
        return text != nullptr ? QString::fromUtf8(text) : QString();
    }

    std::vector<PocketSphinxWord> words() const override {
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

private:
    ps_decoder_t* decoder_;
};

}  // namespace

}  // namespace orbly

ORBLY_MODULE_EXPORT orbly::PocketSphinxDecoder* orbly_speech_load_decoder(const QString& modelFolder, QString* error) {
    const QDir folder(modelFolder);
    const QByteArray hmm = QFile::encodeName(folder.filePath(QStringLiteral("en-us")));
    const QByteArray lm = QFile::encodeName(folder.filePath(QStringLiteral("en-us.lm.bin")));
    const QByteArray dict = QFile::encodeName(folder.filePath(QStringLiteral("cmudict-en-us.dict")));
    ps_decoder_t* decoder = nullptr;
    {
        const orbly::LibraryLock guard;
        cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                                       "-dict", dict.constData(), nullptr);
        if (config == nullptr) {
            *error = QStringLiteral("the model's settings were refused");
            return nullptr;
        }
        decoder = ps_init(config);
        // The decoder holds its own reference to the settings.
        cmd_ln_free_r(config);
    }
    if (decoder == nullptr) {
        *error = QStringLiteral("the model did not load from ") + modelFolder;
        return nullptr;
    }
    return new orbly::SphinxDecoder(decoder);
}
