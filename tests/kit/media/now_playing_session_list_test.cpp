/*
 * Follows playback sessions reported by several providers and checks which one is presented as
 * current. Reports go in through update() with a provider number and a time. The list stores them
 * per provider, merges entries with the same identifier when read, and orders the result by
 * playing state and times. A pin, or a recent act on a session, can override that order. The track
 * change detector and the boolean settings reader are tested at the end, both on their own.
 */
#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_session_list.h"
#include "kit/media/now_playing_settings.h"
#include "media_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::makeInfo;
using Source = NowPlayingInfo::Source;

// The numbers double as precedence: when two providers report the same session, the lower number
// supplies its details.
constexpr int kMediaRemote = 0;
constexpr int kHelper = 1;
constexpr int kAppleScript = 2;

// Builds a one-player report whose identifier is the given bundle ID. The tests can then use short
// IDs such as "a" and compare them directly with info.id().
NowPlayingInfo player(const QString& bundleID, bool playing, const QString& title = u"Song"_qs,
                      Source source = Source::mediaRemote) {
    return makeInfo({.source = source, .title = title, .isPlaying = playing, .bundleID = bundleID});
}

// Returns the identifiers in presentation order, which can differ from the storage order in
// list.entries.
QStringList ids(const NowPlayingSessionList& list) {
    QStringList out;
    for (const auto& info : list.sessions()) {
        out.append(info.id());
    }
    return out;
}

TEST(NowPlayingSessionList, StartedAtFollowsTransitionsToPlaying) {
    NowPlayingSessionList list;
    const QString music = u"com.apple.Music"_qs;
    struct Step {
        bool playing;
        double now;
        double startedAt;
    };
    // startedAt changes only on a step from not playing to playing. It is 0 while the player has
    // never played, becomes 10 at the first start, stays 10 through continued play and the pause,
    // and jumps to 40 on the second start. seenAt follows every report.
    const Step steps[] = {
        {false, 5, 0},    // first seen paused
        {true, 10, 10},   // starts playing
        {true, 20, 10},   // keeps playing
        {false, 30, 10},  // pauses: start kept
        {true, 40, 40},   // plays again
    };
    for (const auto& step : steps) {
        list.update(kMediaRemote, {player(music, step.playing)}, step.now);
        ASSERT_EQ(list.entries.size(), 1u);
        EXPECT_EQ(list.entries[0].startedAt, step.startedAt) << "at " << step.now;
        EXPECT_EQ(list.entries[0].seenAt, step.now);
    }
}

TEST(NowPlayingSessionList, SameSessionFromTwoProvidersMergesToTheHigherPrecedence) {
    NowPlayingSessionList list;
    const QString music = u"com.apple.Music"_qs;
    // The script provider reports first, as playing and with the later time, so neither arrival
    // order nor playing state can explain why the other title wins below.
    list.update(kAppleScript, {player(music, true, u"From script"_qs, Source::music)}, 50);
    list.update(kMediaRemote, {player(music, false, u"From service"_qs)}, 20);

    const auto ordered = list.ordered();
    ASSERT_EQ(ordered.size(), 1u);
    EXPECT_EQ(ordered[0].info.title, u"From service");
    EXPECT_EQ(ordered[0].provider, kMediaRemote);
    // The merged entry mixes its origins: title and provider come from the media remote report,
    // but both times are the later ones, 50 rather than 20.
    EXPECT_EQ(ordered[0].startedAt, 50);
    EXPECT_EQ(ordered[0].seenAt, 50);
    // A choice is judged on merged sessions, so two reports of one player do not offer any.
    EXPECT_FALSE(list.hasChoice());
    // Both reports stay stored; only the view merges them.
    EXPECT_EQ(list.entries.size(), 2u);
}

