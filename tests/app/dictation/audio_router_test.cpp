/*
 * Checks how captured audio passes through the router: buffers go in with `ingest`, readiness and
 * sound levels come out on an event stream, and the audio itself waits until `attach` names a
 * recognition backend. A log attached to the stream records the events, while the scripted backend
 * keeps the buffers it was handed. Events arrive through the event loop, so a test settles before
 * it reads the log; appended buffers are read without that. `close` ends the stream, and nothing
 * passes after it. The last test covers the box that holds a router for others to fetch.
 */
#include "app/dictation/audio_router.h"
#include "tests/app/dictation/dictation_audio_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace orbly {
namespace {

using testing::constantBuffer;
using testing::settle;
using Kind = DictationEvent::Kind;

class AudioRouterTest : public ::testing::Test {
protected:
    // `make` returns the stream together with its continuation, so the member is an optional that
    // is filled here. The log is attached before a test can ingest anything and so misses no
    // event.
    AudioRouterTest() {
        auto [made, continuation] = DictationEventStream::make();
        stream.emplace(std::move(made));
        router = std::make_shared<AudioRouter>(continuation);
        log.attach(*stream);
    }
    // Deliveries still queued would reach a log that is gone.
    ~AudioRouterTest() override { settle(); }

    std::optional<DictationEventStream> stream;
    std::shared_ptr<AudioRouter> router;
    testing::EventLog log;
    std::shared_ptr<testing::ScriptedRecognitionBackend> backend =
        std::make_shared<testing::ScriptedRecognitionBackend>();
};

TEST_F(AudioRouterTest, TheFirstNonEmptyBufferAnnouncesTheRunAndAnEmptyOneNothing) {
    router->ingest(constantBuffer(16000, 0, 0.5f), 0);
    settle();
    EXPECT_TRUE(log.events.empty());

    router->ingest(constantBuffer(16000, 160, 0.5f), 0);
    // Both buffers last 10 ms (160 / 16000), so the second comes too soon for another level, and
    // ready is announced once per run.
    router->ingest(constantBuffer(16000, 160, 0.5f), 0);
    settle();
    EXPECT_EQ(log.kinds(), (std::vector<Kind>{Kind::ready, Kind::level}));
}

TEST_F(AudioRouterTest, TenMillisecondBuffersGiveALevelOnEveryFourthFromTheFirst) {
    // A buffer of 480 frames at 48 kHz lasts 10 ms, so levels on buffers 1, 5 and 9 lie 40 ms of
    // audio apart. Settling after each buffer ties a new level to the buffer that caused it.
    std::vector<int> withLevel;
    for (int i = 1; i <= 12; ++i) {
        const std::size_t before = log.levels().size();
        router->ingest(constantBuffer(48000, 480, 0.1f), 0);
        settle();
        if (log.levels().size() > before) {
            withLevel.push_back(i);
        }
    }
    EXPECT_EQ(withLevel, (std::vector<int>{1, 5, 9}));
}

TEST(AudioRouterLevels, MapDecibelsBetweenTheFloorAndTheCeiling) {
    const struct {
        float rms;
        // An rms of 0.01 is 20 * log10(0.01) = -40 dB, which on a straight scale from -60 dB to 0
        // dB lies at (-40 + 60) / 60 = 1/3. Silence has no finite decibel value and must still
        // give 0.
        double level;
    } cases[] = {{1.0f, 1.0}, {0.0f, 0.0}, {0.01f, 1.0 / 3.0}};
    for (const auto& c : cases) {
        auto [stream, continuation] = DictationEventStream::make();
        auto router = std::make_shared<AudioRouter>(continuation);
        testing::EventLog log;
        log.attach(stream);
        router->ingest(constantBuffer(16000, 320, c.rms), 0);
        settle();
        ASSERT_EQ(log.levels().size(), 1u) << c.rms;
        EXPECT_NEAR(log.levels()[0], c.level, 1e-4) << c.rms;
    }
}

TEST_F(AudioRouterTest, HoldsTheLastFifteenSecondsUntilAttachedThenForwardsThemFirst) {
    // 20 s of 100 ms buffers, each tagged with its number.
    for (int i = 0; i < 200; ++i) {
        router->ingest(constantBuffer(16000, 1600, static_cast<float>(i) / 1000.0f), 0);
    }
    EXPECT_NEAR(router->pendingDuration(), 15.0, 1e-6);
    EXPECT_TRUE(backend->appendedBuffers().empty());

    router->attach(backend, std::nullopt);
    router->ingest(constantBuffer(16000, 1600, 0.9f), 0);

    const auto appended = backend->appendedBuffers();
    // 20 s came in and 15 s are kept, so the oldest 50 buffers are gone and the first one
    // forwarded carries 0.050. The 150 held ones go ahead of the buffer ingested after `attach`,
    // which makes 151.
    ASSERT_EQ(appended.size(), 151u);
    for (std::size_t i = 0; i < 150; ++i) {
        EXPECT_FLOAT_EQ(appended[i].planes[0][0], static_cast<float>(50 + i) / 1000.0f) << i;
    }
    EXPECT_FLOAT_EQ(appended.back().planes[0][0], 0.9f);
    EXPECT_EQ(router->pendingDuration(), 0.0);
}

TEST_F(AudioRouterTest, AttachWithAFormatConvertsHeldAndNewBuffers) {
    router->ingest(constantBuffer(48000, 960, 0.2f, 2), 0);
    router->attach(backend, platform::AudioFormat{16000, 1});
    router->ingest(constantBuffer(48000, 960, 0.2f, 2), 0);

    const auto appended = backend->appendedBuffers();
    ASSERT_EQ(appended.size(), 2u);
    // The first buffer was held before the format was known and the second came after it, so this
    // covers both ways a buffer reaches the backend.
    for (const auto& buffer : appended) {
        EXPECT_EQ(buffer.format, (platform::AudioFormat{16000, 1}));
        EXPECT_EQ(buffer.planes.size(), 1u);
    }
}

TEST_F(AudioRouterTest, AttachWithoutAFormatForwardsBuffersAsTheyCome) {
    router->attach(backend, std::nullopt);
    router->ingest(constantBuffer(44100, 441, 0.3f, 2), 0);
    const auto appended = backend->appendedBuffers();
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_EQ(appended[0].format, (platform::AudioFormat{44100, 2}));
    EXPECT_EQ(appended[0].frames, 441);
}

TEST_F(AudioRouterTest, ClosesOnceAndLetsNothingThroughAfterwards) {
    router->attach(backend, std::nullopt);
    // The first close decides the ending. The second close, the late segment, the buffer and the
    // new attach must leave both the log and the backend as they were.
    router->close(DictationEvent::finished());
    router->close(DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled)));
    router->deliver({QStringLiteral("late"), true, std::nullopt, std::nullopt, std::nullopt});
    router->ingest(constantBuffer(16000, 160, 0.5f), 0);
    router->attach(backend, std::nullopt);
    settle();

    EXPECT_EQ(log.kinds(), (std::vector<Kind>{Kind::finished}));
    EXPECT_TRUE(log.ended);
    EXPECT_TRUE(backend->appendedBuffers().empty());
}

