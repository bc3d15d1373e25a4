/*
 * Checks the conversion of captured audio to a 16 kHz mono target by feeding it 1 kHz sines and
 * measuring the frame count, peak and smoothness of what comes back. A sine makes faults easy to
 * see: wrong mixing changes the peak, and lost state between buffers breaks the curve.
 */
#include "platform/audio/dictation_audio_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orbly::platform {
namespace {

// Each channel gets the same wave. The start offset lets consecutive buffers continue one phase,
// which the join test depends on.
AudioBuffer sine(double rate, int channels, std::int64_t frames, std::int64_t start = 0, double amplitude = 0.5) {
    AudioBuffer buffer{{rate, channels}, frames, {}};
    for (int c = 0; c < channels; ++c) {
        std::vector<float> plane(static_cast<std::size_t>(frames));
        for (std::int64_t i = 0; i < frames; ++i) {
            plane[static_cast<std::size_t>(i)] =
                static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * double(start + i) / rate));
        }
        buffer.planes.push_back(std::move(plane));
    }
    return buffer;
}

// Skips the samples before the given index, so the resampling filter's settling doesn't affect the
// result.
double peak(const std::vector<float>& samples, std::size_t from) {
    double result = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        result = std::max(result, std::fabs(double(samples[i])));
    }
    return result;
}

// The scaled frame count plus 16: 480 · 16000 / 48000 = 160 gives 176, and 256 · 2 = 512 gives
// 528.
TEST(DictationAudioConverterTest, OutputCapacityCoversTheResampledFramesWithMargin) {
    EXPECT_EQ(DictationAudioConverter::outputCapacity(480, 48000, 16000), 176);
    EXPECT_EQ(DictationAudioConverter::outputCapacity(441, 44100, 16000), 176);
    EXPECT_EQ(DictationAudioConverter::outputCapacity(256, 8000, 16000), 528);
}

TEST(DictationAudioConverterTest, ABufferAlreadyInTheTargetFormatIsReturnedItself) {
    DictationAudioConverter converter({16000, 1});
    const AudioBuffer buffer = sine(16000, 1, 320);
    // The pointers are compared, so this proves that nothing was copied. The result then lives
    // only as long as the input.
    EXPECT_EQ(converter.convert(buffer), &buffer);
}

TEST(DictationAudioConverterTest, AveragesChannelsDownAndResamplesToTheTarget) {
    DictationAudioConverter converter({16000, 1});
    AudioBuffer stereo = sine(48000, 2, 4800);
    // The second channel is silent: the average halves the amplitude.
    std::fill(stereo.planes[1].begin(), stereo.planes[1].end(), 0.0f);
    const AudioBuffer* out = converter.convert(stereo);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, (AudioFormat{16000, 1}));
    ASSERT_EQ(out->planes.size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>(out->planes[0].size()), out->frames);
    // 4800 frames at a third of the rate are 1600; the tolerance covers the filter's delay.
    EXPECT_NEAR(double(out->frames), 1600, 64);
    EXPECT_NEAR(peak(out->planes[0], static_cast<std::size_t>(out->frames / 2)), 0.25, 0.02);
}

TEST(DictationAudioConverterTest, KeepsItsStateAcrossBuffersOfOneFormat) {
    // 1 s of 48 kHz in 20 ms buffers gives about 1 s at 16 kHz, without a gap at the joins.
    DictationAudioConverter converter({16000, 1});
    std::vector<float> joined;
    for (int i = 0; i < 50; ++i) {
        // The temporary buffer is gone after this statement. Using the result later works because
        // 48 kHz needs converting, so the pointer is not to the input.
        const AudioBuffer* out = converter.convert(sine(48000, 1, 960, i * 960));
        ASSERT_NE(out, nullptr);
        joined.insert(joined.end(), out->planes[0].begin(), out->planes[0].end());
    }
    EXPECT_NEAR(double(joined.size()), 16000, 160);
    // Past the filter's start the output is the same 1 kHz sine: no sample strays far from
    // its neighbours' course, which a converter made anew per buffer would break at each join.
    double worst = 0;
    // The first 400 samples, 25 ms, are left to the filter's start.
    for (std::size_t i = 400; i + 1 < joined.size(); ++i) {
        worst = std::max(worst, std::fabs(double(joined[i + 1]) - double(joined[i])));
    }
    // 1 kHz at 16 kHz moves at most 2π·1000/16000·0.5 ≈ 0.196 per sample.
    EXPECT_LT(worst, 0.21);
}

TEST(DictationAudioConverterTest, FollowsAChangeOfSourceFormat) {
    DictationAudioConverter converter({16000, 1});
    // Only sets the converter up for 48 kHz stereo, so the next call has to switch.
    ASSERT_NE(converter.convert(sine(48000, 2, 960)), nullptr);
    const AudioBuffer* out = converter.convert(sine(8000, 1, 800));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->format, (AudioFormat{16000, 1}));
    EXPECT_LE(out->frames, DictationAudioConverter::outputCapacity(800, 8000, 16000));
    // 800 frames at double the rate are nominally 1600; the lower bound leaves room for what a new
    // filter holds back.
    EXPECT_GT(out->frames, 1200);
}

TEST(DictationAudioConverterTest, RefusesAFormatWithoutRateOrChannels) {
    DictationAudioConverter converter({16000, 1});
    // Refused are a rate of 0 and a buffer that claims two channels but brings one plane.
    EXPECT_EQ(converter.convert(AudioBuffer{{0, 1}, 10, {std::vector<float>(10)}}), nullptr);
    EXPECT_EQ(converter.convert(AudioBuffer{{48000, 2}, 10, {std::vector<float>(10)}}), nullptr);
}

}  // namespace
}  // namespace orbly::platform
