/*
 * Checks both ends of an exchange with a scriptable media player: the script text built for a
 * query or command, and the reading of the text a status query returns. The status script gives
 * the state first and then title, artist, album, duration and position, with an artwork address as
 * a seventh field for Spotify. The parse tests build replies in that same order, so a field moved
 * in one place has to move in the other. The tests compare strings and values and share no state.
 */
#include "kit/media/apple_script_now_playing.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using Source = NowPlayingInfo::Source;

// An empty field still takes its place between two separators, so the fields after it keep their
// index. The edge cases rely on this to leave artist and album blank while still supplying a
// duration.
QString reply(const QStringList& fields) {
    return fields.join(AppleScriptNowPlaying::separator);
}

// The whole text is compared, so indentation and line breaks count too. The stopped state returns
// before any track property is read, and a failure inside the try block falls back to the bare
// state, which the parser treats as no info.
TEST(AppleScriptNowPlaying, StatusScriptForMusic) {
    EXPECT_EQ(AppleScriptNowPlaying::statusScript(u"com.apple.Music"_qs),
              u"set sep to (ASCII character 31)\n"
              "tell application id \"com.apple.Music\"\n"
              "    if player state is stopped then return \"stopped\"\n"
              "    set st to (player state as string)\n"
              "    try\n"
              "        return st & sep & (name of current track) & sep & (artist of current "
              "track) & sep & (album of current track) & sep & ((duration of current track) as "
              "string) & sep & (player position as string)\n"
              "    on error\n"
              "        return st\n"
              "    end try\n"
              "end tell");
}

TEST(AppleScriptNowPlaying, StatusScriptForSpotifyScalesAndAddsArtwork) {
    const QString script = AppleScriptNowPlaying::statusScript(u"com.spotify.client"_qs);
    const QStringList lines = script.split(u'\n');
    // This must be fatal, because the checks below index into the list. The ten lines run from the
    // separator assignment to the closing end tell.
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[1], u"tell application id \"com.spotify.client\"");
    // Here the duration is divided by 1000 inside the script, so the parser can read durations
    // from both players in the same unit. The position is not scaled.
    EXPECT_EQ(lines[5],
              u"        return st & sep & (name of current track) & sep & (artist of current "
              "track) & sep & (album of current track) & sep & (((duration of current track) / "
              "1000) as string) & sep & (player position as string) & sep & (artwork url of "
              "current track)");
    // withTimeout adds its own line break after the script it wraps, so a trailing one here would
    // leave a blank line inside the block.
    EXPECT_FALSE(script.endsWith(u'\n'));
}

// Absolute positions are cleaned up before they enter the script: -3, NaN and infinity become 0.0,
// and 12.345 is cut to 12.3. A relative seek depends on the player's position at run time, so its
// lower bound has to be part of the script itself. The brackets around -10.0 keep the sign with
// the number.
TEST(AppleScriptNowPlaying, CommandScripts) {
    const QString music = u"com.apple.Music"_qs;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        NowPlayingCommand command;
        QString script;
    };
    const Case cases[] = {
        {NowPlayingCommand::togglePlayPause(), u"tell application id \"com.apple.Music\" to playpause"_qs},
        {NowPlayingCommand::nextTrack(), u"tell application id \"com.apple.Music\" to next track"_qs},
        {NowPlayingCommand::previousTrack(), u"tell application id \"com.apple.Music\" to previous track"_qs},
        {NowPlayingCommand::setPosition(-3), u"tell application id \"com.apple.Music\" to set player position to 0.0"_qs},
        {NowPlayingCommand::setPosition(12.345), u"tell application id \"com.apple.Music\" to set player position to 12.3"_qs},
        {NowPlayingCommand::setPosition(0.25), u"tell application id \"com.apple.Music\" to set player position to 0.3"_qs},
        {NowPlayingCommand::setPosition(nan), u"tell application id \"com.apple.Music\" to set player position to 0.0"_qs},
        {NowPlayingCommand::setPosition(inf), u"tell application id \"com.apple.Music\" to set player position to 0.0"_qs},
        {NowPlayingCommand::seek(-10),
         u"tell application id \"com.apple.Music\"\n"
         "    set p to (player position) + (-10.0)\n"
         "    if p < 0 then set p to 0\n"
         "    set player position to p\n"
         "end tell"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppleScriptNowPlaying::commandScript(music, c.command), c.script);
    }
}

