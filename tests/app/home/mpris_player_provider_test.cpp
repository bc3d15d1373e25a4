/*
 * Checks how players on the session bus become now-playing sessions and how commands and artwork
 * requests find their way back to them. A fake client stands for the bus: players appear, change
 * and vanish on it, the provider reads their properties, and the fixture keeps each list it
 * reports. Reads are answered at once unless a test holds them open to see what happens in
 * between. Artwork files are read by a background executor that runs when told to, so a test sees
 * the moment before delivery as well.
 */
#include "app/home/mpris_player_provider.h"
#include "kit/foundation/clock.h"
#include "platform/mpris/mpris_client.h"
#include "tests/app/home/now_playing_fixture.h"
#include "tests/support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::ManualBackground;

// The first player is recognised by this bus name even without a desktop entry; the second needs
// its entry, "x-player", to be known.
const QString kProviderSpotifyBus = QStringLiteral("org.mpris.MediaPlayer2.spotify");
const QString kPlayerBus = QStringLiteral("org.mpris.MediaPlayer2.xplayer");

// A player's properties as MPRIS gives them, with times in microseconds: the default position is
// 10 s and the length 240 s.
QVariantMap properties(const QString& title, const QString& status = QStringLiteral("Playing"),
                       qlonglong positionMicros = 10'000'000, QVariantMap extra = {}) {
    QVariantMap metadata{{QStringLiteral("mpris:trackid"), QStringLiteral("/org/example/track/7")},
                         {QStringLiteral("xesam:title"), title},
                         {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Björk")}},
                         {QStringLiteral("mpris:length"), qlonglong(240'000'000)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // insert() replaces an existing key, so extra can override a default such as the title. It
        // reaches the metadata only, not status, position or rate.
        metadata.insert(it.key(), it.value());
    }
    return {{QStringLiteral("PlaybackStatus"), status},
            {QStringLiteral("Metadata"), metadata},
            {QStringLiteral("Position"), positionMicros},
            {QStringLiteral("Rate"), 1.0}};
}

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any test calls start(), so the first report is kept too. Each report is the
        // full list, and reports.back() is the current one.
        provider.onChange = [this](const std::vector<NowPlayingInfo>& list) { reports.push_back(list); };
    }

    // Clock, client and executor come before the provider because its constructor takes them.
    ManualClock clock{100, 1.7e9};
    platform::FakeMprisClient client;
    ManualBackground background;
    // "x-player" is the desktop's default audio player here.
    MprisPlayerProvider provider{client,
                                 [](const QString& id) {
                                     // Maps desktop entries to the bundle IDs that sessions carry.
                                     // An entry it doesn't know comes back unchanged, so vlc stays
                                     // "vlc".
                                     if (id == QLatin1String("x-player")) return QStringLiteral("com.apple.Music");
                                     if (id == QLatin1String("spotify")) return QStringLiteral("com.spotify.client");
                                     return id;
                                 },
                                 clock, [this](const QUrl& url, auto done) {
                                     // Recorded and answered within the call, so artwork from the
                                     // web arrives without the background executor.
                                     fetched.push_back(url);
                                     done(QByteArray("https body"));
                                 },
                                 background.executor()};
    std::vector<std::vector<NowPlayingInfo>> reports;
    std::vector<QUrl> fetched;
};

TEST_F(ProviderTest, PlayersAreKnownByDesktopEntryOrSpotifysNameAndReportedInOrder) {
    // This player appears first but is reported second: the order of the list doesn't follow the
    // order of arrival.
    client.appear(kPlayerBus, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    client.appear(kProviderSpotifyBus, {std::nullopt, properties(QStringLiteral("Hyperballad"), QStringLiteral("Paused"))});
    client.appear(QStringLiteral("org.mpris.MediaPlayer2.vlc"), {QStringLiteral("vlc"), properties(QStringLiteral("Other"))});
    // The players are on the bus already, so start() has to pick them up without an appearance to
    // react to.
    provider.start();
    ASSERT_FALSE(reports.empty());
    const auto& last = reports.back();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].bundleID, QStringLiteral("com.spotify.client"));
    EXPECT_EQ(last[0].source, NowPlayingInfo::Source::spotify);
    EXPECT_FALSE(last[0].isPlaying);
    EXPECT_EQ(last[1].bundleID, QStringLiteral("com.apple.Music"));
    EXPECT_EQ(last[1].source, NowPlayingInfo::Source::music);
    EXPECT_EQ(last[1].title, QStringLiteral("Jóga"));
    // Microseconds become seconds: 240'000'000 gives 240 and 10'000'000 gives 10.
    EXPECT_DOUBLE_EQ(*last[1].duration, 240);
    EXPECT_DOUBLE_EQ(*last[1].elapsed, 10);
    EXPECT_EQ(client.reads, 2);  // vlc is not one of the players
}