TEST_F(AudioRouterTest, EventsFromTheAudioThreadComeBeforeTheTerminalEventInOrder) {
    std::thread audio([this] {
        for (int i = 0; i < 8; ++i) {
            router->ingest(constantBuffer(16000, 1600, 0.05f), 0);
            router->deliver({QStringLiteral("word %1").arg(i), true, std::nullopt, std::nullopt, std::nullopt});
        }
    });
    audio.join();
    // Closed before the queued hand-over from the audio thread ran.
    router->close(DictationEvent::finished());
    settle();

    // One ready, a level for each of the eight buffers (at 100 ms each is long enough for its
    // own), eight segments and the end: 18 events.
    ASSERT_EQ(log.events.size(), 1u + 8u + 8u + 1u);
    EXPECT_EQ(log.events.front().kind, Kind::ready);
    EXPECT_EQ(log.events.back().kind, Kind::finished);
    int word = 0;
    for (const auto& event : log.events) {
        if (event.kind == Kind::segment) {
            EXPECT_EQ(event.segment->text, QStringLiteral("word %1").arg(word++));
        }
    }
    EXPECT_EQ(word, 8);
}

TEST(RouterBoxTest, HandsOutTheRouterItHoldsUntilCleared) {
    RouterBox box;
    EXPECT_EQ(box.router(), nullptr);
    auto [stream, continuation] = DictationEventStream::make();
    auto router = std::make_shared<AudioRouter>(continuation);
    box.setRouter(router);
    EXPECT_EQ(box.router(), router);
    box.setRouter(nullptr);
    EXPECT_EQ(box.router(), nullptr);
}

}  // namespace
}  // namespace orbly