// Numbers are written with one decimal, and halves round away from zero: 0.25 scales to 2.5,
// rounds to 3 and prints as 0.3, while -0.25 gives -0.3. -0.04 rounds to a zero that must lose its
// minus sign. NaN and infinity have no usable script form and become 0.0.
TEST(AppleScriptNowPlaying, ScriptNumbers) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.25, "0.3"}, {-0.25, "-0.3"}, {-0.04, "0.0"}, {0.05, "0.1"}, {-12.345, "-12.3"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0"},
        {-std::numeric_limits<double>::infinity(), "0.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppleScriptNowPlaying::scriptNumber(c.value), QLatin1String(c.text)) << c.value;
    }
    // The largest doubles cannot be scaled by ten; they are printed whole, never as 0.0.
    EXPECT_TRUE(AppleScriptNowPlaying::scriptNumber(std::numeric_limits<double>::max())
                    .startsWith(u"17976931348623157"));
}

// The timeout has a floor of one second, so 0 and -4 both give 1. The unit stays plural even then.
// The artwork script takes no player argument because it is fixed to Music.
TEST(AppleScriptNowPlaying, ArtworkScriptAndTimeout) {
    EXPECT_EQ(AppleScriptNowPlaying::artworkScript(),
              u"tell application id \"com.apple.Music\" to get raw data of artwork 1 of current track");
    EXPECT_EQ(AppleScriptNowPlaying::withTimeout(u"S"_qs, 3), u"with timeout of 3 seconds\nS\nend timeout");
    EXPECT_EQ(AppleScriptNowPlaying::withTimeout(u"S"_qs, 0), u"with timeout of 1 seconds\nS\nend timeout");
    EXPECT_EQ(AppleScriptNowPlaying::withTimeout(u"S"_qs, -4), u"with timeout of 1 seconds\nS\nend timeout");
}

// The position field " 12,25 " covers two allowances at once: surrounding spaces are dropped and a
// decimal comma is read as a point, giving 12.25. Both expected numbers are exact in binary, so
// plain equality is enough.
TEST(AppleScriptNowPlaying, ParseFullReply) {
    const auto info = AppleScriptNowPlaying::parse(
        reply({u"playing"_qs, u"Song"_qs, u"Band"_qs, u"Record"_qs, u"215.5"_qs, u" 12,25 "_qs,
               u"https://i.example.com/a.jpg"_qs}),
        Source::spotify);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->source, Source::spotify);
    EXPECT_EQ(info->title, u"Song");
    EXPECT_EQ(info->artist, u"Band");
    EXPECT_EQ(info->album, u"Record");
    EXPECT_TRUE(info->isPlaying);
    EXPECT_EQ(info->duration, 215.5);
    EXPECT_EQ(info->elapsed, 12.25);
    EXPECT_EQ(info->artworkURL, QUrl(u"https://i.example.com/a.jpg"_qs));
    // The reply carries an address for the artwork, not its bytes, so the data stays unset.
    EXPECT_FALSE(info->artworkData);
    // The bundle ID is not in the reply; it follows from the source passed to parse.
    EXPECT_EQ(info->bundleID, u"com.spotify.client");
}

