/*
 * Runs speech recognition on a serial queue that owns the decoder, while callers start, feed and
 * cancel from outside. Audio is converted to 16-bit samples in append, gathered in a pending
 * buffer under mutex_, and taken over by drain, which feeds it to the decoder and delivers partial
 * and final segments. Each start or cancel raises the generation, and queued work compares its own
 * run with it and gives up when stale. The sink has its own lock and run number, so a cancelled
 * run cannot reach it. The model stays loaded between runs and is released after a quiet interval.
 */
#include "app/dictation/on_device_speech_backend.h"

#include "app/dictation/pocket_sphinx_decoder.h"
#include "kit/dictation/dictation_audio_math.h"
#include "kit/foundation/log.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/serial_queue.h"
#include "platform/memory/heap_trim.h"
#include "platform/permissions/pocket_sphinx_model_probe.h"

#include <QStandardPaths>

#include <algorithm>
#include <bit>
#include <span>

namespace orbly {

namespace {

// The converted samples are handed to the decoder as they lie in memory.
static_assert(std::endian::native == std::endian::little);

// The decoder is fed a tenth of a second at a time, so an utterance ends close to where
// the voice detector left speech.
constexpr qsizetype sphinxBlockSamples = 1600;
// Counted in samples fed and not in wall time, so the pace of partial results follows the audio
// even when decoding lags behind.
constexpr std::int64_t sphinxPartialSamples =
    static_cast<std::int64_t>(OnDeviceSpeechBackend::partialInterval * OnDeviceSpeechBackend::sampleRate);

DictationError sphinxUnavailable() { return DictationError::engine(QStringLiteral("sfspeech.unavailable")); }

}  // namespace

OnDeviceSpeechBackend::OnDeviceSpeechBackend()
    : OnDeviceSpeechBackend(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {}

OnDeviceSpeechBackend::OnDeviceSpeechBackend(QStringList dataFolders)
    : OnDeviceSpeechBackend(std::move(dataFolders), Options{}) {}

OnDeviceSpeechBackend::OnDeviceSpeechBackend(QStringList dataFolders, Options options)
    : dataFolders_(std::move(dataFolders)),
      options_(std::move(options)),
      context_(std::make_unique<QObject>()),
      contextPointer_(context_.get()),
      queue_(std::make_unique<SerialQueue>("app.corvana.orbly.dictation.sphinx", options_.clock)) {
    // Filled in here so that later code can call it without a test; options that bring their own
    // function keep it.
    if (!options_.returnFreedMemory) {
        options_.returnFreedMemory = platform::returnFreedHeap;
    }
}

OnDeviceSpeechBackend::~OnDeviceSpeechBackend() {
    {
        const std::lock_guard lock(mutex_);
        // Raised before the queue goes, so a decode in progress stops at its next block.
        generation_.store(generation_.load() + 1);
        active_ = false;
    }
    RecognitionSink dropped;
    {
        const std::lock_guard lock(sinkMutex_);
        sinkRun_ = 0;
        std::swap(dropped, sink_);
    }
    // Tasks still due see a stale run and return, and arm no unload (the queue is going);
    // then the decoder is the main thread's.
    closing_.store(true);
    queue_.reset();
    closeUtterance();
    if (decoder_) {
        decoder_.reset();
        options_.returnFreedMemory();
    }
}

std::optional<QString> OnDeviceSpeechBackend::modelName(const DictationLocale& locale) {
    // The one model there is, US English, serves every English variant.
    const QString identifier = locale.identifier().toLower();
    // The identifier is in lower case by now, so "en-GB" matches by its prefix, while "eng" does
    // not.
    if (identifier == QLatin1String("en") || identifier.startsWith(QLatin1String("en-"))) {
        return QStringLiteral("en-us");
    }
    return std::nullopt;
}

// Tests the locale and the presence of the model files without loading anything. Both failures
// give the same error here, whereas start tells them apart.
std::expected<void, DictationError> OnDeviceSpeechBackend::check(const DictationRequest& request) const {
    if (!modelName(request.locale) || !platform::pocketSphinxEnglishModel(dataFolders_)) {
        return std::unexpected(DictationError::of(DictationError::Kind::localeUnavailable));
    }
    return {};
}

// Completions and the callbacks of endAudio go through here, even when the answer is known at
// once. Segments and failures for the sink do not: they are delivered straight from the queue.
void OnDeviceSpeechBackend::post(std::function<void()> call) const {
    postToMainThread(contextPointer_, std::move(call));
}

void OnDeviceSpeechBackend::availability(const DictationRequest& request,
                                         std::function<void(DictationAvailability)> completion) {
    const DictationAvailability answer = check(request)
                                             ? DictationAvailability::of(DictationAvailability::Kind::available)
                                             : DictationAvailability::of(DictationAvailability::Kind::unsupportedLocale);
    post([completion = std::move(completion), answer] { completion(answer); });
}

void OnDeviceSpeechBackend::prepare(const DictationRequest& request,
                                    std::function<void(std::expected<void, DictationError>)> completion) {
    post([completion = std::move(completion), result = check(request)] { completion(result); });
}

std::expected<void, DictationError> OnDeviceSpeechBackend::preflight(const DictationRequest& request) {
    return check(request);
}

void OnDeviceSpeechBackend::start(
    const DictationRequest& request, RecognitionSink sink,
    std::function<void(std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>)> completion) {
    using Result = std::expected<std::optional<platform::AudioFormat>, RecognitionStartError>;
    auto complete = [this, completion = std::move(completion)](Result result) {
        post([completion, result = std::move(result)] { completion(result); });
    };
    if (!modelName(request.locale)) {
        complete(std::unexpected(DictationError::of(DictationError::Kind::localeUnavailable)));
        return;
    }
    const std::optional<QString> folder = platform::pocketSphinxEnglishModel(dataFolders_);
    if (!folder) {
        complete(std::unexpected(sphinxUnavailable()));
        return;
    }

    Generation run = 0;
    std::vector<std::function<void()>> abandoned;
    {
        const std::lock_guard lock(mutex_);
        // A run still active is ended by the new one, and those waiting for its end are collected
        // here and called once the locks are released.
        abandoned = markFinished();
        run = generation_.load() + 1;
        generation_.store(run);
        // Set before the decoder is ready, so audio appended right after this call is accepted.
        // Its drain is queued behind the opening task below and finds the utterance open.
        active_ = true;
        ending_ = false;
        pending_.resize(0);
        drainQueued_ = false;
    }
    // After the swap this holds the old sink, which is destroyed when the function returns and not
    // under the lock.
    RecognitionSink previous = std::move(sink);
    {
        const std::lock_guard lock(sinkMutex_);
        sinkRun_ = run;
        std::swap(previous, sink_);
    }
    for (auto& end : abandoned) {
        post(std::move(end));
    }

    queue_->async([this, run, folder = *folder, complete = std::move(complete)] {
        // A cancel or another start came first. The caller still gets an answer, and the decoder
        // is left alone.
        if (generation_.load() != run) {
            complete(std::unexpected(DictationError::of(DictationError::Kind::cancelled)));
            return;
        }
        // Done on the queue, where unload_ is also set, so the model cannot be dropped between
        // this line and the end of the run.
        unload_.cancel();
        if (!ensureDecoder(folder)) {
            stopRun(run, std::nullopt);
            complete(std::unexpected(sphinxUnavailable()));
            return;
        }
        // A run replaced without a cancel may have left its utterance open, and a new stream must
        // not begin inside it.
        closeUtterance();
        int code = decoder_->startStream();
        if (code >= 0) {
            code = decoder_->startUtterance();
        }
        if (code < 0) {
            // The run is stopped before the completion is posted, so the backend is no longer
            // active when the caller learns of the failure.
            stopRun(run, std::nullopt);
            complete(std::unexpected(RecognitionSystemError{QStringLiteral("pocketsphinx"), code}));
            return;
        }
        utteranceOpen_ = true;
        heardSpeech_ = false;
        runSamples_ = 0;
        samplesSincePartial_ = 0;
        complete(std::optional<platform::AudioFormat>(platform::AudioFormat{sampleRate, 1}));
    });
}

bool OnDeviceSpeechBackend::ensureDecoder(const QString& modelFolder) {
    if (decoder_) {
        return true;
    }
    auto loaded = PocketSphinxDecoder::load(modelFolder, options_.moduleFolder);
    if (!loaded) {
        log(LogLevel::warning, "dictation", ("speech model: " + loaded.error()).toStdString());
        return false;
    }
    decoder_ = std::move(*loaded);
    return true;
}

void OnDeviceSpeechBackend::scheduleUnload() {
    unload_.cancel();
    // Once closing_ is set no timer is armed, since it would refer to a queue that is being torn
    // down.
    if (decoder_ && !closing_.load()) {
        unload_ = queue_->asyncAfter(unloadAfter, [this] { unloadIfQuiet(); });
    }
}

void OnDeviceSpeechBackend::unloadIfQuiet() {
    {
        // A run started since: its end schedules the next try.
        const std::lock_guard lock(mutex_);
        // start marks the run active before its queued task can cancel the timer, so the timer may
        // still fire in between. This test keeps the model for that run.
        if (active_) {
            return;
        }
    }
    // The utterance has to be ended while the decoder still exists. The working buffer is released
    // too, and only then is the freed memory handed back.
    closeUtterance();
    decoder_.reset();
    working_ = QByteArray();
    options_.returnFreedMemory();
    log(LogLevel::info, "dictation", "speech model unloaded after a quiet minute");
}

bool OnDeviceSpeechBackend::modelLoaded() {
    bool loaded = false;
    (void)queue_->sync([this, &loaded] { loaded = decoder_ != nullptr; });
    return loaded;
}

void OnDeviceSpeechBackend::append(const platform::AudioBuffer& buffer) {
    if (buffer.isEmpty()) {
        return;
    }
    const auto& plane = buffer.planes.front();
    // Only the first plane is read, and never more samples than either the plane or the frame
    // count allows.
    const std::span<const float> samples(plane.data(), std::min<std::size_t>(plane.size(), buffer.frames));
    Generation run = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!active_ || ending_) {
            return;
        }
        DictationAudioMath::pcm16(samples, converted_);
        pending_.append(converted_);
        // One queued drain is enough: buffers that arrive before it runs join the same pending
        // bytes and are taken together.
        if (drainQueued_) {
            return;
        }
        drainQueued_ = true;
        run = generation_.load();
    }
    queue_->async([this, run] { drain(run); });
}

