/*
 * Provides a sink that logs the audio it is given, and a helper that builds buffers of one
 * constant value. Feeding and reading take the same mutex, and the readers return copies, so a
 * test can look at the log while another thread feeds the sink.
 */
#pragma once

#include "platform/audio/call_transcript_audio_sink.h"

#include <mutex>
#include <vector>

namespace orbly::testing {

// A sink that keeps what it was fed: each buffer's frames, first sample and time.
class RecordingSink final : public platform::CallTranscriptAudioSink {
public:
    struct Fed {
        std::int64_t frames = 0;
        float first = 0;
        platform::AudioCaptureTime time = 0;
    };

    void feed(const platform::AudioBuffer& buffer, platform::AudioCaptureTime time) override {
        std::lock_guard guard(mutex_);
        // A buffer without planes, or with an empty first plane, is logged with 0 as its first
        // sample instead of being read out of range.
        const float first = buffer.planes.empty() || buffer.planes[0].empty() ? 0.0f : buffer.planes[0][0];
        fed_.push_back({buffer.frames, first, time});
        samples_ += buffer.frames;
    }
    std::vector<Fed> fed() const {
        std::lock_guard guard(mutex_);
        return fed_;
    }
    std::int64_t frames() const {
        std::lock_guard guard(mutex_);
        return samples_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Fed> fed_;
    std::int64_t samples_ = 0;
};

// A buffer of `frames` frames holding `value` in every channel.
inline platform::AudioBuffer constantBuffer(platform::AudioFormat format, std::int64_t frames, float value) {
    platform::AudioBuffer buffer;
    buffer.format = format;
    buffer.frames = frames;
    // Planes are separate per channel: two channels and 480 frames give two vectors of 480 samples
    // each.
    buffer.planes.assign(static_cast<std::size_t>(format.channels),
                         std::vector<float>(static_cast<std::size_t>(frames), value));
    return buffer;
}

}  // namespace orbly::testing
