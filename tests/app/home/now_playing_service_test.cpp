/*
 * Tests how the now playing service merges the sessions of several providers, chooses the one to
 * follow, sends commands to its provider and keeps position, artwork and track flash up to date.
 * Each test calls make, then start, and then feeds in reports or bus events; the service answers
 * within the same call, except for decoding, which waits for runAll. Time comes from a manual
 * clock, and the service's timers are only inspected, with their handlers called by hand, so no
 * test has to wait. The order of the providers is their rank: index 0 wins over index 1.
 */
#include "app/home/app_now_playing_service.h"
#include "app/home/lyrics_service.h"
#include "app/home/mpris_player_provider.h"
#include "app/home/now_playing_activity_monitor.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_settings.h"
#include "platform/mpris/mpris_client.h"
#include "platform/observers/system_events.h"
#include "tests/app/home/now_playing_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using testing::FakeProvider;
using testing::ManualBackground;
using testing::track;

const QString kSpotify = QStringLiteral("com.spotify.client");
const QString kSpotifyBus = QStringLiteral("org.mpris.MediaPlayer2.spotify");

// MPRIS gives times in microseconds, so the length is 240 seconds and the position 10 seconds.
QVariantMap spotifyProperties(const QString& title, const QString& status = QStringLiteral("Playing")) {
    QVariantMap metadata{{QStringLiteral("mpris:trackid"), QStringLiteral("/com/spotify/track/1")},
                         {QStringLiteral("xesam:title"), title},
                         {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Sigur Rós")}},
                         {QStringLiteral("mpris:length"), qlonglong(240'000'000)}};
    return {{QStringLiteral("PlaybackStatus"), status},
            {QStringLiteral("Metadata"), metadata},
            {QStringLiteral("Position"), qlonglong(10'000'000)},
            {QStringLiteral("Rate"), 1.0}};
}

// A single colour makes the tint predictable, and the edge length lets a test get PNG data of a
// different byte count.
QByteArray pngBytes(QColor color, int size = 64) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class NowPlayingServiceTest : public ::testing::Test {
protected:
    // Provider 0 stands for a reader of the system's media services (private API), provider
    // 1 is the MPRIS players' provider over a fake bus, unless `withMpris` is false.
    void make(bool withMpris = true) {
        std::vector<std::unique_ptr<NowPlayingProvider>> providers;
        auto first = std::make_unique<FakeProvider>(QStringLiteral("System"), true);
        // The plain pointer is taken before ownership moves to the service. It is valid only until
        // the next make, which replaces the service and its providers.
        system = first.get();
        providers.push_back(std::move(first));
        if (withMpris) {
            // The bus name's "spotify" is mapped to the same bundle identifier that track uses by
            // default. That match is what lets the service see one player behind both providers.
            // The artwork loader answers at once with nothing.
            auto players = std::make_unique<MprisPlayerProvider>(
                client, [](const QString& id) { return id == QLatin1String("spotify") ? QStringLiteral("com.spotify.client") : id; },
                clock, [](const QUrl&, auto done) { done(std::nullopt); }, background.executor());
            mpris = players.get();
            providers.push_back(std::move(players));
        } else {
            auto direct = std::make_unique<FakeProvider>(QStringLiteral("Players"), false, true);
            players = direct.get();
            providers.push_back(std::move(direct));
        }
        auto monitor = std::make_unique<NowPlayingActivityMonitor>(events, settings);
        // The file lookup finds nothing, so lyrics play no part in these tests.
        auto lyrics = std::make_unique<LyricsService>(client, [](const QString&) { return std::nullopt; },
                                                      background.executor());
        service = std::make_unique<AppNowPlayingService>(std::move(providers), std::move(monitor), std::move(lyrics),
                                                         clock, background.executor());
    }

    // The clock starts at an uptime of 1000 seconds, the base of the expected times below. The
    // service is declared last and so destroyed first, while the clock, settings, client and queue
    // it uses still exist.
    ManualClock clock{1000, 1.7e9};
    MemorySettingsStore settings;
    platform::FakeSystemEvents events;
    platform::FakeMprisClient client;
    ManualBackground background;
    FakeProvider* system = nullptr;
    FakeProvider* players = nullptr;
    MprisPlayerProvider* mpris = nullptr;
    std::unique_ptr<AppNowPlayingService> service;
};

TEST_F(NowPlayingServiceTest, APlayerReportedByTwoProvidersStaysWithTheHigherOneAndIsNotReadTwice) {
    make();
    service->start();
    ASSERT_TRUE(system->running);
    ASSERT_TRUE(mpris->isRunning());
    // The system's provider claims the player before it appears on the bus; this order is what
    // spares the lower provider any read.
    system->report({track(QStringLiteral("Hoppípolla"))});
    // Spotify comes onto the bus and signals: the MPRIS provider reads nothing.
    client.appear(kSpotifyBus, {QStringLiteral("spotify"), spotifyProperties(QStringLiteral("Hoppípolla"))});
    client.change(kSpotifyBus, {{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}});
    EXPECT_EQ(client.reads, 0);
    ASSERT_TRUE(service->info());
    // The session belongs to provider 0 and there is only one, so the two sources were merged and
    // not listed side by side.
    EXPECT_EQ(service->sessionList().current()->provider, 0);
    EXPECT_EQ(service->sessions().size(), 1u);
    service->send(NowPlayingCommand::nextTrack());
    EXPECT_EQ(system->sent.size(), 1u);
    // The command took the same path as the session: the higher provider got it, and nothing was
    // called on the bus.
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(NowPlayingServiceTest, APlayerDroppedByTheHigherProviderIsTakenOverAtOnce) {
    make();
    service->start();
    system->report({track(QStringLiteral("Glósóli"))});
    client.appear(kSpotifyBus, {QStringLiteral("spotify"), spotifyProperties(QStringLiteral("Glósóli"))});
    // The player is on the bus but unread, as the higher provider still reports it. The change in
    // this count from 0 to 1 is the takeover.
    EXPECT_EQ(client.reads, 0);
    system->report({});
    // The read happens inside the report call, with no event loop or timer in between, so the card
    // does not fall empty between the two providers.
    EXPECT_EQ(client.reads, 1);
    ASSERT_TRUE(service->info());
    EXPECT_EQ(service->info()->source, NowPlayingInfo::Source::spotify);
    EXPECT_EQ(service->info()->title, QStringLiteral("Glósóli"));
    EXPECT_EQ(service->sessionList().current()->provider, 1);
    service->send(NowPlayingCommand::togglePlayPause());
    ASSERT_EQ(client.calls.size(), 1u);
    // Commands now go out over the bus, where the toggle becomes the MPRIS method PlayPause.
    EXPECT_EQ(client.calls[0].method, QStringLiteral("PlayPause"));
}

TEST_F(NowPlayingServiceTest, AVanishedPlayerRefreshesOnlyTheLowerProviders) {
    make(false);
    service->start();
    system->report({track(QStringLiteral("Svefn-g-englar"))});
    // Counted from here, so that refreshes made while starting up do not matter. A changed session
    // of the same player leaves the count alone; only its disappearance adds one.
    const int before = players->refreshes;
    system->report({track(QStringLiteral("Svefn-g-englar"), false)});  // still there: no refresh
    EXPECT_EQ(players->refreshes, before);
    system->report({});
    EXPECT_EQ(players->refreshes, before + 1);
}

TEST_F(NowPlayingServiceTest, AnyAppOffStopsPrivateProvidersAndDropsTheirSessions) {
    make(false);
    service->start();
    // The two sessions have different bundle identifiers, so both are listed, and each can be
    // traced to its provider when one of them stops.
    system->report({track(QStringLiteral("Starálfur"), true, 0, 200, QStringLiteral("org.example.Player"),
                          NowPlayingInfo::Source::mediaRemote)});
    players->report({track(QStringLiteral("Hoppípolla"), false)});
    ASSERT_EQ(service->sessions().size(), 2u);
    const int refreshes = players->refreshes;

    // Writing the setting is enough: the monitor notices it and the service stops the private
    // provider within this call.
    settings.setValue(nowPlayingAnyAppKey, false);
    EXPECT_FALSE(system->running);
    EXPECT_TRUE(players->running);
    ASSERT_EQ(service->sessions().size(), 1u);
    EXPECT_EQ(service->info()->title, QStringLiteral("Hoppípolla"));
    EXPECT_EQ(players->refreshes, refreshes + 1);  // the remaining provider is read again

    system->report({track(QStringLiteral("Late"))});  // a stopped provider's late report
    // The fake still passes the report on, so it is the service that has to ignore a provider it
    // has stopped.
    EXPECT_EQ(service->sessions().size(), 1u);

    settings.setValue(nowPlayingAnyAppKey, true);
    EXPECT_TRUE(system->running);
    // One start came from service->start and the second from switching the setting back on.
    EXPECT_EQ(system->starts, 2);
}

// Ten seconds after a playing report of 30 the playhead is expected at 40. A report less than one
// second away, such as 40.9 or 39.1, keeps the old sample, so small differences do not make the
// bar jump. At 41.0 the difference reaches one second and the new value is taken.
TEST_F(NowPlayingServiceTest, AReportNearThePlayheadKeepsThePosition) {
    struct Case {
        const char* what;
        double reportedElapsed;  // 10 s after a report of 30 s while playing
        bool kept;
    };
    const std::vector<Case> cases{
        {"on the playhead", 40.0, true},
        {"0.9 s off", 40.9, true},
        {"0.9 s behind", 39.1, true},
        {"1 s off", 41.0, false},
        {"far behind", 12.0, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new service, so no session carries over. The clock is not reset, which
        // is why the sample time is compared with the current uptime and not with a fixed number.
        make(false);
        service->start();
        system->report({track(QStringLiteral("Track"), true, 30.0)});
        const auto first = service->position();
        ASSERT_TRUE(first) << c.what;
        clock.advance(10);
        // The spy is created after the first report, so it counts only what the second one causes.
        QSignalSpy changed(service.get(), &AppNowPlayingService::positionChanged);
        system->report({track(QStringLiteral("Track"), true, c.reportedElapsed)});
        EXPECT_EQ(changed.count(), c.kept ? 0 : 1) << c.what;
        // The whole sample is compared, including the time it was taken: a kept position goes on
        // being calculated from the first report.
        EXPECT_EQ(*service->position() == *first, c.kept) << c.what;
        if (!c.kept) {
            EXPECT_DOUBLE_EQ(service->position()->elapsed, c.reportedElapsed) << c.what;
            EXPECT_DOUBLE_EQ(service->position()->sampledAt, clock.uptime()) << c.what;
        }
    }
}

TEST_F(NowPlayingServiceTest, SeeksLandWithinTheTrack) {
    struct Case {
        double at;
        double by;
        double expected;
    };
    // 4 - 10 = -6 is raised to 0. 190 + 30 = 220 is past the end and is held at 199.5, half a
    // second before the end of the 200 second track. 100 + 15 = 115 needs no limit. The tracks are
    // paused, so time adds nothing.
    for (const Case& c : std::vector<Case>{{4, -10, 0}, {190, 30, 199.5}, {100, 15, 115}}) {
        make(false);
        service->start();
        system->report({track(QStringLiteral("Track"), false, c.at, 200)});
        service->send(NowPlayingCommand::seek(c.by));
        ASSERT_EQ(system->sent.size(), 1u);
        // Only the shown position is limited. The provider gets the step as it was asked for,
        // together with the session as it was before the seek.
        EXPECT_EQ(system->sent[0].first, NowPlayingCommand::seek(c.by));
        EXPECT_DOUBLE_EQ(*system->sent[0].second.elapsed, c.at);
        EXPECT_DOUBLE_EQ(service->position()->elapsed, c.expected) << c.at << " " << c.by;
        EXPECT_DOUBLE_EQ(*service->position()->duration, 200);
    }
}

TEST_F(NowPlayingServiceTest, PlayPauseFlipsAtOnceAndReadsThePlayerAgainShortlyAfter) {
    make(false);
    service->start();
    system->report({track(QStringLiteral("Track"), false, 42.3, 200)});
    clock.advance(5);  // paused: the playhead stays
    // Taken before the command, to show that sending does not read the player at once; the read is
    // left to the timer.
    const int refreshes = system->refreshes;
    service->send(NowPlayingCommand::togglePlayPause());
    ASSERT_TRUE(service->info()->isPlaying);
    EXPECT_TRUE(service->position()->isPlaying);
    // The five seconds while paused are not added. The sample keeps 42.3 but is stamped with the
    // current time, so playback counts on from now and not from the earlier report.
    EXPECT_DOUBLE_EQ(service->position()->elapsed, 42.3);
    EXPECT_DOUBLE_EQ(service->position()->sampledAt, clock.uptime());
    EXPECT_FALSE(system->sent[0].second.isPlaying);  // the player got the session as it was
    ASSERT_TRUE(service->commandRefreshTimer().isActive());
    EXPECT_EQ(service->commandRefreshTimer().interval(), 400);
    EXPECT_EQ(system->refreshes, refreshes);
    // Stands in for the timer running out after its 400 ms. The delay gives the player time to act
    // before it is read.
    service->commandRefreshDue();
    EXPECT_EQ(system->refreshes, refreshes + 1);

    service->send(NowPlayingCommand::setPosition(-3));
    // Absolute positions are limited at the start of the track just as steps are.
    EXPECT_DOUBLE_EQ(service->position()->elapsed, 0);
}

// A command the provider could not hand to any player shows no change: the session and
// the position stay as the player last reported them.
TEST_F(NowPlayingServiceTest, ACommandThatReachesNoPlayerChangesNothingShown) {
    for (const NowPlayingCommand& command :
         {NowPlayingCommand::togglePlayPause(), NowPlayingCommand::seek(10), NowPlayingCommand::setPosition(90)}) {
        make(false);
        service->start();
        system->report({track(QStringLiteral("Track"), false, 42.3, 200)});
        // Set after the report, so the session is known and only the handing on of the command
        // fails.
        system->accepts = false;
        // Both values are taken just before the command, so the comparison covers the whole
        // session and position and not single fields.
        const auto info = service->info();
        const auto position = service->position();
        service->send(command);
        ASSERT_EQ(system->sent.size(), 1u);
        EXPECT_EQ(service->info(), info);
        EXPECT_EQ(service->position(), position);
        // With nothing handed on there is no effect to read back, so no refresh is scheduled
        // either.
        EXPECT_FALSE(service->commandRefreshTimer().isActive());
    }
}

TEST_F(NowPlayingServiceTest, CommandsWithoutAFollowedSessionAreDropped) {
    make(false);
    service->start();
    // No provider has reported, so there is no session whose provider could receive the command.
    // It is not kept for a later session.
    service->send(NowPlayingCommand::togglePlayPause());
    EXPECT_TRUE(system->sent.empty());
    EXPECT_FALSE(service->commandRefreshTimer().isActive());
}

TEST_F(NowPlayingServiceTest, ArtworkIsDecodedOncePerByteCountAndOldResultsAreDropped) {
    make(false);
    service->start();
    NowPlayingInfo first = track(QStringLiteral("Track"));
    system->report({first});
    ASSERT_EQ(system->artworkRequests.size(), 1u);  // no bytes: the provider is asked
    const QByteArray red = pngBytes(Qt::red);
    system->artworkRequests[0](red);
    // Delivered bytes are only queued for decoding; the artwork appears after runAll.
    EXPECT_EQ(background.jobs.size(), 1u);
    background.runAll();
    ASSERT_TRUE(service->artwork());
    EXPECT_EQ(service->artwork()->width(), 64);
    // The 64 pixels count as 32 logical units at a ratio of 2, so the artwork stays sharp on dense
    // screens.
    EXPECT_DOUBLE_EQ(service->artwork()->devicePixelRatio(), 2.0);
    ASSERT_TRUE(service->tint());
    EXPECT_GT(service->tint()->red, service->tint()->blue);

    // The same track with bytes of the same size: nothing is decoded again.
    first.artworkData = red;
    // These bytes now come within the report and not through a request, but their count equals
    // that of the artwork already decoded, so no job is queued.
    system->report({first});
    EXPECT_TRUE(background.jobs.empty());
    // New bytes of another size: decoded again.
    first.artworkData = pngBytes(Qt::blue, 300);
    system->report({first});
    EXPECT_EQ(background.jobs.size(), 1u);
    background.runAll();
    EXPECT_EQ(service->artwork()->width(), 256);  // held to 256 px
    // The tint follows the new picture: blue now outweighs red, so it was worked out again and not
    // kept from the first.
    EXPECT_GT(service->tint()->blue, service->tint()->red);

    // A new track whose decoding finishes after the track moved on again: dropped.
    NowPlayingInfo second = track(QStringLiteral("Second"));
    second.artworkData = red;
    system->report({second});
    // The job for the second track is left waiting on purpose, so that the third arrives before
    // its result. Run afterwards, it must not put the second track's picture on the third.
    ASSERT_EQ(background.jobs.size(), 1u);
    system->report({track(QStringLiteral("Third"))});
    background.runAll();
    EXPECT_FALSE(service->artwork());
    // Counts Track, Second and Third. The reports that only brought new artwork for the first
    // track are not changes of track.
    EXPECT_EQ(service->trackChangeCount(), 3);
    // Nothing delivered for the third: no tint.
    system->artworkRequests.back()(std::nullopt);
    // The last request belongs to the third track, since the second brought its own bytes. Its
    // empty answer settles that there is no picture to take a tint from.
    EXPECT_FALSE(service->tint());
}

TEST_F(NowPlayingServiceTest, BytesThatDoNotDecodeGiveNoArtworkAndNoTint) {
    make(false);
    service->start();
    NowPlayingInfo info = track(QStringLiteral("Track"));
    // The bytes are present, so the failure comes from decoding and not from a missing picture;
    // the result has to be the same as with no artwork.
    info.artworkData = QByteArray("not an image");
    system->report({info});
    background.runAll();
    EXPECT_FALSE(service->artwork());
    EXPECT_FALSE(service->tint());
}

TEST_F(NowPlayingServiceTest, ATrackChangeFlashesForTwoAndAHalfSecondsAndRestarts) {
    make(false);
    service->start();
    system->report({track(QStringLiteral("One"))});
    EXPECT_FALSE(service->trackFlash());  // the first track only primes
    system->report({track(QStringLiteral("Two"))});
    ASSERT_TRUE(service->trackFlash());
    EXPECT_EQ(service->trackFlash()->title, QStringLiteral("Two"));
    ASSERT_TRUE(service->flashTimer().isActive());
    EXPECT_EQ(service->flashTimer().interval(), 2500);
    // The clock stands at 1000, so the flash ends at 1000 + 2.5. The timer's interval says the
    // same in milliseconds.
    EXPECT_EQ(service->flashClearsAt(), 1002.5);

    // An update of the flashed track follows without restarting.
    clock.advance(1);
    system->report({track(QStringLiteral("Two"), true, 3.0)});
    EXPECT_EQ(service->trackFlash()->elapsed, 3.0);
    // At uptime 1001 the end is still 1002.5: new data for the same track updates the flash but
    // does not prolong it.
    EXPECT_EQ(service->flashClearsAt(), 1002.5);

    system->report({track(QStringLiteral("Three"))});
    EXPECT_EQ(service->trackFlash()->title, QStringLiteral("Three"));
    // The change comes at uptime 1001, which gives 1001 + 2.5 = 1003.5.
    EXPECT_EQ(service->flashClearsAt(), 1003.5);  // started again
    EXPECT_TRUE(service->flashTimer().isActive());
    // Called in place of the timer, which runs on real time and is not moved by the manual clock.
    service->clearFlash();
    EXPECT_FALSE(service->trackFlash());
    EXPECT_FALSE(service->flashClearsAt());
}

TEST_F(NowPlayingServiceTest, AnUnchangedReportSignalsNothing) {
    make(false);
    service->start();
    system->report({track(QStringLiteral("One"), true, 5.0)});
    // The spies are set up after the first report, whose signals are expected. The clock does not
    // move, so the repeated report is equal in every field, and a single signal from any spy would
    // make the sum differ from 0.
    QSignalSpy info(service.get(), &NowPlayingService::infoChanged);
    QSignalSpy position(service.get(), &AppNowPlayingService::positionChanged);
    QSignalSpy sessions(service.get(), &AppNowPlayingService::sessionsChanged);
    QSignalSpy count(service.get(), &AppNowPlayingService::trackChangeCountChanged);
    QSignalSpy pinned(service.get(), &AppNowPlayingService::isPinnedChanged);
    system->report({track(QStringLiteral("One"), true, 5.0)});
    EXPECT_EQ(info.count() + position.count() + sessions.count() + count.count() + pinned.count(), 0);
}

TEST_F(NowPlayingServiceTest, TheResyncRunsOnlyWhileTheOpenPanelFollowsADirectPlayerThatPlays) {
    make(false);
    service->start();
    players->report({track(QStringLiteral("One"), true)});
    EXPECT_FALSE(service->resyncTimer().isActive());  // panel closed
    // The direct player is already followed and playing, so opening the panel supplies the last
    // condition for the resync.
    service->setActive(true);
    ASSERT_TRUE(service->resyncTimer().isActive());
    EXPECT_EQ(service->resyncTimer().interval(), 5000);
    const int refreshes = players->refreshes;
    service->resyncTick();
    EXPECT_EQ(players->refreshes, refreshes + 1);

    players->report({track(QStringLiteral("One"), false)});  // paused
    EXPECT_FALSE(service->resyncTimer().isActive());
    players->report({track(QStringLiteral("One"), true)});
    EXPECT_TRUE(service->resyncTimer().isActive());
    // Both providers now have a playing session. Pinning moves the service to the system's one,
    // which does not read players directly, so the timer stops although the panel is open and the
    // track plays.
    system->report({track(QStringLiteral("Other"), true, 0, 200, QStringLiteral("org.example.Player"))});
    service->pin(QStringLiteral("org.example.Player"));  // a session of the system's provider
    EXPECT_EQ(service->info()->title, QStringLiteral("Other"));
    EXPECT_FALSE(service->resyncTimer().isActive());
    service->pin(std::nullopt);
    // Without the pin the direct player is followed again and the timer comes back without a new
    // report.
    EXPECT_TRUE(service->resyncTimer().isActive());
    // Stopping clears the followed session as well as the timer and the providers, so nothing old
    // remains on show.
    service->stop();
    EXPECT_FALSE(service->resyncTimer().isActive());
    EXPECT_FALSE(service->info());
    EXPECT_FALSE(players->running);
}

TEST_F(NowPlayingServiceTest, OpeningThePanelReadsEveryRunningProviderAndTheMonitorGatesThem) {
    make(false);
    service->start();
    service->setActive(true);
    // The exact 1 also shows that starting the service does not call refresh; the first read comes
    // from opening the panel.
    EXPECT_EQ(system->refreshes, 1);
    EXPECT_EQ(players->refreshes, 1);
    service->setActive(true);  // already open: no new read
    EXPECT_EQ(system->refreshes, 1);

    // Locking the screen stops both providers, private or not, unlike the setting for any app,
    // which affects only the private one. Unlocking starts them again.
    events.screenLocked();
    EXPECT_FALSE(system->running);
    EXPECT_FALSE(players->running);
    events.screenUnlocked();
    EXPECT_TRUE(system->running);
    EXPECT_TRUE(players->running);
}

// Two instances of one player (mpv started twice, "Show media from any app" on): each is
// a session; pausing the followed one from the notch keeps it followed although the other
// plays, so the next press resumes it rather than pausing the other.
TEST_F(NowPlayingServiceTest, APausedInstanceStaysFollowedAndTheNextPressResumesIt) {
    make();
    service->start();
    const QString a = QStringLiteral("org.mpris.MediaPlayer2.mpv");
    const QString b = QStringLiteral("org.mpris.MediaPlayer2.mpv.instance4711");
    // The name mapping leaves "mpv" as it is, so both instances have the same identity and only
    // their bus names tell them apart. They must still give two sessions.
    client.appear(a, {QStringLiteral("mpv"), spotifyProperties(QStringLiteral("Tone A"))});
    clock.advance(1);
    client.appear(b, {QStringLiteral("mpv"), spotifyProperties(QStringLiteral("Tone B"))});
    ASSERT_EQ(service->sessions().size(), 2u);
    ASSERT_TRUE(service->info());
    // Both play, and the one that started a second later is followed.
    EXPECT_EQ(service->info()->title, QStringLiteral("Tone B"));

    // The first pass pauses B and the second resumes it. While B is paused, A is the only one
    // playing, and that is when the service could wrongly switch over.
    for (const QString& status : {QStringLiteral("Paused"), QStringLiteral("Playing")}) {
        // Cleared on each pass, so exactly one call per press is counted.
        client.calls.clear();
        service->send(NowPlayingCommand::togglePlayPause());
        ASSERT_EQ(client.calls.size(), 1u) << status.toStdString();
        EXPECT_EQ(client.calls[0].busName, b);
        clock.advance(1);
        // The fake client only records PlayPause, so the test sends the status change that a real
        // player would signal afterwards.
        client.change(b, {{QStringLiteral("PlaybackStatus"), status}});
        ASSERT_TRUE(service->info());
        EXPECT_EQ(service->info()->title, QStringLiteral("Tone B")) << status.toStdString();
        EXPECT_EQ(service->info()->isPlaying, status == QLatin1String("Playing"));
        EXPECT_EQ(service->sessions().size(), 2u);
    }
}

TEST_F(NowPlayingServiceTest, APinnedSessionIsFollowed) {
    make(false);
    service->start();
    // Both sessions come from one provider, so it is the state and then the pin that decide
    // between them, not the providers' rank.
    system->report({track(QStringLiteral("Playing"), true, 0, 200, QStringLiteral("org.example.A")),
                    track(QStringLiteral("Paused"), false, 0, 200, QStringLiteral("org.example.B"))});
    EXPECT_EQ(service->info()->title, QStringLiteral("Playing"));
    // A pin names the player by its bundle identifier and outweighs the preference for a playing
    // session: B is followed although it is paused and A plays.
    service->pin(QStringLiteral("org.example.B"));
    EXPECT_TRUE(service->isPinned());
    EXPECT_EQ(service->info()->title, QStringLiteral("Paused"));
}

}  // namespace
}  // namespace orbly