TEST(NowPlayingSessionList, Ordering) {
    struct Report {
        int provider;
        QString id;
        bool playing;
        double now;
    };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        QStringList expected;
    };
    const QString a = u"com.apple.Music"_qs;
    const QString b = u"com.spotify.client"_qs;
    // In the first row b leads although its time, 5, is earlier than 10, because playing outranks
    // any time. The next two rows swap the players to show that the start time decides, not the
    // identifier or the provider. For paused players the time of the last report takes over, and
    // with equal times the identifiers are compared.
    const std::vector<Case> cases = {
        {"playing before paused", {{0, a, false, 10}, {1, b, true, 5}}, {b, a}},
        {"later start first", {{0, a, true, 5}, {1, b, true, 9}}, {b, a}},
        {"later start first, other order", {{0, b, true, 5}, {1, a, true, 9}}, {a, b}},
        {"paused: later report first", {{0, b, false, 3}, {1, a, false, 7}}, {a, b}},
        {"all equal: identifier order", {{1, b, false, 4}, {0, a, false, 4}}, {a, b}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NowPlayingSessionList list;
        for (const auto& r : c.reports) {
            list.update(r.provider, {player(r.id, r.playing)}, r.now);
        }
        EXPECT_EQ(ids(list), c.expected);
        EXPECT_TRUE(list.hasChoice());
        // With no pin and no act, the current session is simply the head of the order.
        EXPECT_EQ(list.currentInfo()->id(), c.expected.first());
    }
}

TEST(NowPlayingSessionList, FirstReportOfAnIdentifierWins) {
    NowPlayingSessionList list;
    // One report names the same identifier twice. The second entry is dropped, not merged, so the
    // list holds one entry per provider and identifier.
    list.update(kHelper,
                {player(u"p"_qs, true, u"first"_qs), player(u"p"_qs, false, u"second"_qs)}, 1);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].info.title, u"first");
}

TEST(NowPlayingSessionList, UpdateReplacesOnlyThatProvidersShare) {
    NowPlayingSessionList list;
    list.update(kMediaRemote, {player(u"a"_qs, true), player(u"b"_qs, false)}, 1);
    list.update(kAppleScript, {player(u"c"_qs, false)}, 2);
    // The media remote's a and b are both taken out, then the new b is appended. That is why c,
    // stored second, now stands first.
    list.update(kMediaRemote, {player(u"b"_qs, false)}, 3);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].info.id(), u"c");  // kept, in its old place
    EXPECT_EQ(list.entries[1].info.id(), u"b");
    EXPECT_EQ(list.entries[1].seenAt, 3);
}

TEST(NowPlayingSessionList, Pins) {
    NowPlayingSessionList list;
    list.update(kMediaRemote, {player(u"a"_qs, true)}, 1);
    list.update(kAppleScript, {player(u"b"_qs, false)}, 2);

    // The pinned session is paused while a is playing, so the pin has to beat the usual order.
    list.pin(u"b"_qs);
    EXPECT_EQ(list.pinnedID, u"b");
    EXPECT_EQ(list.currentInfo()->id(), u"b");

    list.pin(u"unknown"_qs);  // ignored, earlier pin stays
    EXPECT_EQ(list.pinnedID, u"b");

    list.pin(std::nullopt);
    EXPECT_FALSE(list.pinnedID);
    EXPECT_EQ(list.currentInfo()->id(), u"a");

    // The pinned player's provider stops reporting it: the pin goes with it.
    list.pin(u"b"_qs);
    // An empty report removes the provider's entries just as a missing player would, and b has no
    // other provider to keep it.
    list.update(kAppleScript, {}, 3);
    EXPECT_FALSE(list.pinnedID);
    EXPECT_EQ(list.currentInfo()->id(), u"a");
}

