/*
 * Checks how MPRIS properties become a now-playing record, first from one complete set of
 * properties and then from signals arriving over time. props() and track() build the input, with a
 * caller's extras replacing the defaults. MprisPlayerState keeps the properties and the moment the
 * position was sampled; apply() merges a signal and seeked() sets a new position, both reporting
 * whether anything changed, and nowPlayingInfo() works out the playhead for the time it is given.
 * Every time is passed in, so no result depends on the real clock.
 */
#include "kit/media/mpris_now_playing.h"

#include <gtest/gtest.h>

#include <QVariantHash>

#include <cmath>
#include <functional>
#include <limits>

namespace orbly {
namespace {

using MprisKey = MprisNowPlaying::Key;
using Property = MprisNowPlaying::Property;

constexpr double kMprisNow = 1'800'000'000.0;  // seconds since 1970
const double kMprisInf = std::numeric_limits<double>::infinity();
const double kMprisNaN = std::numeric_limits<double>::quiet_NaN();

// Status and metadata are always present here; a case without a status has to build its own map.
QVariantMap props(const QString& status, const QVariantMap& metadata, QVariantMap extra = {}) {
    QVariantMap properties{{Property::playbackStatus, status}, {Property::metadata, metadata}};
    // Inserting a map replaces values under equal keys, so extra can even swap out the metadata
    // itself, as the hash case below does.
    properties.insert(extra);
    return properties;
}

// MPRIS lengths are in microseconds, so the default track lasts 200 s.
QVariantMap track(QVariantMap extra = {}) {
    QVariantMap metadata{{MprisKey::trackID, u"/org/example/track/1"_qs},
                         {MprisKey::title, u"Song"_qs},
                         {MprisKey::artist, QStringList{u"Band"_qs}},
                         {MprisKey::album, u"Record"_qs},
                         {MprisKey::length, qint64(200'000'000)}};
    // An extra can overwrite a default but not remove it. A null QVariant leaves the key in place
    // with no usable value, which is how the missing title is tested.
    metadata.insert(extra);
    return metadata;
}

// Title and artist match what track() supplies, but the optional fields start empty. A case has to
// name each value it expects, including the usual duration of 200; one left out is checked to be
// absent.
struct Expect {
    bool hasInfo = true;
    bool playing = true;
    std::optional<double> duration = std::nullopt;
    std::optional<double> elapsed = std::nullopt;
    std::optional<QUrl> artworkURL = std::nullopt;
    QString title = u"Song"_qs;
    QString artist = u"Band"_qs;
};

struct Case {
    const char* name;
    QVariantMap properties;
    // When the position was read, in seconds on the same clock as kMprisNow. Empty means the
    // moment is unknown, and then the playhead is not advanced.
    std::optional<double> sampledAt;
    Expect expect;
};

// Property sets as real players send them.
TEST(MprisNowPlaying, RealWorldPropertySets) {
    // Covers metadata that arrives as a hash instead of a map, here with the artist as one text
    // rather than a list.
    QVariantHash hashMetadata;
    hashMetadata.insert(MprisKey::title, u"Song"_qs);
    hashMetadata.insert(MprisKey::artist, u"Band"_qs);

    // A playing track's playhead is the position in seconds plus its age times the rate, held
    // between 0 and the length. Position 190 at rate 2 for 10 s would be 210 and ends at 200; 3
    // sampled 10 s ahead would be -7 and becomes 0. The limits also hold when paused or without a
    // sample time. A sample time of 0.0 makes the age 1.8e9 s, so a rate of 1e308 overflows: with
    // a length the playhead ends there, without one the sample stands.
    const std::vector<Case> cases = {
        {"spotify: no Position, string track id, unsigned length, https art",
         props(u"Playing"_qs,
               {{MprisKey::trackID, u"spotify:track:4uLU6hMCjMI75M1A2tKUQC"_qs},
                {MprisKey::title, u"Song"_qs},
                {MprisKey::artist, QStringList{u"Band"_qs}},
                {MprisKey::album, u"Record"_qs},
                {MprisKey::length, quint64(215'000'000)},
                {MprisKey::artUrl, u"https://i.scdn.co/image/ab67616d0000b273"_qs}},
               {{Property::rate, 1.0}}),
         kMprisNow - 10,
         {.duration = 215.0, .artworkURL = QUrl(u"https://i.scdn.co/image/ab67616d0000b273"_qs)}},
        {"radio stream: length 0 is no duration, playhead uncapped",
         props(u"Playing"_qs, track({{MprisKey::length, 0}}), {{Property::position, qint64(500'000'000)}}),
         kMprisNow - 10, {.elapsed = 510.0}},
        {"browser: file:// art is not an artwork address",
         props(u"Playing"_qs, track({{MprisKey::artUrl, u"file:///tmp/.org.chromium.Chromium.abc"_qs}}),
               {{Property::position, qint64(30'000'000)}}),
         kMprisNow - 10, {.duration = 200.0, .elapsed = 40.0}},
        {"plain http art dropped", props(u"Playing"_qs, track({{MprisKey::artUrl, u"http://example.com/a.jpg"_qs}})),
         std::nullopt, {.duration = 200.0}},
        {"no current track", props(u"Playing"_qs, track({{MprisKey::trackID, u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_qs}})),
         std::nullopt, {.hasInfo = false}},
        {"stopped keeps stale metadata", props(u"Stopped"_qs, track()), std::nullopt, {.hasInfo = false}},
        {"empty metadata", props(u"Playing"_qs, {}), std::nullopt, {.hasInfo = false}},
        {"no title and no local file", props(u"Playing"_qs, track({{MprisKey::title, u""_qs}, {MprisKey::url, u"https://example.com/watch?v=1"_qs}})),
         std::nullopt, {.hasInfo = false}},
        {"no title: the local file's name",
         props(u"Playing"_qs, track({{MprisKey::title, QVariant()}, {MprisKey::url, u"file:///music/My%20Song.flac"_qs}})),
         std::nullopt, {.duration = 200.0, .title = u"My Song.flac"_qs}},
        {"paused with Rate 1 does not run", props(u"Paused"_qs, track(), {{Property::rate, 1.0}, {Property::position, qint64(30'000'000)}}),
         kMprisNow - 10, {.playing = false, .duration = 200.0, .elapsed = 30.0}},
        {"status missing counts as paused", QVariantMap{{Property::metadata, track()}, {Property::position, 5'000'000}},
         kMprisNow - 10, {.playing = false, .duration = 200.0, .elapsed = 5.0}},
        {"status in another case", props(u" playing"_qs, track(), {{Property::position, 5'000'000}}), kMprisNow - 1,
         {.duration = 200.0, .elapsed = 6.0}},
        {"rate 2, capped at the length", props(u"Playing"_qs, track(), {{Property::rate, 2.0}, {Property::position, qint64(190'000'000)}}),
         kMprisNow - 10, {.duration = 200.0, .elapsed = 200.0}},
        {"rate 0 while playing", props(u"Playing"_qs, track(), {{Property::rate, 0.0}, {Property::position, qint64(30'000'000)}}),
         kMprisNow - 10, {.duration = 200.0, .elapsed = 30.0}},
        {"no sample time: no extrapolation", props(u"Playing"_qs, track(), {{Property::position, qint64(30'000'000)}}),
         std::nullopt, {.duration = 200.0, .elapsed = 30.0}},
        {"paused past the end: held at the length",
         props(u"Paused"_qs, track(), {{Property::position, qint64(900'000'000)}}), kMprisNow - 10,
         {.playing = false, .duration = 200.0, .elapsed = 200.0}},
        {"no sample time past the end: held at the length",
         props(u"Playing"_qs, track(), {{Property::position, qint64(250'000'000)}}), std::nullopt,
         {.duration = 200.0, .elapsed = 200.0}},
        {"future sample lowers the position, then held at 0",
         props(u"Playing"_qs, track(), {{Property::position, qint64(3'000'000)}}), kMprisNow + 10,
         {.duration = 200.0, .elapsed = 0.0}},
        {"negative position", props(u"Paused"_qs, track(), {{Property::position, qint64(-4'000'000)}}), kMprisNow,
         {.playing = false, .duration = 200.0, .elapsed = 0.0}},
        {"sub-second clip", props(u"Playing"_qs, track({{MprisKey::length, qint64(800'000)}})), std::nullopt,
         {.duration = 0.8}},
        {"length as a double of microseconds", props(u"Playing"_qs, track({{MprisKey::length, 215'500'000.0}})),
         std::nullopt, {.duration = 215.5}},
        {"length as text is no length", props(u"Playing"_qs, track({{MprisKey::length, u"215000000"_qs}})), std::nullopt,
         {}},
        {"artist as one text", props(u"Playing"_qs, track({{MprisKey::artist, u"Solo"_qs}})), std::nullopt,
         {.duration = 200.0, .artist = u"Solo"_qs}},
        {"several artists", props(u"Playing"_qs, track({{MprisKey::artist, QStringList{u"A"_qs, u""_qs, u"B"_qs}}})),
         std::nullopt, {.duration = 200.0, .artist = u"A, B"_qs}},
        {"metadata as a hash", props(u"Playing"_qs, {}, {{Property::metadata, hashMetadata}}), std::nullopt,
         {.artist = u"Band"_qs}},
        {"position NaN", props(u"Playing"_qs, track(), {{Property::position, kMprisNaN}}), kMprisNow - 10,
         {.duration = 200.0}},
        {"position infinite", props(u"Playing"_qs, track(), {{Property::position, kMprisInf}}), kMprisNow - 10,
         {.duration = 200.0}},
        {"rate NaN counts as normal speed", props(u"Playing"_qs, track(), {{Property::rate, kMprisNaN}, {Property::position, qint64(1'000'000)}}),
         kMprisNow - 10, {.duration = 200.0, .elapsed = 11.0}},
        {"overflowing rate without length keeps the sample",
         props(u"Playing"_qs, track({{MprisKey::length, 0}}), {{Property::rate, 1e308}, {Property::position, qint64(1'000'000)}}),
         0.0, {.elapsed = 1.0}},
        {"overflowing rate with a length ends at the length",
         props(u"Playing"_qs, track(), {{Property::rate, 1e308}, {Property::position, qint64(1'000'000)}}), 0.0,
         {.duration = 200.0, .elapsed = 200.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = MprisNowPlaying::info(c.properties, c.sampledAt, u"com.example.player"_qs, kMprisNow);
        // Stops at the first wrong presence, so the checks below run only when a record is both
        // there and expected.
        ASSERT_EQ(info.has_value(), c.expect.hasInfo);
        if (!info) {
            // A set that should be refused has no fields left to compare.
            continue;
        }
        // Records made from MPRIS carry the same source value as those from MediaRemote, so the
        // source doesn't tell the two apart.
        EXPECT_EQ(info->source, NowPlayingInfo::Source::mediaRemote);
        EXPECT_EQ(info->title, c.expect.title);
        EXPECT_EQ(info->artist, c.expect.artist);
        EXPECT_EQ(info->isPlaying, c.expect.playing);
        EXPECT_EQ(info->duration, c.expect.duration);
        EXPECT_EQ(info->elapsed, c.expect.elapsed);
        // Only https addresses end up here. Plain http is dropped, and a file address is left to
        // artworkFilePath(), tested below.
        EXPECT_EQ(info->artworkURL, c.expect.artworkURL);
        EXPECT_FALSE(info->artworkData);
        // The caller supplies the bundle identifier; none of the property sets contains it.
        EXPECT_EQ(info->bundleID, u"com.example.player");
        if (info->elapsed) {
            EXPECT_TRUE(std::isfinite(*info->elapsed));
        }
    }
}

TEST(MprisNowPlaying, LengthUnits) {
    // Hides the Case declared above for the length of this test.
    struct Case {
        // The stored type matters, not just whether it converts: QVariant could turn the text 180
        // or the value true into a number, yet both must give no length.
        QVariant length;
        std::optional<double> seconds;
    };
    // Microseconds, whatever the size: a 0.8 s clip stays 0.8 s, and a player that sends
    // milliseconds gets a thousandth of its length rather than a guess that fits some
    // lengths only.
    const Case cases[] = {
        {qint64(180'000'000), 180.0}, {quint64(1'000'000), 1.0},  {int(800'000), 0.8},
        {qint64(1'500'000'000), 1500.0}, {qint64(1'500'000), 1.5}, {999, 0.000999},
        {250'000.0, 0.25},            {0, std::nullopt},          {-5'000'000, std::nullopt},
        {kMprisInf, std::nullopt},         {kMprisNaN, std::nullopt},       {u"180"_qs, std::nullopt},
        {true, std::nullopt},         {QVariant(), std::nullopt},
        // Positive, yet 0 once in seconds.
        {std::numeric_limits<double>::denorm_min(), std::nullopt},
    };
    for (const auto& c : cases) {
        // The comparison is exact. Dividing 800000 by 1e6 gives the same double as the literal
        // 0.8, while multiplying by 1e-6 need not.
        EXPECT_EQ(MprisNowPlaying::lengthSeconds(c.length), c.seconds) << c.length.toString().toStdString();
    }
}

TEST(MprisNowPlaying, ArtworkFilePath) {
    // Percent escapes are decoded, so the result is a path that can be opened, not an address.
    EXPECT_EQ(MprisNowPlaying::artworkFilePath(props(u"Playing"_qs, track({{MprisKey::artUrl, u"file:///tmp/cover%20art.png"_qs}}))),
              u"/tmp/cover art.png");
    EXPECT_FALSE(MprisNowPlaying::artworkFilePath(props(u"Playing"_qs, track({{MprisKey::artUrl, u"https://e.com/a.png"_qs}}))));
    EXPECT_FALSE(MprisNowPlaying::artworkFilePath(props(u"Playing"_qs, track())));
}

// Signals and reads over time, as a player that never sends Seeked and never signals
// Position delivers them.
TEST(MprisPlayerState, KeepsThePlayheadHonest) {
    MprisPlayerState state;
    // Dereferences the record unchecked, so it may be called only after a signal has supplied a
    // status and a titled track.
    const auto elapsedAt = [&](double t) { return state.nowPlayingInfo(std::nullopt, t)->elapsed; };

    // GetAll at 0.
    EXPECT_TRUE(state.apply(props(u"Playing"_qs, track(), {{Property::position, qint64(10'000'000)}, {Property::rate, 1.0}}), {}, 0));
    // The sample of 10 s taken at 0 has run for 5 s at rate 1.
    EXPECT_EQ(elapsedAt(5), 15.0);

    // The same signal again changes nothing and keeps the sample.
    EXPECT_FALSE(state.apply({{Property::playbackStatus, u"Playing"_qs}}, {}, 5));
    // track() builds a new map each time, so equal metadata has to be recognised by its contents.
    EXPECT_FALSE(state.apply({{Property::metadata, track()}}, {}, 5));
    // The sample must not be stamped again on a repeat. Moving its time to 5 while leaving the
    // position at 10 would give 11 at time 6 instead of 16.
    EXPECT_EQ(state.positionSampledAt, 0.0);
    EXPECT_EQ(elapsedAt(6), 16.0);

    // Paused at 8: the playhead stays where it was then.
    EXPECT_TRUE(state.apply({{Property::playbackStatus, u"Paused"_qs}}, {}, 8));
    // The pause has to settle the playhead at the old speed first: 10 + 8 = 18. Merely stopping
    // the extrapolation would make it jump back to the sampled 10.
    EXPECT_EQ(elapsedAt(20), 18.0);

    // Playing again at 30 runs on from there.
    EXPECT_TRUE(state.apply({{Property::playbackStatus, u"Playing"_qs}}, {}, 30));
    // The count restarts at 30, so the 22 s of pause add nothing: 18 + 2 = 20.
    EXPECT_EQ(elapsedAt(32), 20.0);

    // Double speed from 32.
    EXPECT_TRUE(state.apply({{Property::rate, 2.0}}, {}, 32));
    // A new rate applies only from its own arrival: 20 at 32, then 2 s at double speed makes 24.
    // Using it on the older sample, 18 at 30, would wrongly give 26.
    EXPECT_EQ(elapsedAt(34), 24.0);

    // A new track without a position: the old playhead is forgotten until it is read.
    EXPECT_TRUE(state.apply({{Property::metadata, track({{MprisKey::trackID, u"/org/example/track/2"_qs}})}}, {}, 40));
    // Carrying the old position over would show the new track starting in the middle.
    EXPECT_FALSE(elapsedAt(41));
    EXPECT_TRUE(state.apply({{Property::position, qint64(1'000'000)}}, {}, 41));
    // The rate belongs to the player and outlives the track change: 1 + 1 * 2 = 3.
    EXPECT_EQ(elapsedAt(42), 3.0);

    // Seeked.
    EXPECT_TRUE(state.seeked(60'000'000, 50));
    // seeked() takes microseconds and stamps the position with the time given: 60 + 1 * 2 = 62.
    EXPECT_EQ(elapsedAt(51), 62.0);

    // Invalidated Position goes away.
    EXPECT_TRUE(state.apply({}, {Property::position}, 52));
    // An invalidated property comes by name only, with no new value. The position and its sample
    // time go together, since neither is of use alone.
    EXPECT_FALSE(elapsedAt(53));
    EXPECT_FALSE(state.positionSampledAt);

    // A non-finite seek is ignored.
    EXPECT_FALSE(state.seeked(kMprisNaN, 60));
}

// Players send NaN now and then (a Rate, a vendor key); NaN is unequal to itself, yet the
// same signal again is still no change. Each signal is built afresh, as D-Bus delivers it.
TEST(MprisPlayerState, RepeatedSignalWithNaNChangesNothing) {
    // Each entry is a function so that every call builds a fresh map. Copies of one map share
    // their data, and comparing those could succeed without ever looking at the NaN. The entries
    // place it at the top level, under an unknown key, inside the metadata, in a list inside the
    // metadata and as a float, so the comparison has to descend through nested values and handle
    // both number types.
    const std::function<QVariantMap()> signals_[] = {
        [] { return QVariantMap{{Property::rate, kMprisNaN}}; },
        [] { return QVariantMap{{u"org.example.Volume"_qs, kMprisNaN}}; },
        [] { return QVariantMap{{Property::metadata, track({{u"xesam:userRating"_qs, kMprisNaN}})}}; },
        [] { return QVariantMap{{Property::metadata, track({{u"xesam:list"_qs, QVariantList{1, kMprisNaN}}})}}; },
        [] { return QVariantMap{{Property::metadata, track({{u"xesam:rating"_qs, QVariant::fromValue(std::nanf(""))}})}}; },
    };
    for (const auto& signal : signals_) {
        // Names the key being tested; three of the entries share the metadata key, so the trace
        // alone doesn't tell those apart.
        SCOPED_TRACE(signal().firstKey().toStdString());
        MprisPlayerState state;
        // The starting state holds none of the NaN values, which is what makes the first signal
        // below a real change.
        state.apply(props(u"Playing"_qs, track(), {{Property::position, qint64(10'000'000)}}), {}, 0);
        // A NaN rate plays at normal speed, just as no rate does, but its first arrival still
        // counts as a change.
        EXPECT_TRUE(state.apply(signal(), {}, 1));
        // A plain == on the numbers would report a change here on every repeat.
        EXPECT_FALSE(state.apply(signal(), {}, 2));
        EXPECT_FALSE(state.seeked(kMprisNaN, 3));
    }
}

TEST(MprisPlayerState, TrackChangeThatCarriesItsPositionKeepsIt) {
    MprisPlayerState state;
    state.apply(props(u"Playing"_qs, track(), {{Property::position, qint64(50'000'000)}}), {}, 0);
    // Only the title differs and the track id stays the same. The position in this signal belongs
    // to the new track, so forgetting the old playhead must not discard it as well.
    EXPECT_TRUE(state.apply({{Property::metadata, track({{MprisKey::title, u"Next"_qs}})},
                             {Property::position, 0}},
                            {}, 10));
    const auto info = state.nowPlayingInfo(std::nullopt, 12);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, u"Next");
    // The new position 0 was stamped at 10 and has run for 2 s at normal speed. Had the old sample
    // survived, this would be 50 + 12 = 62.
    EXPECT_EQ(info->elapsed, 2.0);
}

}  // namespace
}  // namespace orbly