void OnDeviceSpeechBackend::drain(Generation run) {
    {
        const std::lock_guard lock(mutex_);
        // A stale drain leaves the pending bytes and the flag alone, because they already belong
        // to the newer run.
        if (generation_.load() != run) {
            return;
        }
        // Swapping keeps the lock short: decoding then works on its own buffer while append goes
        // on filling the other.
        std::swap(pending_, working_);
        pending_.resize(0);
        drainQueued_ = false;
    }
    decode(run, working_);
}

void OnDeviceSpeechBackend::decode(Generation run, const QByteArray& bytes) {
    // After a failure the utterance is closed, so drains still queued for that run end here.
    if (!decoder_ || !utteranceOpen_) {
        return;
    }
    const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(bytes.constData()),
                                                static_cast<std::size_t>(bytes.size() / 2));
    // 4000 samples are fed as blocks of 1600, 1600 and 800. The generation is tested before each,
    // so a cancel takes effect within one block.
    for (std::size_t offset = 0; offset < samples.size(); offset += sphinxBlockSamples) {
        if (generation_.load() != run) {
            return;
        }
        const auto block = samples.subspan(offset, std::min<std::size_t>(sphinxBlockSamples, samples.size() - offset));
        const int code = decoder_->process(block);
        if (code < 0) {
            fail(run, code);
            return;
        }
        runSamples_ += static_cast<std::int64_t>(block.size());
        samplesSincePartial_ += static_cast<std::int64_t>(block.size());
        const bool speech = decoder_->inSpeech();
        // Speech followed by a block without speech ends the utterance. The next one opens at
        // once, and decoding goes on with the rest of the samples.
        if (heardSpeech_ && !speech) {
            endUtterance(run, true);
            // Still closed means that ending or reopening failed and the run is over.
            if (!utteranceOpen_) {
                return;
            }
            continue;
        }
        heardSpeech_ = heardSpeech_ || speech;
        // Silence before the first speech gives no partial results, though its samples count
        // towards the interval.
        if (heardSpeech_ && samplesSincePartial_ >= sphinxPartialSamples) {
            samplesSincePartial_ = 0;
            const QString text = PocketSphinxText::partialText(decoder_->hypothesis(), decoder_->fillers());
            if (!text.isEmpty()) {
                deliver(run, DictationSegment(text, false));
            }
        }
    }
}