// Two instances of one player (one bus name each, as mpv opens them): each is a session of
// its own, in bus-name order, and a command goes to the instance of the session it names,
// whichever plays; one that leaves takes its session along, the other stays.
TEST_F(ProviderTest, EachInstanceOfAPlayerIsASessionOfItsOwn) {
    const QString first = QStringLiteral("org.mpris.MediaPlayer2.xplayer.instance101");
    const QString second = QStringLiteral("org.mpris.MediaPlayer2.xplayer.instance202");
    // One line per session of the latest report: id, title and whether it plays. The id of an
    // instance is its bundle ID, then "#" and the end of its bus name.
    const auto listed = [&] {
        std::vector<std::string> out;
        // The conditional yields a copy of the list, which the loop keeps alive until it ends.
        for (const NowPlayingInfo& info : reports.empty() ? std::vector<NowPlayingInfo>{} : reports.back()) {
            out.push_back(info.id().toStdString() + " " + info.title.toStdString() + (info.isPlaying ? " playing" : " paused"));
        }
        return out;
    };
    // Sends a toggle to the session at this index and returns the bus name it reached, or "none"
    // if there is no such session, the provider refused or nothing was called. Old calls are
    // cleared first, so the last one belongs to this command.
    const auto toggled = [&](std::size_t at) -> std::string {
        client.calls.clear();
        if (reports.empty() || reports.back().size() <= at ||
            !provider.send(NowPlayingCommand::togglePlayPause(), reports.back()[at]) || client.calls.empty()) {
            return "none";
        }
        return client.calls.back().busName.toStdString();
    };
    provider.start();
    client.appear(first, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    client.appear(second, {QStringLiteral("x-player"), properties(QStringLiteral("Hyperballad"))});
    EXPECT_EQ(listed(), (std::vector<std::string>{"com.apple.Music#.instance101 Jóga playing",
                                                  "com.apple.Music#.instance202 Hyperballad playing"}));
    // Both instances play, so the target can't come from the playing state; it has to come from
    // the session.
    EXPECT_EQ(toggled(1), second.toStdString());

    // Paused, the second is still its own session, and still the one its commands reach.
    client.change(second, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}});
    EXPECT_EQ(listed(), (std::vector<std::string>{"com.apple.Music#.instance101 Jóga playing",
                                                  "com.apple.Music#.instance202 Hyperballad paused"}));
    EXPECT_EQ(toggled(1), second.toStdString());
    // The playing instance is reached by its own session too, so neither state attracts the
    // commands.
    EXPECT_EQ(toggled(0), first.toStdString());

    // A session whose instance has gone reaches nothing.
    const NowPlayingInfo gone = reports.back()[1];
    // The session was copied beforehand, since the list reported after this no longer holds it.
    client.vanish(second);
    EXPECT_EQ(listed(), (std::vector<std::string>{"com.apple.Music#.instance101 Jóga playing"}));
    client.calls.clear();
    EXPECT_FALSE(provider.send(NowPlayingCommand::togglePlayPause(), gone));
    EXPECT_TRUE(client.calls.empty());
    // Asked by the bundle ID without an instance, the provider names the one that is left.
    EXPECT_EQ(provider.busName(QStringLiteral("com.apple.Music")), first);

    client.vanish(first);
    // The last departure is reported as an empty list; without that report the old session would
    // stay on show.
    EXPECT_EQ(listed(), std::vector<std::string>{});
}

