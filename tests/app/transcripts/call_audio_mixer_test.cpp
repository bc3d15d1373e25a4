/*
 * Checks the call mixer and the silence watch on constant-valued buffers, so each expected sample
 * is plain arithmetic. The mixer tests pass the capture time by hand with every push and gather
 * the finished blocks through a callback, so no real clock or sound device takes part. One test
 * also uses the replaced operators new and delete to show that steady mixing allocates nothing; it
 * sets the counting flag just around its loop. The watch tests feed blocks one by one and look at
 * the answer to each.
 */
#include "app/transcripts/call_audio_mixer.h"
#include "app/transcripts/call_silence_watch.h"
#include "tests/app/transcripts/recording_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

// Counts the allocations of the current thread while `counting` is set.
namespace {
thread_local bool counting = false;
thread_local int allocations = 0;
}  // namespace

// Replaces the allocator for the whole test program, so it must keep the standard contract: a
// non-null pointer even for size zero, which malloc alone does not promise, and bad_alloc on
// failure. The default array form forwards here and is counted too.
void* operator new(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* memory = std::malloc(size ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace orbly {
namespace {

using platform::AudioBuffer;
using platform::AudioCaptureTime;

const platform::AudioFormat kStereo{48000, 2};
constexpr AudioCaptureTime kMs = 1'000'000;

struct Blocks {
    std::vector<std::vector<float>> left;
    std::vector<AudioCaptureTime> times;
    // The callback keeps a pointer to this object, so the Blocks must stay in place while the
    // callback is in use.
    CallAudioMixer::Output output() {
        return [this](const AudioBuffer& block, AudioCaptureTime time) {
            left.push_back(block.planes[0]);
            times.push_back(time);
        };
    }
};

TEST(CallAudioMixerTest, OneStreamComesOutInTwentyMillisecondBlocks) {
    CallAudioMixer mixer(kStereo);
    Blocks blocks;
    // A block is 960 frames (48000 × 0.02). 1500 frames give one block and leave 540; the 500
    // pushed next make 1040, enough for a second.
    mixer.push(1, testing::constantBuffer(kStereo, 1500, 0.25f), 0, blocks.output());
    ASSERT_EQ(blocks.left.size(), 1u);
    EXPECT_EQ(blocks.left[0].size(), 960u);
    mixer.push(1, testing::constantBuffer(kStereo, 500, 0.25f), 30 * kMs, blocks.output());
    ASSERT_EQ(blocks.left.size(), 2u);
    EXPECT_FLOAT_EQ(blocks.left[1][959], 0.25f);
    // The second block starts 960 frames after the first, so it is stamped 20 ms although the push
    // that completed it says 30 ms.
    EXPECT_EQ(blocks.times[1], 20 * kMs);
}

TEST(CallAudioMixerTest, StreamsAreSummedAndClamped) {
    struct Case {
        float a, b, expected;
    };
    for (const Case& c : {Case{0.25f, 0.5f, 0.75f}, Case{0.75f, 0.5f, 1.0f}, Case{-0.75f, -0.5f, -1.0f},
                          Case{0.5f, -0.5f, 0.0f}}) {
        CallAudioMixer mixer(kStereo);
        Blocks blocks;
        mixer.push(1, testing::constantBuffer(kStereo, 960, c.a), 0, blocks.output());
        EXPECT_TRUE(blocks.left.size() == 1u) << "a lone stream goes out while no other joined";
        // Stream 2 counts as joined before it has sent a frame. Stream 1's first block is already
        // gone, so stream 2's push has to wait for stream 1's next 960 frames.
        mixer.add(2);
        mixer.push(2, testing::constantBuffer(kStereo, 960, c.b), kMs, blocks.output());
        ASSERT_EQ(blocks.left.size(), 1u) << "the joined stream's share is waited for";
        mixer.push(1, testing::constantBuffer(kStereo, 960, c.a), kMs, blocks.output());
        ASSERT_EQ(blocks.left.size(), 2u) << c.a << " + " << c.b;
        EXPECT_FLOAT_EQ(blocks.left[1][0], c.expected) << c.a << " + " << c.b;
    }
}

TEST(CallAudioMixerTest, AStreamWithNothingIsPaddedAfterAHundredMilliseconds) {
    CallAudioMixer mixer(kStereo);
    Blocks blocks;
    mixer.push(1, testing::constantBuffer(kStereo, 480, 0.5f), 0, blocks.output());
    mixer.push(2, testing::constantBuffer(kStereo, 960, 0.25f), 0, blocks.output());
    EXPECT_TRUE(blocks.left.empty()) << "stream 2 waits for stream 1's share";
    mixer.push(1, testing::constantBuffer(kStereo, 480, 0.5f), 0, blocks.output());
    ASSERT_EQ(blocks.left.size(), 1u);
    EXPECT_FLOAT_EQ(blocks.left[0][0], 0.75f);
    // Stream 2 falls silent: stream 1's audio waits for it up to 100 ms, then goes out alone.
    mixer.push(1, testing::constantBuffer(kStereo, 960 * 3, 0.5f), 50 * kMs, blocks.output());
    // The wait began with the push at 50 ms, so 149 ms is 99 ms in and nothing may go out yet.
    mixer.push(1, testing::constantBuffer(kStereo, 960, 0.5f), 149 * kMs, blocks.output());
    EXPECT_EQ(blocks.left.size(), 1u);
    // Five blocks of stream 1 are queued now. The three pushed at 50 ms are 150 ms old and go out;
    // the two from 149 and 200 ms stay until stream 2 is removed.
    mixer.push(1, testing::constantBuffer(kStereo, 960, 0.5f), 200 * kMs, blocks.output());
    ASSERT_EQ(blocks.left.size(), 4u);
    EXPECT_FLOAT_EQ(blocks.left[3][0], 0.5f);
    EXPECT_EQ(blocks.times[1], 50 * kMs);
    // Its removal lets the others go without waiting.
    mixer.remove(2, 201 * kMs, blocks.output());
    EXPECT_EQ(blocks.left.size(), 6u);
}

TEST(CallAudioMixerTest, EmptyOrForeignBuffersAreDropped) {
    CallAudioMixer mixer(kStereo);
    Blocks blocks;
    mixer.push(1, testing::constantBuffer(kStereo, 0, 0.5f), 0, blocks.output());
    // 2000 frames would fill two blocks, so a wrong rate or channel count that slipped through
    // would show.
    mixer.push(1, testing::constantBuffer({44100, 2}, 2000, 0.5f), 0, blocks.output());
    mixer.push(1, testing::constantBuffer({48000, 1}, 2000, 0.5f), 0, blocks.output());
    EXPECT_TRUE(blocks.left.empty());
}

TEST(CallAudioMixerTest, MixingAllocatesNothingOnceTheStreamsJoined) {
    CallAudioMixer mixer(kStereo);
    int blocks = 0;
    const CallAudioMixer::Output output = [&blocks](const AudioBuffer&, AudioCaptureTime) { ++blocks; };
    const auto a = testing::constantBuffer(kStereo, 2400, 0.25f);
    const auto b = testing::constantBuffer(kStereo, 1100, 0.5f);
    mixer.add(1);
    mixer.add(2);
    AudioCaptureTime now = 0;
    counting = true;
    for (int i = 0; i < 200; ++i) {
        now += 50 * kMs;
        mixer.push(1, a, now, output);
        // Stream 2 gets 2400 frames in every third round and 1100 otherwise, 307,100 in total or
        // 319 whole blocks. Stream 1's 480,000 frames fill 500, so a count above 400 shows that
        // its surplus went out too.
        mixer.push(2, i % 3 ? b : a, now, output);
    }
    mixer.remove(2, now, output);
    // Counting stops before the checks, because gtest may allocate in them.
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(blocks, 400);
}

TEST(CallSilenceWatchTest, ReportsEachChangeOnce) {
    const auto block = [](float value) { return testing::constantBuffer(kStereo, 960, value); };
    CallSilenceWatch watch;
    // The first sound reports audible although silence was never reported.
    EXPECT_EQ(watch.observe(block(0.01f)), false);
    EXPECT_EQ(watch.observe(block(0.01f)), std::nullopt);
    // 15 s of exact zeros is not yet silence; a block more is.
    for (int i = 0; i < 750; ++i) {
        ASSERT_EQ(watch.observe(block(0.0f)), std::nullopt) << "block " << i;
    }
    EXPECT_EQ(watch.observe(block(0.0f)), true);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(watch.observe(block(0.0f)), std::nullopt);
    }
    EXPECT_EQ(watch.observe(block(0.0001f)), false);
    // The sound before it restarted the count, so one zero block says nothing.
    EXPECT_EQ(watch.observe(block(0.0f)), std::nullopt);
}

TEST(CallSilenceWatchTest, QuietSoundOnAnyChannelOrANaNIsNotSilence) {
    CallSilenceWatch watch;
    auto rightOnly = testing::constantBuffer(kStereo, 960, 0.0f);
    // One tiny sample on the second channel fails a check that reads just the first channel or
    // applies a loudness threshold.
    rightOnly.planes[1][500] = 1e-6f;
    auto nan = testing::constantBuffer(kStereo, 960, 0.0f);
    nan.planes[0][3] = std::numeric_limits<float>::quiet_NaN();
    // 2000 blocks are 40 s, far beyond the 15 s limit.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_NE(watch.observe(i % 2 ? rightOnly : nan), true) << "block " << i;
    }
}

}  // namespace
}  // namespace orbly