void OnDeviceSpeechBackend::endUtterance(Generation run, bool next) {
    // Cleared before the decoder call, so that on failure closeUtterance does not end the same
    // utterance twice.
    utteranceOpen_ = false;
    int code = decoder_->endUtterance();
    if (code < 0) {
        fail(run, code);
        return;
    }
    // runSamples_ runs on across the utterances of a run, so the length passed here is that of all
    // audio so far: 48000 samples at 1600 per tenth of a second are 3.0 seconds.
    const auto final = PocketSphinxText::finalOf(decoder_->words(), decoder_->fillers(),
                                                 static_cast<double>(runSamples_) / sampleRate);
    if (final) {
        deliver(run, DictationSegment(final->text, true, final->start, final->end, final->confidence));
    }
    if (!next) {
        return;
    }
    code = decoder_->startUtterance();
    if (code < 0) {
        fail(run, code);
        return;
    }
    utteranceOpen_ = true;
    heardSpeech_ = false;
    samplesSincePartial_ = 0;
}

void OnDeviceSpeechBackend::endAudio(std::function<void()> completion) {
    Generation run = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!active_) {
            // 0 stands for no active run; the completion is then posted at once, with nothing to
            // wait for.
            run = 0;
        } else {
            // From here append refuses audio, while the samples already pending are still decoded
            // by finish.
            ending_ = true;
            waitingEnds_.push_back(std::move(completion));
            run = generation_.load();
        }
    }
    if (run == 0) {
        post(std::move(completion));
        return;
    }
    queue_->async([this, run] { finish(run); });
}