TEST(NowPlayingSessionList, PinSurvivesWhileAnotherProviderStillReportsTheSession) {
    NowPlayingSessionList list;
    list.update(kMediaRemote, {player(u"a"_qs, true)}, 1);
    list.update(kHelper, {player(u"b"_qs, false)}, 1);
    list.update(kAppleScript, {player(u"b"_qs, false)}, 1);
    list.pin(u"b"_qs);
    // The pin refers to the identifier and not to the provider, and the helper still reports b.
    list.remove(kAppleScript);
    EXPECT_EQ(list.pinnedID, u"b");
}

// Two instances of one player: the one the user paused stays followed while the other
// plays on, also across a report that misses it for a moment, until a session starts
// playing after the act; a pin still wins.
TEST(NowPlayingSessionList, TheSessionActedOnStaysFollowedUntilAnotherStartsPlaying) {
    NowPlayingInfo a = player(u"mpv"_qs, true, u"Tone A"_qs);
    NowPlayingInfo b = player(u"mpv"_qs, true, u"Tone B"_qs);
    // Both players share a bundle ID, so the instance is what keeps them apart. It is added to the
    // identifier after a "#".
    b.instance = u".instance2"_qs;
    EXPECT_EQ(b.id(), u"mpv#.instance2");
    NowPlayingSessionList list;
    list.update(kAppleScript, {a, b}, 1);
    list.update(kAppleScript, {a, b}, 2);
    // Both started at 1, so the identifiers decide, and "mpv" sorts before the longer text that
    // begins with it.
    EXPECT_EQ(ids(list), (QStringList{u"mpv"_qs, u"mpv#.instance2"_qs}));

    list.act(b.id(), 3);
    NowPlayingInfo paused = b;
    paused.isPlaying = false;
    list.update(kAppleScript, {a, paused}, 3.5);
    // The act does not reorder the list: the paused B ranks behind the playing A, and only the
    // current session follows B.
    EXPECT_EQ(ids(list).front(), u"mpv");
    EXPECT_EQ(list.currentInfo()->title, u"Tone B");

    // B is missing from this report, so A stands in for now. The act is not forgotten, because B
    // is followed again as soon as another provider reports it.
    list.update(kAppleScript, {a}, 4);
    EXPECT_EQ(list.currentInfo()->title, u"Tone A");
    list.update(kHelper, {paused}, 4.5);
    EXPECT_EQ(list.currentInfo()->title, u"Tone B");

    // Resumed by the act itself: still the one.
    list.update(kHelper, {b}, 5);
    EXPECT_EQ(list.currentInfo()->title, u"Tone B");

    list.pin(u"mpv"_qs);
    EXPECT_EQ(list.currentInfo()->title, u"Tone A");
    list.pin(std::nullopt);
    EXPECT_EQ(list.currentInfo()->title, u"Tone B");

    // Another player starts after the act: the usual order takes over again.
    list.update(kMediaRemote, {player(u"vlc"_qs, true, u"Other"_qs)}, 6);
    // The start at 6 is later than the act at 3 and belongs to another session, which clears the
    // acted identifier. The new player then leads as the latest start.
    EXPECT_FALSE(list.actedID);
    EXPECT_EQ(list.currentInfo()->title, u"Other");
}

// The helper follows B, so the players' provider reads A instead (and the other way
// round): a playing session handed from one provider to the other keeps when it started,
// so the one that started last stays first; a session gone for longer is new again.
TEST(NowPlayingSessionList, APlayingSessionHandedToAnotherProviderKeepsWhenItStarted) {
    NowPlayingInfo a = player(u"mpv"_qs, true, u"Tone A"_qs);
    NowPlayingInfo b = player(u"mpv"_qs, true, u"Tone B"_qs);
    b.instance = u".instance2"_qs;
    NowPlayingSessionList list;
    list.update(kHelper, {a}, 1);
    list.update(kHelper, {b}, 2);
    // A was last reported at 1 and returns at 2.5 through another provider, within the hand-over
    // time. It keeps its start of 1 and stays behind B, which started at 2. Counted as a new
    // start, 2.5 would have put A first.
    list.update(kAppleScript, {a}, 2.5);
    EXPECT_EQ(ids(list), (QStringList{u"mpv#.instance2"_qs, u"mpv"_qs}));

    list.update(kAppleScript, {}, 3);
    // The gap is now one second longer than the hand-over time, so A gets a fresh start time and
    // moves ahead of B.
    list.update(kAppleScript, {a}, 3 + NowPlayingSessionList::handOverSeconds + 1);
    EXPECT_EQ(ids(list), (QStringList{u"mpv"_qs, u"mpv#.instance2"_qs}));
}

