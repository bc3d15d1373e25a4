#include "app/transcripts/call_transcript_feed.h"

namespace orbly {

CallTranscriptFeed::CallTranscriptFeed(std::weak_ptr<platform::CallTranscriptAudioSink> sink)
    : sink_(std::move(sink)) {}

void CallTranscriptFeed::push(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) {
    std::shared_ptr<platform::CallTranscriptAudioSink> sink;
    {
        std::lock_guard guard(lock_);
        if (!open_) {
            return;
        }
        if (!firstHostTime_) {
            firstHostTime_ = time;
        }
        sink = sink_.lock();
        if (!sink) {
            return;
        }
        ++calling_;
    }
    sink->feed(buffer, time);
    // The engine is let go before close may return: its last owner may be waiting there.
    sink.reset();
    std::lock_guard guard(lock_);
    if (--calling_ == 0) {
        idle_.notify_all();
    }
}

void CallTranscriptFeed::close() {
    std::unique_lock guard(lock_);
    open_ = false;
    sink_.reset();
    // A push that took the sink before this closed finishes its call first: nothing reaches
    // the engine once close has returned.
    idle_.wait(guard, [this] { return calling_ == 0; });
}

std::optional<platform::AudioCaptureTime> CallTranscriptFeed::firstHostTime() const {
    std::lock_guard guard(lock_);
    return firstHostTime_;
}

bool CallTranscriptFeed::isOpen() const {
    std::lock_guard guard(lock_);
    return open_;
}

}  // namespace orbly
