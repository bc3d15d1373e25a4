#pragma once

#include "platform/audio/dictation_audio_capture.h"

#include <memory>
#include <mutex>
#include <optional>

namespace orbly::platform {

// A capture a test drives: it refuses to start when told, delivers the buffers the test
// gives on the test's thread, and fails a restart on demand. What it saw stays readable
// in `record` after the capture is gone.
class FakeDictationAudioCapture final : public DictationAudioCapture {
public:
    struct Record {
        int starts = 0;
        int stops = 0;
        bool running = false;
        bool released = false;
    };

    explicit FakeDictationAudioCapture(std::optional<DictationError> startError = std::nullopt);
    ~FakeDictationAudioCapture() override;

    std::expected<void, DictationError> start(Handler handler) override;
    void stop() override;

    // Hands a buffer to the handler while running; false when it was dropped.
    bool deliver(const AudioBuffer& buffer, AudioCaptureTime time = 0);
    // A configuration change after which the input cannot start again: stops delivering
    // and reports microphoneBusy on the main thread.
    void failRestart();

    std::shared_ptr<Record> record = std::make_shared<Record>();

private:
    std::optional<DictationError> startError_;
    std::mutex mutex_;
    Handler handler_;
};

}  // namespace orbly::platform
