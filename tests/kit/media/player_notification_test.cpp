/*
 * Turns the notifications that players send about their playback into NowPlayingInfo records, and
 * checks what is accepted on the way. The notification's name gives a bundle ID, and its
 * dictionary gives the state, the texts and the times. A record needs a known state other than
 * stopped and a name that is not empty. Everything else may be missing or unusable without losing
 * the record.
 */
#include "kit/media/player_notification.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using State = PlayerNotification::State;
using Source = NowPlayingInfo::Source;

TEST(PlayerNotification, BundleIDForName) {
    EXPECT_EQ(PlayerNotification::bundleID(u"com.apple.Music.playerInfo"), u"com.apple.Music");
    EXPECT_EQ(PlayerNotification::bundleID(u"com.spotify.client.PlaybackStateChanged"),
              u"com.spotify.client");
    // The shared ".playerInfo" ending is not enough: the name has to be one of the known ones.
    EXPECT_FALSE(PlayerNotification::bundleID(u"com.apple.iTunes.playerInfo"));
    EXPECT_FALSE(PlayerNotification::bundleID(u""));
}

TEST(PlayerNotification, State) {
    struct Case {
        QVariant value;
        std::optional<State> state;
    };
    // The state text is compared without regard to case. An unknown word, a number or a missing
    // entry gives no state instead of a guess.
    const Case cases[] = {
        {u"Playing"_qs, State::playing},
        {u"PAUSED"_qs, State::paused},
        {u"Stopped"_qs, State::stopped},
        {u"Rewinding"_qs, std::nullopt},
        {1, std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        QVariantMap userInfo;
        // An invalid value stands for a dictionary without the key, so the last row tests absence
        // rather than an empty entry.
        if (c.value.isValid()) {
            userInfo.insert(u"Player State"_qs, c.value);
        }
        EXPECT_EQ(PlayerNotification::state(userInfo), c.state) << c.value.toString().toStdString();
    }
}

// Gives a minimal dictionary that yields a record. Entries in extra replace those with the same
// key, which lets a case override the name.
QVariantMap playing(QVariantMap extra = {}) {
    QVariantMap userInfo{{u"Player State"_qs, u"Playing"_qs}, {u"Name"_qs, u"Track"_qs}};
    userInfo.insert(extra);
    return userInfo;
}

TEST(PlayerNotification, InfoReadsTheDictionary) {
    const auto info = PlayerNotification::info(
        playing({{u"Artist"_qs, u"Band"_qs},
                 {u"Album"_qs, u"Record"_qs},
                 {u"Total Time"_qs, qint64(245000)},
                 {u"Playback Position"_qs, 12.5}}),
        u"com.apple.Music"_qs);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->source, Source::music);
    EXPECT_EQ(info->title, u"Track");
    EXPECT_EQ(info->artist, u"Band");
    EXPECT_EQ(info->album, u"Record");
    EXPECT_TRUE(info->isPlaying);
    EXPECT_EQ(info->duration, 245.0);
    EXPECT_EQ(info->elapsed, 12.5);
    EXPECT_EQ(info->bundleID, u"com.apple.Music");
    EXPECT_FALSE(info->artworkURL);
    EXPECT_FALSE(info->artworkData);
}

TEST(PlayerNotification, InfoEdgeCases) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QVariantMap userInfo;
        QString bundleID;
        bool hasInfo;
        // The initial values describe a playing Music track without times, so a row lists only
        // what differs from that.
        std::optional<double> duration = std::nullopt;
        std::optional<double> elapsed = std::nullopt;
        Source source = Source::music;
        bool isPlaying = true;
    };
    // The total time is preferred and the duration is the fallback, but only when the total time
    // is not a number. The text "1" therefore leads to 9000 and 9 seconds, while a numeric 0 is
    // used and then dropped as no valid length. A negative position such as -3 is kept, whereas an
    // infinite one is dropped. An unfamiliar player is filed under music but keeps its own bundle
    // ID.
    const Case cases[] = {
        {"stopped", {{u"Player State"_qs, u"Stopped"_qs}, {u"Name"_qs, u"T"_qs}}, u"com.apple.Music"_qs, false},
        {"no state", {{u"Name"_qs, u"T"_qs}}, u"com.apple.Music"_qs, false},
        {"state not text", {{u"Player State"_qs, 3}, {u"Name"_qs, u"T"_qs}}, u"com.apple.Music"_qs, false},
        {"empty name", playing({{u"Name"_qs, u""_qs}}), u"com.apple.Music"_qs, false},
        {"name not text", playing({{u"Name"_qs, 5}}), u"com.apple.Music"_qs, false},
        {"spotify duration in ms", playing({{u"Duration"_qs, 180000}}), u"com.spotify.client"_qs,
         true, 180.0, std::nullopt, Source::spotify},
        {"total time 0 does not fall back", playing({{u"Total Time"_qs, 0}, {u"Duration"_qs, 9000}}),
         u"com.apple.Music"_qs, true},
        {"total time not a number falls back", playing({{u"Total Time"_qs, u"1"_qs}, {u"Duration"_qs, 9000}}),
         u"com.apple.Music"_qs, true, 9.0},
        {"negative length", playing({{u"Total Time"_qs, -5}}), u"com.apple.Music"_qs, true},
        {"infinite position", playing({{u"Playback Position"_qs, inf}}), u"com.apple.Music"_qs, true},
        {"position kept unscaled", playing({{u"Playback Position"_qs, -3}}), u"com.apple.Music"_qs,
         true, std::nullopt, -3.0},
        {"paused", {{u"Player State"_qs, u"paused"_qs}, {u"Name"_qs, u"T"_qs}}, u"com.apple.Music"_qs,
         true, std::nullopt, std::nullopt, Source::music, false},
        {"other player is music", playing(), u"org.example.player"_qs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = PlayerNotification::info(c.userInfo, c.bundleID);
        ASSERT_EQ(info.has_value(), c.hasInfo);
        // Rows that expect no record end here, since the checks below dereference it.
        if (!info) {
            continue;
        }
        EXPECT_EQ(info->duration, c.duration);
        EXPECT_EQ(info->elapsed, c.elapsed);
        EXPECT_EQ(info->source, c.source);
        EXPECT_EQ(info->isPlaying, c.isPlaying);
        EXPECT_EQ(info->bundleID, c.bundleID);
        // No row supplies an artist, and a missing one becomes empty text without rejecting the
        // record.
        EXPECT_EQ(info->artist, u"");
    }
}

}  // namespace
}  // namespace orbly
