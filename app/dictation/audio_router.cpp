/*
 * Carries one run's audio to its recogniser and the resulting events to the stream. A buffer is
 * metered and gated, then forwarded, or queued until a recogniser is attached. Events pass through
 * publish, which either empties the outbox on the spot or queues a single flush. The public
 * methods take lock_ themselves, while publish, forward and drainPendingLocked expect it held;
 * std::mutex is not recursive, so these helpers must not call the public methods.
 */
#include "app/dictation/audio_router.h"

#include "kit/foundation/main_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace orbly {
namespace {

bool onMainThread() {
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

float rmsOfFirstChannel(const platform::AudioBuffer& buffer) {
    if (buffer.planes.empty()) {
        return 0;
    }
    // Judges the first plane alone. The smaller of plane size and frame count bounds the read: 480
    // frames over a plane of 400 samples reads 400.
    const auto& plane = buffer.planes.front();
    const auto count = std::min<std::size_t>(plane.size(), static_cast<std::size_t>(buffer.frames));
    return DictationAudioMath::rms(std::span<const float>(plane.data(), count));
}

}  // namespace

AudioRouter::AudioRouter(DictationEventStream::Continuation continuation) : continuation_(std::move(continuation)) {}

void AudioRouter::ingest(const platform::AudioBuffer& buffer, platform::AudioCaptureTime) {
    std::lock_guard guard(lock_);
    // An empty buffer is dropped before the ready event, so it cannot announce a run that has no
    // audio yet.
    if (closed_ || buffer.frames <= 0) {
        return;
    }
    if (!sawFirstBuffer_) {
        sawFirstBuffer_ = true;
        publish(DictationEvent::ready());
    }
    const float rms = rmsOfFirstChannel(buffer);
    const double dt = buffer.duration();
    clock_ += dt;
    gate_.process(rms, dt);
    // Time here is the summed length of the audio, not wall time. With 10 ms buffers and an
    // interval of 1/30 s, a level goes out at 10 ms and next at 50 ms.
    if (!throttle_.last || clock_ - *throttle_.last >= throttle_.interval) {
        throttle_.last = clock_;
        const float decibels = DictationAudioMath::decibels(rms);
        // Maps the meter's decibel range onto 0 to 1: between -55 and -10, a level of -32.5 gives
        // 0.5.
        const float value = std::clamp((decibels - meter_.floorDB) / (meter_.ceilingDB - meter_.floorDB), 0.0f, 1.0f);
        publish(DictationEvent::levelOf(static_cast<double>(value)));
    }
    if (backend_) {
        forward(buffer);
        return;
    }
    pending_.push_back(buffer);
    pendingDuration_ += dt;
    // Whole buffers are dropped from the front: four of 4 s make 16 s, over the 15 s limit, so the
    // oldest goes and 12 s remain.
    while (pendingDuration_ > maxPending && !pending_.empty()) {
        pendingDuration_ -= pending_.front().duration();
        pending_.pop_front();
    }
}

void AudioRouter::forward(const platform::AudioBuffer& buffer) {
    if (!converter_) {
        backend_->append(buffer);
        return;
    }
    if (const platform::AudioBuffer* converted = converter_->convert(buffer)) {
        backend_->append(*converted);
    }
}

void AudioRouter::deliver(const DictationSegment& segment) {
    std::lock_guard guard(lock_);
    if (!closed_) {
        // Text of nothing but whitespace does not count as heard.
        heardText_ = heardText_ || !segment.text.trimmed().isEmpty();
        if (segment.isFinal) {
            lastPartial_.reset();
        } else {
            lastPartial_ = segment;
        }
        publish(DictationEvent::segmentOf(segment));
    }
}

void AudioRouter::attach(std::shared_ptr<RecognitionBackend> backend, std::optional<platform::AudioFormat> format) {
    std::lock_guard guard(lock_);
    if (closed_) {
        return;
    }
    // Setting the recogniser and draining happen under one lock, so no new buffer can overtake the
    // held-back ones.
    backend_ = std::move(backend);
    converter_ = format ? std::make_unique<platform::DictationAudioConverter>(*format) : nullptr;
    drainPendingLocked();
}

void AudioRouter::drainPending() {
    std::lock_guard guard(lock_);
    drainPendingLocked();
}

void AudioRouter::drainPendingLocked() {
    if (!backend_) {
        return;
    }
    for (const auto& buffer : pending_) {
        forward(buffer);
    }
    pending_.clear();
    pendingDuration_ = 0;
}

void AudioRouter::close(const DictationEvent& event) {
    {
        std::lock_guard guard(lock_);
        if (closed_) {
            return;
        }
        // Set before publish, which finishes the stream after the terminal event when it sees this
        // flag.
        closed_ = true;
        pending_.clear();
        pendingDuration_ = 0;
        backend_.reset();
        converter_.reset();
        publish(event);
    }
}

void AudioRouter::keepPartialText() {
    std::lock_guard guard(lock_);
    if (closed_ || !lastPartial_) {
        return;
    }
    // The exchange empties lastPartial_, so a second call publishes nothing.
    DictationSegment kept = *std::exchange(lastPartial_, std::nullopt);
    kept.isFinal = true;
    publish(DictationEvent::segmentOf(kept));
}

bool AudioRouter::heardText() const {
    std::lock_guard guard(lock_);
    return heardText_;
}

bool AudioRouter::heardSpeech() const {
    std::lock_guard guard(lock_);
    return gate_.speechDuration >= gate_.minimumSpeech;
}

double AudioRouter::pendingDuration() const {
    std::lock_guard guard(lock_);
    return pendingDuration_;
}

void AudioRouter::publish(DictationEvent event) {
    outbox_.push_back(std::move(event));
    if (onMainThread()) {
        // Everything made earlier on other threads waits in the outbox ahead of it.
        std::vector<DictationEvent> due;
        due.swap(outbox_);
        for (auto& waiting : due) {
            continuation_.yield(std::move(waiting));
        }
        if (closed_) {
            continuation_.finish();
        }
        return;
    }
    // One queued flush serves all events added before it runs. It holds the router weakly, so a
    // waiting call does not prolong its life.
    if (!flushQueued_) {
        flushQueued_ = true;
        postToMainThread(QCoreApplication::instance(), [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->flushOutbox();
            }
        });
    }
}

void AudioRouter::flushOutbox() {
    std::lock_guard guard(lock_);
    flushQueued_ = false;
    std::vector<DictationEvent> due;
    due.swap(outbox_);
    for (auto& waiting : due) {
        continuation_.yield(std::move(waiting));
    }
}

std::shared_ptr<AudioRouter> RouterBox::router() const {
    std::lock_guard guard(lock_);
    // The caller gets its own shared pointer, so a router in use survives a setRouter on another
    // thread.
    return router_;
}

void RouterBox::setRouter(std::shared_ptr<AudioRouter> router) {
    std::lock_guard guard(lock_);
    router_ = std::move(router);
}

}  // namespace orbly
