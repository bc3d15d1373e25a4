#pragma once

#include "platform/audio/audio_buffer.h"
#include "platform/audio/dictation_audio_capture.h"

namespace orbly::platform {

// Where one side of a call transcript's captured audio goes: the recognition engine of that
// side. Called from the capture's threads, one buffer at a time, with its CLOCK_MONOTONIC
// capture time.
class CallTranscriptAudioSink {
public:
    virtual ~CallTranscriptAudioSink() = default;
    virtual void feed(const AudioBuffer& buffer, AudioCaptureTime time) = 0;
};

}  // namespace orbly::platform
