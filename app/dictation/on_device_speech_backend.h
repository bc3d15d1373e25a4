#pragma once

#include "app/dictation/pocket_sphinx_decoder.h"
#include "app/dictation/recognition_backend.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orbly {

// The on-device recogniser: PocketSphinx with its US English model, looked for as the
// permission centre's probe does (`pocketSphinxEnglishModel`), so "granted" and a model
// that loads are one fact. Linux has no speech-recognition permission, so no check asks
// for one.
//
// Decoding runs on the serial queue "app.corvana.orbly.dictation.sphinx". The decoder is
// made by a `start` there and kept while runs follow each other; once `unloadAfter` passes
// without a run it is freed with the recogniser's module (PocketSphinx unmapped) and the
// freed heap goes back to the system. PocketSphinx decodes
// utterances, split where its voice detector leaves speech: while one runs, partial
// segments carry its text at most every 0.2 s of audio; each utterance with words ends in
// one final segment with its times on the run's time line and a confidence. The run
// finishes with the last final after `endAudio`, an error or `cancel`.
//
// Create, use and destroy it on the main thread (with an application object); `append`
// comes from the audio thread. Segments and failures reach the sink on the queue's thread.
// `cancel` waits for a sink call in progress, so nothing reaches the sink once it returns:
// call it without holding a lock the sink takes.
class OnDeviceSpeechBackend final : public RecognitionBackend {
public:
    static constexpr double sampleRate = 16000;
    static constexpr double partialInterval = 0.2;  // seconds of audio
    // Seconds of the clock's uptime without a run before the model is unloaded.
    static constexpr double unloadAfter = 60;

    // What the backend runs on besides the model's data folders (the XDG data folders by
    // default): the queue's clock, the folder of the recogniser's module and how freed
    // memory is handed back (glibc's malloc_trim by default).
    struct Options {
        std::shared_ptr<const Clock> clock = SystemClock::shared();
        QString moduleFolder = platform::moduleFolder();
        std::function<void()> returnFreedMemory;
    };

    OnDeviceSpeechBackend();
    explicit OnDeviceSpeechBackend(QStringList dataFolders);
    OnDeviceSpeechBackend(QStringList dataFolders, Options options);
    ~OnDeviceSpeechBackend() override;

    // The model's name for a locale: "en-us" for every English variant and a bare "en"
    // (the one model there is serves them all); nothing else.
    static std::optional<QString> modelName(const DictationLocale& locale);

    QString id() const override { return QStringLiteral("apple.sfSpeech"); }
    // Available when the locale has a model and its folder is installed; else unsupported.
    void availability(const DictationRequest& request, std::function<void(DictationAvailability)> completion) override;
    // The same check, failing with `localeUnavailable`.
    void prepare(const DictationRequest& request,
                 std::function<void(std::expected<void, DictationError>)> completion) override;
    std::expected<void, DictationError> preflight(const DictationRequest& request) override;
    // `localeUnavailable` for a locale without a model; `engine` "sfspeech.unavailable" when
    // the model is missing or does not load. Answers 16 kHz mono.
    void start(const DictationRequest& request, RecognitionSink sink,
               std::function<void(std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>)>
                   completion) override;
    // Takes the first plane as 16 kHz samples; converts and queues them, never waits.
    void append(const platform::AudioBuffer& buffer) override;
    void endAudio(std::function<void()> completion) override;
    void cancel() override;

    // Waits until the queued decoding is done (tests and benchmarks). Not on the queue.
    bool waitUntilIdle();
    // Whether a decoder (and with it the model and the module) is loaded; waits for the
    // queue. Not on the queue.
    bool modelLoaded();

private:
    using Generation = std::uint64_t;

    std::expected<void, DictationError> check(const DictationRequest& request) const;
    void post(std::function<void()> call) const;

    // On the queue.
    bool ensureDecoder(const QString& modelFolder);
    // After a run: the model goes once `unloadAfter` passes without another.
    void scheduleUnload();
    void unloadIfQuiet();
    void openRun(Generation run);
    void drain(Generation run);
    void decode(Generation run, const QByteArray& samples);
    // Reports the utterance's final; `next` opens the following one.
    void endUtterance(Generation run, bool next);
    void finish(Generation run);
    void fail(Generation run, int code);
    // Ends the run: reports the failure unless it is ending, resumes waiting ends, drops the sink.
    void stopRun(Generation run, const std::optional<DictationError>& failure);
    void closeUtterance();

    // Takes the run's waiting `endAudio` completions and ends it; with mutex_ held.
    std::vector<std::function<void()>> markFinished();
    void deliver(Generation run, const DictationSegment& segment);
    void deliver(Generation run, const DictationError& error);
    void dropSink(Generation run);

    const QStringList dataFolders_;
    Options options_;
    // Completions go to the main thread through this object's life.
    std::unique_ptr<QObject> context_;
    QPointer<QObject> contextPointer_;

    // The run's state, shared with the audio thread and the queue.
    std::mutex mutex_;
    std::atomic<Generation> generation_{0};  // the current run; written under mutex_
    bool active_ = false;                    // audio is taken
    bool ending_ = false;                    // `endAudio` or `cancel` came; errors are not reported
    std::vector<std::function<void()>> waitingEnds_;
    QByteArray pending_;  // converted samples not yet handed to the queue
    QByteArray converted_;
    bool drainQueued_ = false;

    // The sink, under a lock of its own that a delivery holds while it calls it.
    std::mutex sinkMutex_;
    Generation sinkRun_ = 0;
    RecognitionSink sink_;

    // The queue's own.
    platform::ModuleObject<PocketSphinxDecoder> decoder_;
    SerialQueue::Token unload_;
    QByteArray working_;
    bool utteranceOpen_ = false;
    bool heardSpeech_ = false;
    std::int64_t runSamples_ = 0;
    std::int64_t samplesSincePartial_ = 0;

    // Set while the destructor stops the queue, whose last tasks then arm nothing on it.
    std::atomic<bool> closing_{false};
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace orbly