// With "Show media from any app" the provider reads every player but the proxy that
// mirrors the others; a session an earlier provider reports is left to it.
TEST_F(ProviderTest, AnyAppReadsEveryPlayerAndLeavesClaimedSessions) {
    client.appear(kPlayerBus, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    client.appear(QStringLiteral("org.mpris.MediaPlayer2.vlc"), {QStringLiteral("vlc"), properties(QStringLiteral("Other"))});
    client.appear(QStringLiteral("org.mpris.MediaPlayer2.mpv.instance7"), {std::nullopt, properties(QStringLiteral("Tone"))});
    client.appear(QStringLiteral("org.mpris.MediaPlayer2.playerctld"), {std::nullopt, properties(QStringLiteral("Jóga"))});
    QStringList claimed;
    // The filter captures the list by reference, so ids added to it later count from the next read
    // on.
    provider.setShouldQuery([&claimed](const QString& id) { return !claimed.contains(id); });
    provider.start();
    // With the setting off, the known player is the only one of the four that is reported.
    ASSERT_EQ(reports.back().size(), 1u);

    // The setting takes effect by itself: the new list is there without a refresh().
    provider.setAnyApp(true);
    std::vector<std::string> ids;
    for (const NowPlayingInfo& info : reports.back()) {
        ids.push_back(info.id().toStdString() + " " + NowPlayingInfo::toString(info.source).toStdString());
    }
    // The known player comes first, the others follow in bus-name order. mpv gives no desktop
    // entry, so its id comes from the bus name: "mpv.instance7" turns into "mpv#.instance7".
    EXPECT_EQ(ids, (std::vector<std::string>{"com.apple.Music music", "mpv#.instance7 mediaRemote", "vlc mediaRemote"}));

    claimed << QStringLiteral("vlc");
    // Claiming an id doesn't notify the provider, so it takes a refresh to drop the session.
    provider.refresh();
    ASSERT_EQ(reports.back().size(), 2u);
    EXPECT_EQ(reports.back()[1].id(), QStringLiteral("mpv#.instance7"));

    provider.setAnyApp(false);
    ASSERT_EQ(reports.back().size(), 1u);
    EXPECT_EQ(reports.back()[0].id(), QStringLiteral("com.apple.Music"));
}

TEST_F(ProviderTest, ChangesDuringAReadCostOneMoreRead) {
    provider.start();
    // From here on reads stay open until answerNextRead(), which returns false once none is
    // waiting.
    client.answerAtOnce = false;
    client.appear(kPlayerBus, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    EXPECT_EQ(client.reads, 1);
    client.change(kPlayerBus, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}});
    client.change(kPlayerBus, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")}});
    // Neither change opens a read of its own while the first is under way.
    EXPECT_EQ(client.reads, 1);
    EXPECT_TRUE(client.answerNextRead());
    // Answering the first read opens one more, which covers both changes: two reads for three
    // events.
    EXPECT_EQ(client.reads, 2);
    EXPECT_TRUE(client.answerNextRead());
    // The second read had no change during it, so nothing follows.
    EXPECT_FALSE(client.answerNextRead());
    EXPECT_EQ(client.reads, 2);
}

TEST_F(ProviderTest, AStoppedPlayerOrOneThatLeavesTheBusLosesItsSession) {
    client.appear(kPlayerBus, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    provider.start();
    ASSERT_EQ(reports.back().size(), 1u);
    // Unlike Paused, which keeps a session listed, Stopped removes it.
    client.change(kPlayerBus, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")}});
    EXPECT_TRUE(reports.back().empty());

    // The player never left the bus, so a change of status is enough to bring its session back.
    client.change(kPlayerBus, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")}});
    ASSERT_EQ(reports.back().size(), 1u);
    client.vanish(kPlayerBus);
    EXPECT_TRUE(reports.back().empty());
    provider.refresh();  // nothing left to read
    EXPECT_EQ(client.pendingReads.size(), 0u);
}

TEST_F(ProviderTest, AFailedReadKeepsTheLastSession) {
    client.appear(kPlayerBus, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    provider.start();
    const std::size_t count = reports.size();
    // A player without properties makes the fake's read fail while its name stays on the bus.
    client.players[kPlayerBus].properties.reset();
    provider.refresh();
    // Not even an unchanged or empty list is reported, so a read that fails once doesn't clear
    // what is shown.
    EXPECT_EQ(reports.size(), count);
}

TEST_F(ProviderTest, CommandsBecomePlayerCalls) {
    client.appear(kPlayerBus, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    provider.start();
    const NowPlayingInfo info = reports.back().at(0);
    struct Case {
        NowPlayingCommand command;
        const char* method;
        QVariantList arguments;
    };
    // Seconds become microseconds: 60 gives 60'000'000. A position below zero is held at the
    // start, so −3 gives 0, while a seek is relative and keeps its sign, −4.25 giving −4'250'000.
    // SetPosition also names the track, taken from the metadata that was read.
    const std::vector<Case> cases{
        {NowPlayingCommand::togglePlayPause(), "PlayPause", {}},
        {NowPlayingCommand::nextTrack(), "Next", {}},
        {NowPlayingCommand::previousTrack(), "Previous", {}},
        {NowPlayingCommand::setPosition(60), "SetPosition", {QStringLiteral("/org/example/track/7"), qlonglong(60'000'000)}},
        {NowPlayingCommand::setPosition(-3), "SetPosition", {QStringLiteral("/org/example/track/7"), qlonglong(0)}},
        {NowPlayingCommand::seek(-4.25), "Seek", {qlonglong(-4'250'000)}},
    };
    for (const Case& c : cases) {
        // Cleared per case, so the size check proves that one command makes exactly one call.
        client.calls.clear();
        EXPECT_TRUE(provider.send(c.command, info)) << c.method;
        ASSERT_EQ(client.calls.size(), 1u) << c.method;
        EXPECT_EQ(client.calls[0], (platform::FakeMprisClient::Call{kPlayerBus, QString::fromLatin1(c.method), c.arguments}))
            << c.method;
    }
    NowPlayingInfo stranger = info;
    // Same session data under a bundle ID that no player here has: there is no bus name to send
    // to.
    stranger.bundleID = QStringLiteral("org.example.Other");
    EXPECT_FALSE(provider.send(NowPlayingCommand::togglePlayPause(), stranger));

    // Gone from the bus before its leaving was heard: nothing is called, nothing reported sent.
    client.calls.clear();
    // Erased from the fake directly, without vanish(), so the provider still believes the player
    // is there and learns otherwise from the call.
    client.players.erase(kPlayerBus);
    EXPECT_FALSE(provider.send(NowPlayingCommand::togglePlayPause(), info));
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(ProviderTest, ArtworkComesFromBytesAnHttpsAddressOrTheMusicPlayersFile) {
    orbly::testing::TempDir dir;
    const QString png = QString::fromStdString((dir.path() / "cover.png").string());
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PNGBYTES");
    // Closed before the provider reads it, so the bytes are flushed to the disk.
    file.close();
    client.appear(kPlayerBus, {QStringLiteral("x-player"),
                               properties(QStringLiteral("Jóga"), QStringLiteral("Playing"), 0,
                                          {{QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(png).toString()}})});
    client.appear(kProviderSpotifyBus, {QStringLiteral("spotify"),
                                properties(QStringLiteral("Hyperballad"), QStringLiteral("Playing"), 0,
                                           {{QStringLiteral("mpris:artUrl"), QStringLiteral("https://i.example.com/a.jpg")}})});
    provider.start();
    // Spotify is first in the list here too, and the indexes below rely on it.
    ASSERT_EQ(reports.back().size(), 2u);
    std::vector<std::optional<QByteArray>> delivered;
    const auto collect = [&delivered](std::optional<QByteArray> data) { delivered.push_back(std::move(data)); };

    provider.loadArtwork(reports.back()[0], collect);  // Spotify: the https address
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0], QUrl(QStringLiteral("https://i.example.com/a.jpg")));
    provider.loadArtwork(reports.back()[1], collect);  // the music player: its file, in the background
    // Still only the picture from the web: the file is not read on the caller's turn but waits in
    // the executor.
    EXPECT_EQ(delivered.size(), 1u);
    background.runAll();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1], QByteArray("PNGBYTES"));

    NowPlayingInfo withBytes = reports.back()[1];
    // Bytes in the session win over the file its metadata names, and they arrive without another
    // run of the executor.
    withBytes.artworkData = QByteArray("inline");
    provider.loadArtwork(withBytes, collect);
    EXPECT_EQ(delivered.back(), QByteArray("inline"));
}

TEST_F(ProviderTest, StopForgetsAndALateReadIsNotApplied) {
    client.answerAtOnce = false;
    client.appear(kPlayerBus, {QStringLiteral("x-player"), properties(QStringLiteral("Jóga"))});
    provider.start();
    // The read has to be open before stop(), or there would be no late answer to test.
    ASSERT_EQ(client.pendingReads.size(), 1u);
    provider.stop();
    client.answerNextRead();
    // The answer came after stop(), so it makes no report, not even an empty one.
    EXPECT_TRUE(reports.empty());
    // Stopping also forgets which bus name belongs to the player, and the late answer doesn't
    // bring it back.
    EXPECT_FALSE(provider.busName(QStringLiteral("com.apple.Music")));
}

}  // namespace
}  // namespace orbly
