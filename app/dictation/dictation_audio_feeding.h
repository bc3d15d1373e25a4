#pragma once

#include "platform/audio/audio_buffer.h"
#include "platform/audio/call_transcript_audio_sink.h"
#include "platform/audio/dictation_audio_capture.h"

namespace orbly {

// Audio that the owner of a run feeds itself (a run whose input is external): any thread,
// each buffer with its capture time. Buffers that no such run takes are dropped.
class DictationAudioFeeding {
public:
    virtual ~DictationAudioFeeding() = default;
    virtual void feed(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) = 0;
};

// Where a call transcript sends its captured audio: the same one operation, declared in the
// platform layer so that the capture's feeds can hold an engine without naming this area.
using CallTranscriptAudioSink = platform::CallTranscriptAudioSink;

}  // namespace orbly
