/*
 * Checks what a feed passes on to its sink and what it remembers about time. Two tests push
 * buffers from one thread, around a close and with the sink released. The third races a pushing
 * thread against close to show that the sink is left alone once close has returned.
 */
#include "app/transcripts/call_transcript_feed.h"
#include "tests/app/transcripts/recording_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orbly {
namespace {

const platform::AudioFormat kMono{16000, 1};

TEST(CallTranscriptFeedTest, ClosedFeedDropsBuffersAndKeepsTheFirstTime) {
    auto sink = std::make_shared<testing::RecordingSink>();
    CallTranscriptFeed feed(sink);
    EXPECT_FALSE(feed.firstHostTime());
    feed.push(testing::constantBuffer(kMono, 160, 0.5f), 1000);
    feed.push(testing::constantBuffer(kMono, 160, 0.25f), 2000);
    feed.close();
    // Comes after the close, so the sink stays at two buffers and the first time stays 1000.
    feed.push(testing::constantBuffer(kMono, 160, 0.75f), 3000);

    ASSERT_EQ(sink->fed().size(), 2u);
    EXPECT_EQ(sink->fed()[1].time, 2000);
    EXPECT_EQ(feed.firstHostTime(), 1000);
    EXPECT_FALSE(feed.isOpen());
}

TEST(CallTranscriptFeedTest, SinkGoneMeansDroppedButTheTimeStillCounts) {
    auto sink = std::make_shared<testing::RecordingSink>();
    CallTranscriptFeed feed(sink);
    // Drops the test's own pointer before the first push, so the time is recorded with no sink to
    // take the buffer.
    sink.reset();
    feed.push(testing::constantBuffer(kMono, 160, 0.5f), 42);
    EXPECT_EQ(feed.firstHostTime(), 42);
}

// The engine may be let go as soon as close returns: a push racing the close never
// reaches it afterwards.
class LateCallSink final : public platform::CallTranscriptAudioSink {
public:
    std::atomic<bool> closed{false};
    std::atomic<int> calls{0};
    std::atomic<int> afterClose{0};
    void feed(const platform::AudioBuffer&, platform::AudioCaptureTime) override {
        ++calls;
        // Widen the window between taking the sink and using it.
        for (int i = 0; i < 20; ++i) {
            std::this_thread::yield();
        }
        // Looked at after the yields, so a call that began before the close but is still running
        // after it counts too.
        if (closed) {
            ++afterClose;
        }
    }
};

TEST(CallTranscriptFeedTest, NothingReachesTheSinkOnceCloseReturns) {
    for (int round = 0; round < 20; ++round) {
        auto sink = std::make_shared<LateCallSink>();
        auto feed = std::make_shared<CallTranscriptFeed>(sink);
        std::atomic<bool> started{false};
        std::thread pusher([&] {
            const auto buffer = testing::constantBuffer(kMono, 16, 0.1f);
            // Times start at 1, so the first time must be 1 however the race goes.
            for (int i = 0; i < 10000; ++i) {
                feed->push(buffer, i + 1);
                started = true;
            }
        });
        // One push has completed before the close, which makes the check for at least one call
        // hold.
        while (!started) {
            std::this_thread::yield();
        }
        feed->close();
        // Set after close returns, so a sink call that sees it has outlasted the close.
        sink->closed = true;
        pusher.join();
        EXPECT_EQ(sink->afterClose.load(), 0) << "round " << round;
        EXPECT_GT(sink->calls.load(), 0);
        EXPECT_EQ(feed->firstHostTime(), 1);
    }
}

}  // namespace
}  // namespace orbly
