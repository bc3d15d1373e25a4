/*
 * Checks how a MediaRemote dictionary becomes a now-playing record and how commands map to
 * numbers. sampled() builds a dictionary whose time stamp lies a chosen number of seconds before
 * kNow, and the tests pass kNow to info() as the present moment. The playhead extrapolated between
 * the two is thus a fixed number that doesn't depend on the real clock.
 */
#include "kit/media/media_remote_now_playing.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>

namespace orbly {
namespace {

using Key = MediaRemoteNowPlaying::Key;

constexpr double kNow = 1'800'000'000.0;  // seconds since 1970

// QDateTime holds whole milliseconds and the cast cuts off the rest. The times used here are whole
// seconds, so nothing is lost and the playhead can be compared exactly.
QDateTime at(double secondsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(secondsSince1970 * 1000),
                                          Qt::UTC);
}

// A negative stampedSecondsAgo puts the stamp in the future. Without a duration the key is left
// out altogether, not stored as an empty value.
QVariantMap sampled(double elapsed, double stampedSecondsAgo, double rate,
                    std::optional<double> duration) {
    QVariantMap dictionary{{Key::title, u"Song"_qs},
                           {Key::elapsedTime, elapsed},
                           {Key::playbackRate, rate},
                           {Key::timestamp, at(kNow - stampedSecondsAgo)}};
    if (duration) {
        dictionary.insert(Key::duration, *duration);
    }
    return dictionary;
}

TEST(MediaRemoteNowPlaying, CommandNumbers) {
    EXPECT_EQ(MediaRemoteNowPlaying::commandNumber(NowPlayingCommand::togglePlayPause()), 2u);
    EXPECT_EQ(MediaRemoteNowPlaying::commandNumber(NowPlayingCommand::nextTrack()), 4u);
    EXPECT_EQ(MediaRemoteNowPlaying::commandNumber(NowPlayingCommand::previousTrack()), 5u);
    // Commands that carry a value have no number, so the caller gets nothing for them.
    EXPECT_FALSE(MediaRemoteNowPlaying::commandNumber(NowPlayingCommand::seek(3)));
    EXPECT_FALSE(MediaRemoteNowPlaying::commandNumber(NowPlayingCommand::setPosition(3)));
}

TEST(MediaRemoteNowPlaying, Extrapolation) {
    struct Case {
        const char* name;
        QVariantMap dictionary;
        double elapsed;
    };
    QVariantMap noStamp = sampled(30, 10, 1, 200);
    noStamp.remove(Key::timestamp);
    QVariantMap stampNotADate = sampled(30, 10, 1, 200);
    // This is the right moment but held as a double, so it must count as no stamp rather than be
    // converted.
    stampNotADate.insert(Key::timestamp, kNow - 10);
    // The playhead is the sample plus its age times the rate: 30 + 10 * 2 = 50. A duration caps
    // it, so 40 becomes 35, but there is no floor at 0: a stamp 40 s ahead gives 30 - 40 = -10.
    const Case cases[] = {
        {"rate 1", sampled(30, 10, 1, 200), 40},
        {"rate 2", sampled(30, 10, 2, 200), 50},
        {"capped at the duration", sampled(30, 10, 1, 35), 35},
        {"rate 0", sampled(30, 10, 0, 200), 30},
        {"no duration: no cap", sampled(30, 10, 1, std::nullopt), 40},
        {"future stamp lowers, not raised to 0", sampled(30, -40, 1, 200), -10},
        {"no time stamp", noStamp, 30},
        {"time stamp of another type", stampNotADate, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = MediaRemoteNowPlaying::info(c.dictionary, std::nullopt, std::nullopt, kNow);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->elapsed, c.elapsed);
    }
}

TEST(MediaRemoteNowPlaying, RateDrivesExtrapolationAndDefaultPlaying) {
    const auto dictionary = sampled(30, 10, 1, 200);
    const auto guessed = MediaRemoteNowPlaying::info(dictionary, std::nullopt, std::nullopt, kNow);
    ASSERT_TRUE(guessed);
    // With no playing flag given, a rate of 1 is taken to mean playing.
    EXPECT_TRUE(guessed->isPlaying);

    const auto told = MediaRemoteNowPlaying::info(dictionary, false, std::nullopt, kNow);
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->isPlaying);
    // An explicit flag overrides only isPlaying. The playhead still follows the dictionary's own
    // rate, 30 + 10 * 1 = 40.
    EXPECT_EQ(told->elapsed, 40);

