/*
 * Tests how lyrics are chosen for a track and when a lookup is repeated. The fixture puts a fake
 * player on a fake bus, and a request finishes once the queued background jobs are run by hand.
 * The order tests call the static load on real files in a temporary directory, while the others
 * drive the service and count the fake client's reads, which shows whether an answer came from the
 * cache. A test therefore has to set what the player reports before it makes the request.
 */
#include "app/home/lyrics_service.h"
#include "platform/mpris/mpris_client.h"
#include "tests/app/home/now_playing_fixture.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orbly {
namespace {

using testing::ManualBackground;

const QString kMusic = QStringLiteral("com.apple.Music");
const QString kBus = QStringLiteral("org.mpris.MediaPlayer2.xplayer");

// A failed assertion here returns from this helper alone; the calling test records the failure and
// carries on without the file.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class LyricsTest : public ::testing::Test {
protected:
    void SetUp() override { folder = QString::fromStdString(dir.path().string()); }

    // The music player plays `title` from `file` (a path in the folder, none for a
    // stream) with the embedded lyrics, if any.
    void playing(const QString& title, const std::optional<QString>& file, const std::optional<QString>& embedded = {}) {
        QVariantMap metadata{{QStringLiteral("xesam:title"), title}};
        if (file) {
            metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(folder + QLatin1Char('/') + *file).toString());
        }
        if (embedded) {
            metadata.insert(QStringLiteral("xesam:asText"), *embedded);
        }
        // Replaces the player's whole entry, so neither a url nor embedded text from an earlier
        // call can leak into the next lookup.
        client.players[kBus] = {QStringLiteral("x-player"), QVariantMap{{QStringLiteral("Metadata"), metadata}}};
    }
    NowPlayingInfo session(const QString& title) {
        return testing::track(title, true, 0, 200, kMusic, NowPlayingInfo::Source::music);
    }
    // Requests and completes the lookup.
    void lookUp(const QString& title) {
        // The request may leave its work queued, so results are looked at after the queue has run.
        // Tests that examine the state in between call request themselves.
        service.request(session(title));
        background.runAll();
    }

    orbly::testing::TempDir dir;
    QString folder;
    platform::FakeMprisClient client;
    ManualBackground background;
    // Looked up afresh each time the service asks, so a test can make the player vanish with reset
    // and bring it back by assigning kBus.
    std::optional<QString> bus = kBus;
    // Declared last because it is built from client and background and its lambda reads bus
    // through this; members are destroyed in reverse order, so all three outlive it.
    LyricsService service{client, [this](const QString& id) { return id == kMusic ? bus : std::nullopt; },
                          background.executor()};
};

