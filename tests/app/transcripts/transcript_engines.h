/*
 * Provides a dictation engine that recognizes nothing and says what a test tells it to. begin
 * opens a stream and puts a ready event in it, yield and say add events, and endRun closes the
 * stream and releases a waiting finish. Fed audio is just counted. Completions are posted to the
 * main thread, so a test must run the event loop to get them and can act before they arrive.
 */
#pragma once

#include "kit/dictation/dictation_engine.h"
#include "kit/foundation/main_thread.h"
#include "platform/audio/call_transcript_audio_sink.h"

#include <QCoreApplication>

#include <atomic>
#include <optional>

namespace orbly::testing {

// An engine that takes fed audio and says what the test tells it: its events come when the
// test yields them, and a finish ends the run only when the test ends it (or at once when
// `holdFinish` is off).
class SinkEngine final : public DictationEngine, public platform::CallTranscriptAudioSink {
public:
    explicit SinkEngine(QString id = QStringLiteral("test.sink")) : id_(std::move(id)) {}

    QString id() const override { return id_; }
    bool isRunning() const override { return running_; }
    void availability(const DictationLocale&, std::function<void(DictationAvailability)> completion) override {
        // The result is copied when the question is asked, so a test has to set availabilityResult
        // before that.
        later([completion, result = availabilityResult] { completion(result); });
    }
    void prepare(const DictationLocale&, std::function<void(std::expected<void, DictationError>)> completion) override {
        std::expected<void, DictationError> result;
        if (prepareError) {
            result = std::unexpected(*prepareError);
        }
        later([completion, result] { completion(result); });
    }
    std::expected<DictationEventStream, DictationError> begin(const DictationRequest& request) override {
        // One run at a time: a second begin before endRun is refused and leaves the current stream
        // as it is.
        if (running_) {
            return std::unexpected(DictationError::of(DictationError::Kind::microphoneBusy));
        }
        lastRequest = request;
        auto [stream, continuation] = DictationEventStream::make();
        continuation_ = std::move(continuation);
        running_ = true;
        continuation_->yield(DictationEvent::ready());
        return stream;
    }
    void finish(std::function<void()> completion) override {
        ++finishes;
        // Stored before endRun is called, because endRun is what posts it. With holdFinish on it
        // waits here until the test ends the run or a cancel does.
        pendingFinish_ = std::move(completion);
        if (!holdFinish) {
            endRun(DictationEvent::finished());
        }
    }
    void cancel() override {
        ++cancels;
        // Cancelling an idle engine is counted but sends no event. For a running one, endRun also
        // releases a finish that was still waiting.
        if (running_) {
            endRun(DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled)));
        }
    }
    void feed(const platform::AudioBuffer& buffer, platform::AudioCaptureTime) override { fedFrames += buffer.frames; }

    // Puts an event in the current run's stream.
    void yield(DictationEvent event) {
        if (continuation_) {
            continuation_->yield(std::move(event));
        }
    }
    void say(const QString& text, bool isFinal, double start, double end) {
        yield(DictationEvent::segmentOf(DictationSegment(text, isFinal, start, end)));
    }
    // Ends the run normally, as a recogniser that delivered its last results.
    void endRun(DictationEvent last) {
        if (continuation_) {
            // The last event must go in before the stream is closed. After the reset, yield does
            // nothing until the next begin.
            continuation_->yield(std::move(last));
            continuation_->finish();
            continuation_.reset();
        }
        running_ = false;
        if (pendingFinish_) {
            // The exchange empties pendingFinish_ as it takes the completion, so a second endRun
            // cannot call it again.
            later(std::exchange(pendingFinish_, nullptr));
        }
    }

    DictationAvailability availabilityResult = DictationAvailability::of(DictationAvailability::Kind::available);
    std::optional<DictationError> prepareError;
    bool holdFinish = true;
    int finishes = 0;
    int cancels = 0;
    std::optional<DictationRequest> lastRequest;
    // Atomic, so a test can read the count while audio is fed from another thread.
    std::atomic<std::int64_t> fedFrames{0};

private:
    static void later(std::function<void()> call) { postToMainThread(QCoreApplication::instance(), std::move(call)); }

    QString id_;
    bool running_ = false;
    std::optional<DictationEventStream::Continuation> continuation_;
    std::function<void()> pendingFinish_;
};

}  // namespace orbly::testing
