#pragma once

#include "app/dictation/recognition_backend.h"
#include "kit/dictation/dictation_audio_math.h"
#include "kit/dictation/dictation_engine.h"
#include "platform/audio/dictation_audio_capture.h"
#include "platform/audio/dictation_audio_converter.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orbly {

// The audio path of one recognition run. Every buffer enters through `ingest` (the
// capture's thread or a feeder's); under one lock the router announces the first buffer,
// meters levels, runs the speech gate and hands the buffer to the recogniser, converted
// when it asked for a format, or holds it back (the last 15 s) until the recogniser is
// attached. It is the only producer of the run's events; after `close` nothing gets
// through.
//
// The event stream is a main-thread object: events made on other threads wait in an
// outbox, in order, and reach the stream from a queued call on the main thread; events
// made on the main thread go in at once after whatever waits.
class AudioRouter : public std::enable_shared_from_this<AudioRouter> {
public:
    static constexpr double maxPending = 15.0;  // seconds of audio held back before attach

    explicit AudioRouter(DictationEventStream::Continuation continuation);

    // Any thread. `time` is not used.
    void ingest(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time);
    // Any thread: a recognised span, unless closed.
    void deliver(const DictationSegment& segment);
    // Main thread: the recogniser takes the audio from now on, held-back buffers first,
    // in `format` when one is given. Ignored once closed.
    void attach(std::shared_ptr<RecognitionBackend> backend, std::optional<platform::AudioFormat> format);
    // Held-back buffers to the recogniser, oldest first; nothing without one.
    void drainPending();
    // Main thread: the terminal event, then the stream ends; once.
    void close(const DictationEvent& event);

    // Whether the speech gate has counted its minimum of speech.
    bool heardSpeech() const;
    // Whether the recogniser delivered any text, partial or final.
    bool heardText() const;
    // Main thread: the last partial text, not followed by a final one, becomes final (the
    // recogniser ran out of time for it). Nothing without one, or once closed.
    void keepPartialText();
    // Seconds of audio held back (for tests and diagnostics).
    double pendingDuration() const;

private:
    void publish(DictationEvent event);  // lock held
    void forward(const platform::AudioBuffer& buffer);  // lock held, with a backend
    void drainPendingLocked();
    void flushOutbox();  // main thread

    mutable std::mutex lock_;
    DictationEventStream::Continuation continuation_;
    DictationLevelMeter meter_{-55.0f, -10.0f};
    DictationLevelThrottle throttle_{1.0 / 30.0, std::nullopt};
    DictationSpeechGate gate_{-45.0f, 10.0f, 0.18};
    double clock_ = 0;
    bool sawFirstBuffer_ = false;
    bool closed_ = false;
    bool heardText_ = false;
    std::optional<DictationSegment> lastPartial_;
    std::shared_ptr<RecognitionBackend> backend_;
    std::unique_ptr<platform::DictationAudioConverter> converter_;
    std::deque<platform::AudioBuffer> pending_;
    double pendingDuration_ = 0;
    std::vector<DictationEvent> outbox_;
    bool flushQueued_ = false;
};

// The router of the current run with fed audio, for feeders that must not touch the
// engine's main-thread state.
class RouterBox {
public:
    std::shared_ptr<AudioRouter> router() const;
    void setRouter(std::shared_ptr<AudioRouter> router);

private:
    mutable std::mutex lock_;
    std::shared_ptr<AudioRouter> router_;
};

}  // namespace orbly