// Info needs a playing or paused state and a title that is not empty. The state word is trimmed,
// line feed included, and matched without regard to case, so " Stopped\n" still counts as stopped
// even with a title after it. Numbers are stricter: "5\n", "3x" and "nan" leave the value unset
// without discarding the rest. Negative numbers pass through unchanged; PlaybackPosition is where
// they are normalised.
TEST(AppleScriptNowPlaying, ParseEdgeCases) {
    struct Case {
        const char* name;
        QString reply;
        bool hasInfo;
        bool playing = false;
        // Unset means the reply held no usable number, which is different from a duration of zero.
        std::optional<double> duration = std::nullopt;
        std::optional<double> elapsed = std::nullopt;
    };
    const Case cases[] = {
        {"state only", u"paused"_qs, false},
        {"stopped", u"stopped"_qs, false},
        {"stopped padded", reply({u" Stopped\n"_qs, u"T"_qs}), false},
        {"empty title", reply({u"playing"_qs, u""_qs, u"A"_qs}), false},
        {"capitalised with line feed", reply({u"Playing\n"_qs, u"T"_qs}), true, true},
        {"raw code", reply({u"KPSP"_qs, u"T"_qs}), true, true},
        {"paused reads fields", reply({u"paused"_qs, u"T"_qs, u"A"_qs, u"L"_qs, u"10"_qs, u"2"_qs}), true,
         false, 10.0, 2.0},
        {"decimal comma", reply({u"playing"_qs, u"T"_qs, u""_qs, u""_qs, u"200,5"_qs}), true, true, 200.5},
        {"not a number", reply({u"playing"_qs, u"T"_qs, u""_qs, u""_qs, u"missing value"_qs, u"3x"_qs}),
         true, true},
        {"line break is not trimmed from numbers", reply({u"playing"_qs, u"T"_qs, u""_qs, u""_qs, u"5\n"_qs}),
         true, true},
        {"not finite", reply({u"playing"_qs, u"T"_qs, u""_qs, u""_qs, u"nan"_qs, u"inf"_qs}), true, true},
        {"negative kept", reply({u"playing"_qs, u"T"_qs, u""_qs, u""_qs, u"-1"_qs, u"-2"_qs}), true, true,
         -1.0, -2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = AppleScriptNowPlaying::parse(c.reply, Source::music);
        // A mismatch here ends the whole test, so later rows do not run. The trace above names the
        // row that failed.
        ASSERT_EQ(info.has_value(), c.hasInfo);
        if (!info) {
            continue;
        }
        EXPECT_EQ(info->isPlaying, c.playing);
        EXPECT_EQ(info->duration, c.duration);
        EXPECT_EQ(info->elapsed, c.elapsed);
        EXPECT_EQ(info->bundleID, u"com.apple.Music");
    }
}

TEST(AppleScriptNowPlaying, ArtworkAddressMustBeSecureWithAHost) {
    struct Case {
        QString field;
        std::optional<QUrl> url;
    };
    const Case cases[] = {
        {u"https://i.example.com/a.jpg"_qs, QUrl(u"https://i.example.com/a.jpg"_qs)},
        {u" HTTPS://i.example.com/a.jpg\n"_qs, QUrl(u"https://i.example.com/a.jpg"_qs)},
        {u"http://i.example.com/a.jpg"_qs, std::nullopt},
        {u"https:///a.jpg"_qs, std::nullopt},
        {u"file:///tmp/a.jpg"_qs, std::nullopt},
        {u""_qs, std::nullopt},
        {u"not a url at all"_qs, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = AppleScriptNowPlaying::parse(
            reply({u"playing"_qs, u"T"_qs, u"A"_qs, u"L"_qs, u"1"_qs, u"0"_qs, c.field}),
            Source::spotify);
        // A refused address costs the artwork and nothing else: the track info must still be
        // there.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->artworkURL, c.url) << c.field.toStdString();
    }
    // Covers a reply that has no artwork field at all, as with the six-field status script for
    // Music.
    EXPECT_FALSE(AppleScriptNowPlaying::secureArtworkURL(std::nullopt));
}

}  // namespace
}  // namespace orbly
