#pragma once

#include <cstdint>
#include <vector>

namespace orbly::platform {

// The shape of captured or converted audio. Samples are always 32-bit float, one plane per
// channel (non-interleaved).
struct AudioFormat {
    double sampleRate = 0;
    int channels = 0;

    bool operator==(const AudioFormat&) const = default;
};

// One buffer of audio owned by its holder: `frames` samples in each of `format.channels`
// planes.
struct AudioBuffer {
    AudioFormat format;
    std::int64_t frames = 0;
    std::vector<std::vector<float>> planes;

    bool isEmpty() const { return frames <= 0 || planes.empty(); }
    // Seconds of audio the buffer holds.
    double duration() const { return format.sampleRate > 0 ? double(frames) / format.sampleRate : 0.0; }
};

}  // namespace orbly::platform