TEST_F(LyricsTest, SidecarsAreChosenAsTheirOrderSays) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QByteArray>> files;
        std::optional<QString> embedded;
        // The first line's text, and whether it is synced; none for no lyrics.
        std::optional<std::pair<QString, bool>> expected;
    };
    // The two differently cased names in the first case need a case-sensitive file system.
    // Otherwise the second write would replace the first file and the upper case text would be
    // found.
    const QByteArray lower = "[00:01.00]lower case\n";
    const QByteArray upper = "[00:01.00]upper case\n";
    // The timed line "[00:01.00]x" with its newline takes 12 bytes. Padding of 999,988 makes
    // exactly 1,000,000 bytes, which is refused in favour of the embedded text; one space less
    // gives 999,999, which is accepted.
    const std::vector<Case> cases{
        {"Song.lrc beside Song.LRC", {{"Song.lrc", lower}, {"Song.LRC", upper}}, {}, std::pair{QStringLiteral("lower case"), true}},
        {"only Song.LRC", {{"Song.LRC", upper}}, {}, std::pair{QStringLiteral("upper case"), true}},
        {"only Song.m4a.lrc", {{"Song.m4a.lrc", "[00:02.00]appended\n"}}, {}, std::pair{QStringLiteral("appended"), true}},
        {"untimed sidecar and embedded text", {{"Song.lrc", "no times here\n"}}, QStringLiteral("\n  Ljóð  \n\n"),
         std::pair{QStringLiteral("Ljóð"), false}},
        {"too large a sidecar", {{"Song.lrc", "[00:01.00]x\n" + QByteArray(1'000'000 - 12, ' ')}}, QStringLiteral("plain"),
         std::pair{QStringLiteral("plain"), false}},
        {"just under the limit", {{"Song.lrc", "[00:01.00]x\n" + QByteArray(1'000'000 - 13, ' ')}}, {},
         std::pair{QStringLiteral("x"), true}},
        {"blank embedded text", {}, QStringLiteral("\n \n"), std::nullopt},
        {"nothing", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, so a sidecar from an earlier case cannot be picked up
        // by a later one.
        orbly::testing::TempDir caseDir;
        const QString base = QString::fromStdString(caseDir.path().string());
        for (const auto& [name, bytes] : c.files) {
            write(base + QLatin1Char('/') + QLatin1String(name), bytes);
        }
        const auto lyrics = LyricsService::load(base + QStringLiteral("/Song.m4a"), c.embedded);
        // Must stop the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(lyrics.has_value(), c.expected.has_value()) << c.what;
        if (!lyrics) {
            continue;
        }
        EXPECT_EQ(lyrics->isSynced(), c.expected->second) << c.what;
        const QString first = lyrics->isSynced() ? std::get<SyncedLyrics>(lyrics->value).lines.at(0).text
                                                 : std::get<PlainLyrics>(lyrics->value).lines.at(0);
        EXPECT_EQ(first, c.expected->first) << c.what;
    }
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here. A loader that
// opened it that way would hang the test instead of failing it.
TEST_F(LyricsTest, AFifoNamedLikeASidecarIsSkippedWithoutBlocking) {
    const QString fifo = folder + QStringLiteral("/Song.lrc");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto lyrics = LyricsService::load(folder + QStringLiteral("/Song.m4a"), QStringLiteral("plain words"));
    ASSERT_TRUE(lyrics);
    EXPECT_FALSE(lyrics->isSynced());
}

TEST_F(LyricsTest, OtherPlayersClearAndTheSameTrackIsReadOnce) {
    write(folder + QStringLiteral("/Song.lrc"), "[00:01.00]Halló\n");
    playing(QStringLiteral("Song"), QStringLiteral("Song.mp3"));
    lookUp(QStringLiteral("Song"));
    ASSERT_TRUE(service.lyrics());
    EXPECT_TRUE(service.lyrics()->isSynced());
    EXPECT_EQ(service.loadedIdentity(), session(QStringLiteral("Song")).trackKey());
    lookUp(QStringLiteral("Song"));
    EXPECT_EQ(client.reads, 1);

    // No jobs are run after this request: lyrics and identity must be gone as soon as it returns.
    service.request(testing::track(QStringLiteral("Song")));  // Spotify's session
    EXPECT_FALSE(service.lyrics());
    EXPECT_FALSE(service.loadedIdentity());
    // Back to the music player: the cache answers.
    lookUp(QStringLiteral("Song"));
    EXPECT_EQ(client.reads, 1);
    EXPECT_TRUE(service.lyrics());
}

TEST_F(LyricsTest, ATrackChangeMidLookupDropsTheOldAnswerUncached) {
    playing(QStringLiteral("A"), std::nullopt, QStringLiteral("words of A"));
    service.request(session(QStringLiteral("A")));
    ASSERT_EQ(background.jobs.size(), 1u);  // A's loading is under way
    playing(QStringLiteral("B"), std::nullopt, QStringLiteral("words of B"));
    service.request(session(QStringLiteral("B")));
    background.runAll();
    EXPECT_EQ(service.loadedIdentity(), session(QStringLiteral("B")).trackKey());
    EXPECT_EQ(std::get<PlainLyrics>(service.lyrics()->value).lines, QStringList{QStringLiteral("words of B")});
    playing(QStringLiteral("A"), std::nullopt, QStringLiteral("words of A"));
    lookUp(QStringLiteral("A"));
    // The three reads are the abandoned one for A, the one for B and a new one for A. A cached
    // first answer would have left the count at 2.
    EXPECT_EQ(client.reads, 3);  // A was not cached
}

TEST_F(LyricsTest, AnotherTrackPlayingOrFailuresFollowTheirCacheRules) {
    // The player moved on: cached as no lyrics.
    playing(QStringLiteral("Other"), std::nullopt, QStringLiteral("words"));
    lookUp(QStringLiteral("Asked"));
    EXPECT_EQ(service.loadedIdentity(), session(QStringLiteral("Asked")).trackKey());
    EXPECT_FALSE(service.lyrics());
    // Moves the service off "Asked", so the repeat below has to be answered by the cache rather
    // than by being the current track. "Filler" does not match the playing title either and is
    // cached as no lyrics, making two reads in all.
    lookUp(QStringLiteral("Filler"));
    lookUp(QStringLiteral("Asked"));
    EXPECT_EQ(client.reads, 2);

    // A failed read is not cached.
    client.players[kBus].properties.reset();
    lookUp(QStringLiteral("Failing"));
    EXPECT_EQ(service.loadedIdentity(), session(QStringLiteral("Failing")).trackKey());
    // Served from the cache filled above, so it adds no read. The total goes from 2 to 4 through
    // the two reads for "Failing" alone.
    lookUp(QStringLiteral("Filler"));
    lookUp(QStringLiteral("Failing"));
    EXPECT_EQ(client.reads, 4);

    // No player on the bus: nothing read, nothing cached, asked again at once.
    bus.reset();
    // The identity is set without running any job, yet the later lookup of the same track is not
    // skipped as already loaded.
    service.request(session(QStringLiteral("Absent")));
    EXPECT_EQ(service.loadedIdentity(), session(QStringLiteral("Absent")).trackKey());
    bus = kBus;
    playing(QStringLiteral("Absent"), std::nullopt, QStringLiteral("here now"));
    lookUp(QStringLiteral("Absent"));
    EXPECT_TRUE(service.lyrics());
}

TEST_F(LyricsTest, After17TracksTheFirstIsReadAgain) {
    // Seventeen distinct titles are one more than the cache keeps: "Track 0" is pushed out while
    // "Track 1" stays.
    for (int i = 0; i < 17; ++i) {
        const QString title = QStringLiteral("Track %1").arg(i);
        playing(title, std::nullopt, QStringLiteral("words"));
        lookUp(title);
    }
    EXPECT_EQ(client.reads, 17);
    playing(QStringLiteral("Track 16"), std::nullopt, QStringLiteral("words"));
    lookUp(QStringLiteral("Track 1"));  // still cached
    EXPECT_EQ(client.reads, 17);
    // The player has to report the requested title again, or the new read would count as another
    // track playing.
    playing(QStringLiteral("Track 0"), std::nullopt, QStringLiteral("words"));
    lookUp(QStringLiteral("Track 0"));
    EXPECT_EQ(client.reads, 18);
}

}  // namespace
}  // namespace orbly
