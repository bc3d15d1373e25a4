#pragma once

#include "platform/audio/audio_buffer.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace orbly::platform {

// Converts captured buffers to the format a recogniser asked for: channels averaged down
// (or the first ones repeated up), then resampled by libsamplerate's streaming converter,
// which is kept while the source format stays so that its filter state runs on across
// buffers. Used by one thread at a time.
class DictationAudioConverter {
public:
    explicit DictationAudioConverter(AudioFormat target);
    ~DictationAudioConverter();
    DictationAudioConverter(const DictationAudioConverter&) = delete;
    DictationAudioConverter& operator=(const DictationAudioConverter&) = delete;

    const AudioFormat& target() const { return target_; }

    // The buffer itself when it is already in the target format; else the converted audio,
    // held by the converter until the next call; null when the formats cannot be converted.
    const AudioBuffer* convert(const AudioBuffer& buffer);

    // Frames the output of one buffer may take: ceil(frames × target / source) + 16.
    static std::int64_t outputCapacity(std::int64_t frames, double sourceRate, double targetRate);

private:
    struct Resampler;

    AudioFormat target_;
    std::optional<AudioFormat> sourceFormat_;
    std::unique_ptr<Resampler> resampler_;
    AudioBuffer output_;
};

}  // namespace orbly::platform
