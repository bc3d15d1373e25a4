#pragma once

#include "platform/audio/audio_buffer.h"
#include "platform/audio/dictation_audio_capture.h"

namespace orbly {

// Audio that the owner of a run feeds itself (a run whose input is external): any thread,
// each buffer with its capture time. Buffers that no such run takes are dropped.
class DictationAudioFeeding {
public:
    virtual ~DictationAudioFeeding() = default;
    virtual void feed(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) = 0;
};

// Where a call transcript sends its captured audio: the same one operation.
class CallTranscriptAudioSink {
public:
    virtual ~CallTranscriptAudioSink() = default;
    virtual void feed(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) = 0;
};

}  // namespace orbly
