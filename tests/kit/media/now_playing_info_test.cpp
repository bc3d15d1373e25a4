/*
 * Checks the value behaviour of NowPlayingInfo and NowPlayingCommand: how they are named, keyed
 * and compared. The info tests build their subjects through makeInfo, which fills in whatever
 * fields a test leaves out, so an expected string can contain text that the test never set. From
 * such a record they read the derived values: the identifier, the artwork and track keys and the
 * progress fraction. The command tests compare commands by kind and payload, and ask which ones
 * keep their script.
 */
#include "kit/media/now_playing_command.h"
#include "kit/media/now_playing_info.h"
#include "media_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

using testing::InfoFields;
using testing::makeInfo;
using Source = NowPlayingInfo::Source;

// Converts each source to text and back, so the two directions cannot drift apart. Matching is
// case-sensitive: "Music" is refused although Source::music exists, and empty text gives no source
// either.
TEST(NowPlayingInfo, SourceRawValuesRoundTripAndRejectOthers) {
    for (const auto source : {Source::mediaRemote, Source::music, Source::spotify, Source::adapter}) {
        EXPECT_EQ(NowPlayingInfo::sourceFromString(NowPlayingInfo::toString(source)), source);
    }
    EXPECT_EQ(NowPlayingInfo::toString(Source::mediaRemote), u"mediaRemote");
    EXPECT_FALSE(NowPlayingInfo::sourceFromString(u"Music"));
    EXPECT_FALSE(NowPlayingInfo::sourceFromString(u""));
}

TEST(NowPlayingInfo, MissingBundleIDTakesTheSourceDefault) {
    struct Case {
        Source source;
        std::optional<QString> given;
        std::optional<QString> stored;
        QString id;
    };
    // Spotify and Music have a default bundle ID that is stored when none is given. The other two
    // sources store nothing, so id() falls back to the source's own name. The last row shows that
    // a given ID beats the default.
    const Case cases[] = {
        {Source::spotify, std::nullopt, u"com.spotify.client"_qs, u"com.spotify.client"_qs},
        {Source::music, std::nullopt, u"com.apple.Music"_qs, u"com.apple.Music"_qs},
        {Source::adapter, std::nullopt, std::nullopt, u"adapter"_qs},
        {Source::mediaRemote, std::nullopt, std::nullopt, u"mediaRemote"_qs},
        {Source::music, u"org.example.player"_qs, u"org.example.player"_qs,
         u"org.example.player"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(NowPlayingInfo::toString(c.source).toStdString());
        const auto info = makeInfo({.source = c.source, .bundleID = c.given});
        EXPECT_EQ(info.bundleID, c.stored);
        EXPECT_EQ(info.id(), c.id);
    }
}

TEST(NowPlayingInfo, Keys) {
    // With no bundle ID the second slot stays empty but keeps its separator, hence the double bar
    // in "adapter||T|A|L".
    const auto adapter = makeInfo({.source = Source::adapter, .title = u"T"_qs,
                                   .artist = u"A"_qs, .album = u"L"_qs});
    EXPECT_EQ(adapter.artworkKey(), u"adapter||T|A|L");
    // Artist and album are not set here, so "Artist" and "Album" in the key come from makeInfo's
    // own values.
    const auto spotify = makeInfo({.source = Source::spotify, .title = u"T"_qs});
    EXPECT_EQ(spotify.artworkKey(), u"spotify|com.spotify.client|T|Artist|Album");

    EXPECT_EQ(makeInfo({.title = u"T"_qs, .artist = u"A"_qs}).trackKey(), u"T\u001FA");
    // An empty artist still leaves the trailing separator in the key.
    EXPECT_EQ(makeInfo({.title = u"T"_qs, .artist = {}}).trackKey(), u"T\u001F");
}

TEST(NowPlayingInfo, Progress) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<double> duration;
        std::optional<double> elapsed;
        std::optional<double> progress;
    };
    // Progress is elapsed divided by duration, held within 0 and 1: 50 / 200 gives 0.25, 250 / 200
    // stops at 1 and -5 / 200 at 0. A duration that is missing, NaN, zero or negative gives no
    // value rather than 0, and so does a missing or NaN elapsed time.
    const Case cases[] = {
        {200, 50, 0.25},
        {200, 250, 1.0},
        {200, -5, 0.0},
        {0, 5, std::nullopt},
        {-10, 5, std::nullopt},
        {std::nullopt, 5, std::nullopt},
        {200, std::nullopt, std::nullopt},
        {nan, 5, std::nullopt},
        {200, nan, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = makeInfo({.duration = c.duration, .elapsed = c.elapsed});
        EXPECT_EQ(info.progress(), c.progress)
            << c.duration.value_or(-1) << " " << c.elapsed.value_or(-1);
    }
}

TEST(NowPlayingInfo, EqualityComparesEveryFieldExactly) {
    const InfoFields base{.duration = 200, .elapsed = 10, .artworkData = QByteArray("abc")};
    EXPECT_EQ(makeInfo(base), makeInfo(base));

    auto elapsed = base;
    // Differs from the base by a ten-millionth, which must already count as unequal: there is no
    // tolerance.
    elapsed.elapsed = 10.0000001;
    auto bytes = base;
    bytes.artworkData = QByteArray("abd");
    auto noDuration = base;
    noDuration.duration = std::nullopt;
    auto zeroDuration = base;
    zeroDuration.duration = 0;
    auto paused = base;
    paused.isPlaying = false;
    auto url = base;
    url.artworkURL = QUrl(u"https://example.com/a.jpg"_qs);

    for (const auto& other : {elapsed, bytes, paused, url}) {
        EXPECT_NE(makeInfo(base), makeInfo(other));
    }
    // An unset duration and a duration of 0 are different values, so neither may be treated as the
    // other when comparing.
    EXPECT_NE(makeInfo(noDuration), makeInfo(zeroDuration));
}

TEST(NowPlayingCommand, EqualityByKindAndExactPayload) {
    EXPECT_EQ(NowPlayingCommand::seek(10), NowPlayingCommand::seek(10));
    EXPECT_NE(NowPlayingCommand::seek(10), NowPlayingCommand::setPosition(10));
    // The sign of the offset is part of the payload, so seeking forward and back by 10 are two
    // different commands.
    EXPECT_NE(NowPlayingCommand::seek(10), NowPlayingCommand::seek(-10));
    EXPECT_EQ(NowPlayingCommand::togglePlayPause(), NowPlayingCommand::togglePlayPause());
    EXPECT_NE(NowPlayingCommand::nextTrack(), NowPlayingCommand::previousTrack());
    // A payload-free command compares by kind even when built by hand.
    NowPlayingCommand manual{NowPlayingCommand::Kind::nextTrack, 3};
    EXPECT_EQ(manual, NowPlayingCommand::nextTrack());
}

// The two commands that carry a number report false, while the three without a payload report
// true.
TEST(NowPlayingCommand, OnlyFixedTextCommandsCacheTheirScript) {
    EXPECT_TRUE(NowPlayingCommand::togglePlayPause().cachesScript());
    EXPECT_TRUE(NowPlayingCommand::nextTrack().cachesScript());
    EXPECT_TRUE(NowPlayingCommand::previousTrack().cachesScript());
    EXPECT_FALSE(NowPlayingCommand::seek(5).cachesScript());
    EXPECT_FALSE(NowPlayingCommand::setPosition(5).cachesScript());
}

}  // namespace
}  // namespace orbly