TEST(NowPlayingSessionList, RemovingTheOnlyProviderEmptiesTheList) {
    NowPlayingSessionList list;
    list.update(kHelper, {player(u"a"_qs, true)}, 1);
    list.pin(u"a"_qs);
    list.remove(kHelper);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_FALSE(list.pinnedID);
    EXPECT_FALSE(list.current());
    EXPECT_FALSE(list.currentInfo());
    // After the removal nothing may remain that tells this list from a new one.
    EXPECT_EQ(list, NowPlayingSessionList{});
}

TEST(TrackChangeDetector, FlashesOnlyNewTracksWhilePlaying) {
    struct Step {
        std::optional<NowPlayingInfo> info;
        bool flash;
    };
    const auto info = [](const QString& title, const QString& artist, bool playing) {
        return makeInfo({.title = title, .artist = artist, .isPlaying = playing});
    };
    // A flash needs a known earlier track, a playing state and a real difference. An empty artist
    // on either side does not count as a difference, so players that deliver the artist late cause
    // no extra flash. A missing info leaves the memory alone, which is why Two by Z does not flash
    // again when it returns. A paused track is remembered without flashing, so resuming it stays
    // quiet as well.
    const Step steps[] = {
        {std::nullopt, false},
        {info(u"One"_qs, u"X"_qs, true), false},    // first info primes
        {info(u"Two"_qs, u"X"_qs, true), true},     // new title while playing
        {info(u"Two"_qs, u""_qs, true), false},     // artist became empty
        {info(u"Two"_qs, u"Y"_qs, true), false},    // artist from empty
        {info(u"Two"_qs, u"Z"_qs, true), true},     // both artists known, differ
        {std::nullopt, false},                      // keeps memory
        {info(u"Two"_qs, u"Z"_qs, true), false},
        {info(u"Three"_qs, u"Z"_qs, false), false}, // paused: remembered only
        {info(u"Three"_qs, u"Z"_qs, true), false},
    };
    // One detector runs through all the steps, so each expectation depends on the rows before it.
    // Inserting or moving a row can change later results.
    TrackChangeDetector detector;
    int index = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(detector.observe(step.info), step.flash) << "step " << index;
        ++index;
    }
    EXPECT_EQ(detector.lastTitle, u"Three");
}

TEST(NowPlayingSettings, BoolValueUsesTheDefaultOnlyWithoutAValue) {
    MemorySettingsStore store;
    EXPECT_TRUE(boolValue(store, trackChangeFlashKey, trackChangeFlashDefault));
    EXPECT_FALSE(boolValue(store, nowPlayingLyricsShownKey, nowPlayingLyricsShownDefault));
    store.setValue(trackChangeFlashKey, false);
    // The stored false has to win over the true passed as the default.
    EXPECT_FALSE(boolValue(store, trackChangeFlashKey, true));
    // A default registered with the store is read through the same call as a stored value.
    store.registerDefaults({{nowPlayingAnyAppKey, false}});
    EXPECT_FALSE(boolValue(store, nowPlayingAnyAppKey, nowPlayingAnyAppDefault));
    store.setValue(earPeekControlsKey, u"yes"_qs);  // the store's own bool reading
    EXPECT_TRUE(boolValue(store, earPeekControlsKey, false));
    EXPECT_EQ(trackChangeFlashDuration, 2.5);
}

}  // namespace
}  // namespace orbly
