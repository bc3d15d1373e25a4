#pragma once

#include "platform/audio/call_transcript_audio_sink.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace orbly {

// The locked hand-off of one side's captured buffers to that side's recognition engine, from
// the capture's threads. Open from its creation until `close`; never reopened.
class CallTranscriptFeed {
public:
    explicit CallTranscriptFeed(std::weak_ptr<platform::CallTranscriptAudioSink> sink);

    // Any thread. Dropped once closed; the first buffer pushed while open sets
    // `firstHostTime`. The sink is called outside the lock.
    void push(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time);
    // Main thread. When it returns no sink call is running and none begins, so the sink may
    // be released. Never called from the sink itself.
    void close();

    std::optional<platform::AudioCaptureTime> firstHostTime() const;
    bool isOpen() const;

private:
    mutable std::mutex lock_;
    std::condition_variable idle_;
    std::weak_ptr<platform::CallTranscriptAudioSink> sink_;
    bool open_ = true;
    std::optional<platform::AudioCaptureTime> firstHostTime_;
    int calling_ = 0;  // sink calls under way
};

}  // namespace orbly
