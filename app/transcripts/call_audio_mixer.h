#pragma once

#include "platform/audio/audio_buffer.h"
#include "platform/audio/dictation_audio_capture.h"

#include <functional>
#include <map>

namespace orbly {

// Sums the call's streams (one per tapped playback stream, all in one format) into one
// stream of 20 ms blocks, clamped to [-1, 1]. A block goes out once every stream has its
// share; a stream that has nothing while another's audio has waited 100 ms counts as zeros.
// Time is the streams' capture times. One thread at a time; after a stream's first
// buffers it allocates nothing.
class CallAudioMixer {
public:
    using Output = std::function<void(const platform::AudioBuffer& block, platform::AudioCaptureTime time)>;

    static constexpr double kBlockSeconds = 0.02;
    static constexpr platform::AudioCaptureTime kWaitNanoseconds = 100'000'000;
    // A stream holds at most this much while it waits; older audio goes first.
    static constexpr double kMaxHeldSeconds = 1.0;

    explicit CallAudioMixer(platform::AudioFormat format);

    // A stream joins: blocks wait for its share from now on.
    void add(int stream);
    // Adds one stream's buffer read at `time` and hands every block that is ready to
    // `output`. A buffer of another format, or without frames, is dropped.
    void push(int stream, const platform::AudioBuffer& buffer, platform::AudioCaptureTime time, const Output& output);
    // The stream is gone: what it held is dropped, and the others no longer wait for it.
    void remove(int stream, platform::AudioCaptureTime now, const Output& output);

    std::int64_t blockFrames() const { return block_.frames; }

private:
    struct Lane {
        std::vector<std::vector<float>> planes;  // fixed capacity, `count` frames at the front
        std::int64_t count = 0;
        platform::AudioCaptureTime start = 0;  // capture time of the first frame held
    };
    void drain(platform::AudioCaptureTime now, const Output& output);
    void take(Lane& lane, std::int64_t frames);

    platform::AudioFormat format_;
    std::int64_t capacity_ = 0;
    std::map<int, Lane> lanes_;
    platform::AudioBuffer block_;
};

}  // namespace orbly
