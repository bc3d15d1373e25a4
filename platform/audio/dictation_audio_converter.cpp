/*
 * Turns planar buffers into the target format in three steps: mix each frame to the target channel
 * count, interleaved; resample; then split the result into planes again. Mixing comes first, so
 * the resampler is created for the target's channels. The scratch vectors and output buffer are
 * reused between calls, so a returned pointer is good only until the next conversion.
 */
#include "platform/audio/dictation_audio_converter.h"

#include <samplerate.h>

#include <cmath>
#include <limits>

namespace orbly::platform {
namespace {

bool usable(const AudioFormat& format) {
    return std::isfinite(format.sampleRate) && format.sampleRate > 0 && format.channels > 0;
}

// One frame of the source mixed to the target's channel count, interleaved.
void mixFrame(const AudioBuffer& buffer, std::int64_t frame, int targetChannels, float* out) {
    const int sourceChannels = buffer.format.channels;
    for (int c = 0; c < targetChannels; ++c) {
        // Going up, source channels repeat in turn: mono fills both stereo channels, and 2 to 3
        // gives 0, 1, 0.
        if (targetChannels >= sourceChannels) {
            out[c] = buffer.planes[static_cast<std::size_t>(c % sourceChannels)][static_cast<std::size_t>(frame)];
            continue;
        }
        // Source channels c, c + target, c + 2·target … are averaged into target channel c.
        float sum = 0;
        int count = 0;
        // Going from 5 to 2, target 0 averages sources 0, 2 and 4, and target 1 averages 1 and 3.
        // Here c is below the source count, so the divisor is at least 1.
        for (int s = c; s < sourceChannels; s += targetChannels) {
            sum += buffer.planes[static_cast<std::size_t>(s)][static_cast<std::size_t>(frame)];
            ++count;
        }
        out[c] = sum / static_cast<float>(count);
    }
}

}  // namespace

// Owns the libsamplerate state and the interleaved scratch space around it.
struct DictationAudioConverter::Resampler {
    SRC_STATE* state = nullptr;
    std::vector<float> input;   // interleaved, target channels
    std::vector<float> output;  // interleaved, target channels

    ~Resampler() {
        if (state) {
            src_delete(state);
        }
    }
};

DictationAudioConverter::DictationAudioConverter(AudioFormat target) : target_(target) {}

// Defined here because unique_ptr needs the complete Resampler to delete it.
DictationAudioConverter::~DictationAudioConverter() = default;

std::int64_t DictationAudioConverter::outputCapacity(std::int64_t frames, double sourceRate, double targetRate) {
    if (frames <= 0 || !(sourceRate > 0) || !(targetRate > 0)) {
        return 16;
    }
    // 480 frames from 48000 to 16000 Hz scale to 160, giving a capacity of 176.
    const double scaled = std::ceil(static_cast<double>(frames) * targetRate / sourceRate);
    // Written as a negated comparison so that NaN is refused along with sizes too large; convert
    // takes the 0 as failure.
    if (!(scaled < static_cast<double>(std::numeric_limits<std::uint32_t>::max() - 16))) {
        return 0;
    }
    return static_cast<std::int64_t>(scaled) + 16;
}

const AudioBuffer* DictationAudioConverter::convert(const AudioBuffer& buffer) {
    if (buffer.format == target_) {
        return &buffer;
    }
    if (!usable(buffer.format) || !usable(target_) ||
        buffer.planes.size() < static_cast<std::size_t>(buffer.format.channels)) {
        return nullptr;
    }
    // mixFrame indexes the planes unchecked, so each must hold at least the stated frames.
    for (const auto& plane : buffer.planes) {
        if (static_cast<std::int64_t>(plane.size()) < buffer.frames) {
            return nullptr;
        }
    }
    if (!sourceFormat_ || *sourceFormat_ != buffer.format) {
        // A new source format: a fresh filter state (the old one belongs to other audio).
        resampler_.reset();
        // Recorded even if src_new fails, so later buffers of this format return null without
        // another attempt.
        sourceFormat_ = buffer.format;
        auto fresh = std::make_unique<Resampler>();
        int error = 0;
        fresh->state = src_new(SRC_SINC_FASTEST, target_.channels, &error);
        if (fresh->state) {
            resampler_ = std::move(fresh);
        }
    }
    if (!resampler_) {
        return nullptr;
    }
    const std::int64_t capacity = outputCapacity(buffer.frames, buffer.format.sampleRate, target_.sampleRate);
    if (capacity <= 0) {
        return nullptr;
    }
    const int channels = target_.channels;
    const auto width = static_cast<std::size_t>(channels);
    resampler_->input.resize(static_cast<std::size_t>(buffer.frames) * width);
    for (std::int64_t frame = 0; frame < buffer.frames; ++frame) {
        mixFrame(buffer, frame, channels, resampler_->input.data() + static_cast<std::size_t>(frame) * width);
    }
    resampler_->output.resize(static_cast<std::size_t>(capacity) * width);

    SRC_DATA data{};
    data.data_in = resampler_->input.data();
    data.input_frames = static_cast<long>(buffer.frames);
    data.data_out = resampler_->output.data();
    data.output_frames = static_cast<long>(capacity);
    data.src_ratio = target_.sampleRate / buffer.format.sampleRate;
    // More audio may follow, so the filter keeps its tail for the next buffer. The frames
    // generated can therefore differ from the plain ratio, and the output is sized from
    // output_frames_gen.
    data.end_of_input = 0;
    if (src_process(resampler_->state, &data) != 0) {
        return nullptr;
    }

    output_.format = target_;
    output_.frames = data.output_frames_gen;
    output_.planes.resize(width);
    for (std::size_t c = 0; c < width; ++c) {
        auto& plane = output_.planes[c];
        plane.resize(static_cast<std::size_t>(data.output_frames_gen));
        for (long frame = 0; frame < data.output_frames_gen; ++frame) {
            plane[static_cast<std::size_t>(frame)] = resampler_->output[static_cast<std::size_t>(frame) * width + c];
        }
    }
    return &output_;
}

}  // namespace orbly::platform
