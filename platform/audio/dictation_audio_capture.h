#pragma once

#include "kit/dictation/dictation_error.h"
#include "platform/audio/audio_buffer.h"

#include <cstdint>
#include <expected>
#include <functional>

namespace orbly::platform {

// When a buffer was read: CLOCK_MONOTONIC nanoseconds.
using AudioCaptureTime = std::int64_t;

// The current CLOCK_MONOTONIC time in nanoseconds.
AudioCaptureTime monotonicCaptureTime();

// Records the microphone for one recognition run, in the source's own rate and channels,
// and hands every buffer (a copy the handler may keep) with its capture time to the
// handler, on the capture's own thread. When the input's configuration changes while it
// runs (the stream moved or suspended, its source gone, another default source) it starts
// again on the input chosen anew; when that fails it stops and reports microphoneBusy
// through `onFailure`, on the main thread. One capture serves one run.
class DictationAudioCapture {
public:
    using Handler = std::function<void(const AudioBuffer& buffer, AudioCaptureTime time)>;

    virtual ~DictationAudioCapture() = default;

    // Main thread. microphoneBusy when it is already running or no input can be recorded.
    virtual std::expected<void, DictationError> start(Handler handler) = 0;
    // Any thread; harmless when stopped. No handler call begins after it returns.
    virtual void stop() = 0;

    // Set by the owner before start; called at most once per failed restart.
    std::function<void(const DictationError&)> onFailure;

    // The frames the capture asks for at once: 20 ms of audio, at least 256 frames.
    static std::int64_t fragmentFrames(double sampleRate);
};

}  // namespace orbly::platform