void OnDeviceSpeechBackend::finish(Generation run) {
    // Takes in the last pending samples. This may deliver finals or fail, so the generation and
    // the utterance are looked at again afterwards.
    drain(run);
    if (generation_.load() != run) {
        return;
    }
    // An utterance without speech is not worth a final segment, and stopRun closes it quietly.
    if (utteranceOpen_ && heardSpeech_) {
        endUtterance(run, false);
    }
    stopRun(run, std::nullopt);
}

void OnDeviceSpeechBackend::fail(Generation run, int code) {
    stopRun(run, DictationError::engine(engineErrorDetail(RecognitionSystemError{QStringLiteral("pocketsphinx"), code})));
}

// Ends a run in a fixed order: the failure goes to the sink, the sink is dropped, and only then
// are the waiting ends posted, so nothing reaches the sink after its end is announced. A stale run
// closes the utterance and changes nothing else.
void OnDeviceSpeechBackend::stopRun(Generation run, const std::optional<DictationError>& failure) {
    closeUtterance();
    bool report = false;
    std::vector<std::function<void()>> ends;
    {
        const std::lock_guard lock(mutex_);
        if (generation_.load() != run) {
            return;
        }
        // A failure after endAudio is not reported to the sink; the waiting completions still run.
        report = failure && active_ && !ending_;
        ends = markFinished();
    }
    if (report) {
        deliver(run, *failure);
    }
    dropSink(run);
    for (auto& end : ends) {
        post(std::move(end));
    }
    scheduleUnload();
}

void OnDeviceSpeechBackend::closeUtterance() {
    if (utteranceOpen_ && decoder_) {
        decoder_->endUtterance();
    }
    utteranceOpen_ = false;
}

void OnDeviceSpeechBackend::cancel() {
    std::vector<std::function<void()>> ends;
    {
        const std::lock_guard lock(mutex_);
        // Makes queued work of the run stale at once, without waiting for the queue.
        generation_.store(generation_.load() + 1);
        ends = markFinished();
        pending_.resize(0);
        drainQueued_ = false;
    }
    RecognitionSink dropped;
    {
        // Waits for a delivery in progress.
        const std::lock_guard lock(sinkMutex_);
        sinkRun_ = 0;
        std::swap(dropped, sink_);
    }
    for (auto& end : ends) {
        post(std::move(end));
    }
    // The decoder may only be touched on the queue. This task is queued before that of any later
    // start, so it cannot close that run's utterance.
    queue_->async([this] {
        closeUtterance();
        scheduleUnload();
    });
}

bool OnDeviceSpeechBackend::waitUntilIdle() { return queue_->waitUntilIdle(); }

std::vector<std::function<void()>> OnDeviceSpeechBackend::markFinished() {
    active_ = false;
    ending_ = true;
    // Needs mutex_ held. Taking the list out leaves it empty, so each waiting completion is called
    // once.
    return std::exchange(waitingEnds_, {});
}

void OnDeviceSpeechBackend::deliver(Generation run, const DictationSegment& segment) {
    const std::lock_guard lock(sinkMutex_);
    // The lock is held during the callback, which is what lets cancel wait for it. The run number
    // keeps out segments of a run that was replaced.
    if (sinkRun_ == run && sink_.segment) {
        sink_.segment(segment);
    }
}

void OnDeviceSpeechBackend::deliver(Generation run, const DictationError& error) {
    const std::lock_guard lock(sinkMutex_);
    if (sinkRun_ == run && sink_.failure) {
        sink_.failure(error);
    }
}

void OnDeviceSpeechBackend::dropSink(Generation run) {
    // Declared before the lock, so the old sink is destroyed after the lock is released.
    RecognitionSink dropped;
    const std::lock_guard lock(sinkMutex_);
    if (sinkRun_ == run) {
        sinkRun_ = 0;
        std::swap(dropped, sink_);
    }
}

}  // namespace orbly
