/*
 * Supplies the capture clock and the read size.
 */
#include "platform/audio/dictation_audio_capture.h"

#include <algorithm>
#include <ctime>

namespace orbly::platform {

AudioCaptureTime monotonicCaptureTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<AudioCaptureTime>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t DictationAudioCapture::fragmentFrames(double sampleRate) {
    // 48000 Hz gives 960 frames; 8000 Hz gives 160, which is raised to 256, as is a rate of zero.
    const double twentyMilliseconds = sampleRate > 0 ? sampleRate / 50.0 : 0.0;
    return std::max<std::int64_t>(static_cast<std::int64_t>(twentyMilliseconds), 256);
}

}  // namespace orbly::platform
