/*
 * Holds one handler while running and passes buffers to it on the caller's thread; start(), stop()
 * and failRestart() switch that state under `mutex_`, and what happened is counted in the shared
 * `record`.
 */
#include "platform/audio/fake_dictation_audio_capture.h"

#include "kit/foundation/main_thread.h"

#include <QCoreApplication>

namespace orbly::platform {

FakeDictationAudioCapture::FakeDictationAudioCapture(std::optional<DictationError> startError)
    : startError_(std::move(startError)) {}

FakeDictationAudioCapture::~FakeDictationAudioCapture() {
    stop();
    record->released = true;
}

std::expected<void, DictationError> FakeDictationAudioCapture::start(Handler handler) {
    std::lock_guard lock(mutex_);
    // Counted before the checks, so refused starts show up in the count too.
    ++record->starts;
    if (record->running) {
        return std::unexpected(DictationError::of(DictationError::Kind::microphoneBusy));
    }
    if (startError_) {
        return std::unexpected(*startError_);
    }
    handler_ = std::move(handler);
    record->running = true;
    return {};
}

void FakeDictationAudioCapture::stop() {
    std::lock_guard lock(mutex_);
    ++record->stops;
    record->running = false;
    handler_ = nullptr;
}

bool FakeDictationAudioCapture::deliver(const AudioBuffer& buffer, AudioCaptureTime time) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        if (!record->running) {
            return false;
        }
        // Copied so that it runs outside the lock and may itself call stop().
        handler = handler_;
    }
    handler(buffer, time);
    return true;
}

void FakeDictationAudioCapture::failRestart() {
    {
        std::lock_guard lock(mutex_);
        if (!record->running) {
            return;
        }
        record->running = false;
        handler_ = nullptr;
    }
    // `onFailure` is copied now, so the posted call does not touch this object and can still run
    // after it is gone.
    postToMainThread(QCoreApplication::instance(), [failure = onFailure] {
        if (failure) {
            failure(DictationError::of(DictationError::Kind::microphoneBusy));
        }
    });
}

}  // namespace orbly::platform