    const auto noRate = MediaRemoteNowPlaying::info({{Key::title, u"T"_qs}}, std::nullopt,
                                                    std::nullopt, kNow);
    // A title alone is enough for a record; without a rate it counts as not playing.
    ASSERT_TRUE(noRate);
    EXPECT_FALSE(noRate->isPlaying);
    EXPECT_FALSE(noRate->elapsed);
    EXPECT_FALSE(noRate->duration);
}

TEST(MediaRemoteNowPlaying, FieldsAndRejections) {
    const QVariantMap full{{Key::title, u"Song"_qs},
                           {Key::artist, u"Band"_qs},
                           {Key::album, 7},  // not text: empty
                           {Key::duration, qint64(200)},
                           {Key::artworkData, QByteArray("\x89PNG")}};
    const auto info = MediaRemoteNowPlaying::info(full, true, u"org.example.player"_qs, kNow);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->source, NowPlayingInfo::Source::mediaRemote);
    EXPECT_EQ(info->artist, u"Band");
    EXPECT_EQ(info->album, u"");
    // An integer duration is accepted and becomes a double.
    EXPECT_EQ(info->duration, 200.0);
    EXPECT_EQ(info->artworkData, QByteArray("\x89PNG"));
    EXPECT_FALSE(info->artworkURL);
    EXPECT_EQ(info->bundleID, u"org.example.player");

    EXPECT_FALSE(info->elapsed);
    EXPECT_FALSE(MediaRemoteNowPlaying::info({}, true, std::nullopt, kNow));
    // QVariant could turn 42 into text, so this holds only if the stored type is checked first.
    EXPECT_FALSE(MediaRemoteNowPlaying::info({{Key::title, 42}}, true, std::nullopt, kNow));
    EXPECT_FALSE(MediaRemoteNowPlaying::info({{Key::title, u""_qs}}, true, std::nullopt, kNow));
    // An artist can't stand in for a missing title.
    EXPECT_FALSE(MediaRemoteNowPlaying::info({{Key::artist, u"A"_qs}}, true, std::nullopt, kNow));
}

TEST(MediaRemoteNowPlaying, NonFiniteNumbersNeverReachThePlayhead) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    auto dictionary = sampled(nan, 10, 1, 200);
    auto info = MediaRemoteNowPlaying::info(dictionary, std::nullopt, std::nullopt, kNow);
    ASSERT_TRUE(info);
    // A bad number removes just its own field; the record survives.
    EXPECT_FALSE(info->elapsed);

    // A huge rate overflows the sum: without a duration the sample stands.
    dictionary = sampled(30, 10, std::numeric_limits<double>::max(), std::nullopt);
    info = MediaRemoteNowPlaying::info(dictionary, std::nullopt, std::nullopt, kNow);
    ASSERT_TRUE(info);
    // The largest double times 10 s is infinite, and with no duration there is nothing to cap it,
    // so the raw 30 is kept.
    EXPECT_EQ(info->elapsed, 30);

    dictionary = sampled(30, 10, inf, 200);  // an infinite rate counts as missing
    info = MediaRemoteNowPlaying::info(dictionary, std::nullopt, std::nullopt, kNow);
    ASSERT_TRUE(info);
    // A missing rate means no advance, so this stays at 30 rather than becoming 40 at normal
    // speed.
    EXPECT_EQ(info->elapsed, 30);
    EXPECT_FALSE(info->isPlaying);
}

}  // namespace
}  // namespace orbly
