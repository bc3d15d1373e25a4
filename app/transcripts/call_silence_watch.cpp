#include "app/transcripts/call_silence_watch.h"

#include <algorithm>

namespace orbly {

std::optional<bool> CallSilenceWatch::observe(const platform::AudioBuffer& buffer) {
    if (buffer.isEmpty()) {
        return std::nullopt;
    }
    // One scan over every channel: sound on any of them is sound. A NaN is not silence.
    bool silent = true;
    for (const auto& plane : buffer.planes) {
        const auto frames = std::min(plane.size(), static_cast<std::size_t>(buffer.frames));
        for (std::size_t i = 0; i < frames && silent; ++i) {
            silent = plane[i] == 0.0f;
        }
    }
    if (!silent) {
        silentFrames_ = 0;
        if (reported_ != false) {
            reported_ = false;
            return false;
        }
        return std::nullopt;
    }
    silentFrames_ += static_cast<double>(buffer.frames);
    if (silentFrames_ > buffer.format.sampleRate * kSilentSeconds && reported_ != true) {
        reported_ = true;
        return true;
    }
    return std::nullopt;
}

}  // namespace orbly
