/*
 * Tests the two halves of the now-playing helper: the commands that control a player, and the
 * stream that reports one as JSON lines. The command tests parse words into an action and run it
 * against a fake bus that logs what reached the players. The stream tests first check the pure
 * functions that build and compare payloads, then drive a whole stream with a fake client and a
 * clock moved by hand. The halves meet in the noted player: the stream notes whom it follows, and
 * a command goes to the player named in a file.
 */
#include "platform/mpris/now_playing_helper_commands.h"
#include "platform/mpris/now_playing_helper_stream.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/json.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using Command = NowPlayingHelperCommand;

// Words must match exactly: "02" is not "2", and a missing or extra word is refused. A seek takes
// ASCII digits only, without sign, space or exponent, up to INT64_MAX; one more is refused instead
// of wrapping round.
TEST(NowPlayingHelperCommand, ParsesTheCommandWords) {
    struct Case {
        std::vector<std::string> words;
        std::optional<Command::Action> action;
    };
    const Case cases[] = {
        {{"send", "2"}, Command::Send{"PlayPause"}},
        {{"send", "4"}, Command::Send{"Next"}},
        {{"send", "5"}, Command::Send{"Previous"}},
        {{"send", "3"}, std::nullopt},
        {{"send", "02"}, std::nullopt},
        {{"seek", "0"}, Command::Seek{0}},
        {{"seek", "199500000"}, Command::Seek{199'500'000}},
        {{"seek", "9223372036854775807"}, Command::Seek{INT64_MAX}},
        {{"seek", "9223372036854775808"}, std::nullopt},
        {{"seek", "-10"}, std::nullopt},
        {{"seek", "+10"}, std::nullopt},
        {{"seek", " 10"}, std::nullopt},
        {{"seek", "1e6"}, std::nullopt},
        {{"seek", "١٠"}, std::nullopt},
        {{"seek"}, std::nullopt},
        {{"send", "2", "3"}, std::nullopt},
        {{"stream", "--micros"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Command::parse(c.words), c.action) << c.words.size() << " words, last " << c.words.back();
    }
}

// A session bus of players, in the bus's order; what reached them is logged.
class FakeCommandBus final : public Command::Bus {
public:
    struct Player {
        std::string name;
        std::optional<std::string> status;
        std::optional<std::string> track;
    };
    std::vector<Player> players;
    std::vector<std::string> log;

    bool hasOwner(const std::string& name) override { return find(name) != nullptr; }
    std::optional<std::vector<std::string>> names() override {
        // A real bus lists its own name and unique names too. Neither has a Player here, so the
        // code under test must pass over them before it asks for a status.
        std::vector<std::string> names{"org.freedesktop.DBus", ":1.7"};
        for (const Player& player : players) {
            names.push_back(player.name);
        }
        return names;
    }
    // Here and in trackID() the name must belong to a listed player, as find() gives null for
    // others.
    std::optional<std::string> playbackStatus(const std::string& name) override { return find(name)->status; }
    std::optional<std::string> trackID(const std::string& name) override { return find(name)->track; }
    bool call(const std::string& name, const std::string& method) override {
        log.push_back(name + " " + method);
        return true;
    }
    bool setPosition(const std::string& name, const std::string& track, std::int64_t micros) override {
        log.push_back(name + " SetPosition " + track + " " + std::to_string(micros));
        return true;
    }

private:
    const Player* find(const std::string& name) const {
        for (const Player& player : players) {
            if (player.name == name) {
                return &player;
            }
        }
        // Null stands for a name without an owner, which is how hasOwner() reports a noted player
        // that has quit.
        return nullptr;
    }
};

// The noted player while it has an owner, else the first that plays (never the proxy);
// a seek needs the player's current track.
TEST(NowPlayingHelperCommand, ReachesTheNotedPlayerElseThePlayingOne) {
    const std::string a = "org.mpris.MediaPlayer2.a";
    const std::string b = "org.mpris.MediaPlayer2.b";
    const std::string proxy{Command::proxyName};
    const std::string track = "/org/example/track/1";
    struct Case {
        const char* what;
        std::optional<std::string> noted;
        std::vector<FakeCommandBus::Player> players;
        Command::Action action;
        int exit;
        std::vector<std::string> log;
    };
    // The first case has spaces around the noted name, which must be trimmed, and its paused
    // player wins over one that plays. Where the exit code is 1 the expected log is empty: a
    // command that fails must not have reached a player.
    const Case cases[] = {
        {"noted, paused", " " + b + "\n", {{a, "Playing", track}, {b, "Paused", track}}, Command::Send{"Next"}, 0,
         {b + " Next"}},
        {"noted owner gone", "org.mpris.MediaPlayer2.gone", {{a, "Paused", track}, {b, "Playing", track}},
         Command::Send{"PlayPause"}, 0, {b + " PlayPause"}},
        {"noted proxy", proxy, {{proxy, "Playing", track}, {a, "Playing", track}}, Command::Send{"PlayPause"}, 0,
         {a + " PlayPause"}},
        {"not an MPRIS name", "org.freedesktop.DBus", {{a, "Playing", track}}, Command::Send{"PlayPause"}, 0,
         {a + " PlayPause"}},
        {"first playing, proxy and unreadable skipped", std::nullopt,
         {{proxy, "Playing", track}, {a, std::nullopt, track}, {b, "Playing", track}}, Command::Seek{60'000'000}, 0,
         {b + " SetPosition " + track + " 60000000"}},
        {"none playing", std::nullopt, {{a, "Paused", track}, {b, "Stopped", track}}, Command::Send{"PlayPause"}, 1,
         {}},
        {"seek without a track", b, {{b, "Playing", ""}}, Command::Seek{5}, 1, {}},
        {"seek on no track", b, {{b, "Playing", std::string(Command::noTrackID)}}, Command::Seek{5}, 1, {}},
        {"seek, metadata unreadable", b, {{b, "Playing", std::nullopt}}, Command::Seek{5}, 1, {}},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        // Without a note the file does not exist at all. The folder is new for each case, so no
        // earlier note can leak in.
        if (c.noted) {
            testing::writeBytes(dir / Command::playerFileName, *c.noted);
        }
        FakeCommandBus bus;
        bus.players = c.players;
        EXPECT_EQ(Command::run(bus, c.action, dir / Command::playerFileName), c.exit) << c.what;
        EXPECT_EQ(bus.log, c.log) << c.what;
    }
}

// The empty artist in the middle is there to be dropped: the list must come out as "A, B", without
// a doubled comma.
QVariantMap playerProperties(const QString& title, const QString& status, qlonglong position = 0) {
    return {{"PlaybackStatus", status},
            {"Position", position},
            {"Metadata", QVariantMap{{"mpris:trackid", "/t/" + title},
                                     {"xesam:title", title},
                                     {"xesam:artist", QStringList{"A", "", "B"}},
                                     {"mpris:length", qlonglong(200'000'000)}}}};
}

TEST(NowPlayingHelperStream, MembersAndDifferences) {
    QVariantMap properties = playerProperties("Song", "Paused", 5'000'000);
    // With no Rate property the playback rate is 1.0, even for a paused player.
    const auto members = NowPlayingHelperStream::members(properties, 5'000'000, 1'700'000'000'000'000, "vlc");
    EXPECT_EQ(members, nlohmann::json::parse(R"({"title":"Song","artist":"A, B","durationMicros":200000000,
        "elapsedTimeMicros":5000000,"timestampEpochMicros":1700000000000000,"playbackRate":1.0,"playing":false,
        "bundleIdentifier":"vlc"})"));

    // A zero length, no position and no identity leave their members out.
    properties["Metadata"] = QVariantMap{{"xesam:title", "Song"}, {"mpris:length", 0}};
    properties["Rate"] = 1.5;
    properties["PlaybackStatus"] = "Playing";
    // The map still holds Position 5000000, yet no elapsed time comes out: the position is taken
    // from the argument, not from the properties.
    const auto fewer = NowPlayingHelperStream::members(properties, std::nullopt, std::nullopt, {});
    EXPECT_EQ(fewer, nlohmann::json::parse(R"({"title":"Song","playbackRate":1.5,"playing":true})"));

    // A member that is gone becomes null, so the reader can tell it from one that did not change.
    // The title is equal on both sides and is left out; the rate goes from 1.0 to 1.5 and is sent
    // with its new value.
    EXPECT_EQ(NowPlayingHelperStream::difference(members, fewer),
              nlohmann::json::parse(R"({"artist":null,"durationMicros":null,"elapsedTimeMicros":null,
        "timestampEpochMicros":null,"bundleIdentifier":null,"playbackRate":1.5,"playing":true})"));
    EXPECT_TRUE(NowPlayingHelperStream::difference(members, members).empty());
    // The keys come out in alphabetical order, text beyond ASCII stays as it is, and the newline
    // ends the record.
    EXPECT_EQ(NowPlayingHelperStream::line(nlohmann::json::parse(R"({"title":"Hé"})"), true),
              "{\"diff\":true,\"payload\":{\"title\":\"Hé\"},\"type\":\"data\"}\n");
}

// The player choice over a fake bus: of the playing players the one that started last,
// else the one that changed last, except that the one followed stays until another starts
// after it; the proxy is never followed.
class HelperStreamChoice : public ::testing::Test {
protected:
    // The stream is made in the body, when the members its callbacks fill already exist. Its
    // output lands in lines and its choices of player in noted, so tests can check both the result
    // and each switch on the way.
    HelperStreamChoice() {
        NowPlayingHelperStream::Options options;
        options.identify = [](const QString& entry) { return entry; };
        options.write = [this](const std::string& line) {
            lines.push_back(parseJson(line).value());
            return true;
        };
        options.notePlayer = [this](const QString& name) { noted.push_back(name); };
        // Even with no delay the update waits for the event loop, so a test must call settle()
        // before it looks at the results.
        options.debounceMs = 0;
        stream = std::make_unique<NowPlayingHelperStream>(client, clock, std::move(options));
    }

    void appear(const QString& suffix, const QString& title, const QString& status) {
        client.appear("org.mpris.MediaPlayer2." + suffix, {suffix, playerProperties(title, status)});
    }
    // Lets the debounce timer fire.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Gives the title in the last line, or an empty string. A difference carries the title only
    // when it changed, so this tells the player only after a full line; after a pause the tests
    // look at noted instead.
    std::string followed() const {
        return lines.empty() ? "" : lines.back()["payload"].value("title", "");
    }

    FakeMprisClient client;
    // The second number is the wall time in seconds; times a million it is the
    // 1'700'000'000'000'000 expected as the first line's timestamp.
    ManualClock clock{100, 1'700'000'000};
    std::unique_ptr<NowPlayingHelperStream> stream;
    std::vector<nlohmann::json> lines;
    std::vector<QString> noted;
};

TEST_F(HelperStreamChoice, FollowsThePlayerThatStartedLastAndKeepsItWhilePaused) {
    const QString a = "org.mpris.MediaPlayer2.a";
    const QString b = "org.mpris.MediaPlayer2.b";
    appear("a", "From A", "Playing");
    // The proxy plays as well and is there before the stream starts, so the first choice already
    // has to pass over it.
    client.players["org.mpris.MediaPlayer2.playerctld"] = {"playerctld", playerProperties("Proxy", "Playing")};
    stream->start();
    settle();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["diff"], false);
    EXPECT_EQ(lines[0]["payload"]["timestampEpochMicros"], 1'700'000'000'000'000);
    EXPECT_EQ(lines[0]["payload"]["busName"], "org.mpris.MediaPlayer2.a");
    EXPECT_EQ(followed(), "From A");

    appear("b", "From B", "Playing");
    settle();
    EXPECT_EQ(followed(), "From B");
    // A change of player sends a full payload, since a difference against another player's record
    // would mix the two.
    EXPECT_EQ(lines.back()["diff"], false);

    // B pauses: it stays followed, as the desktop's own now playing keeps a paused
    // player; A, which plays since before, does not take over.
    client.change(b, {{"PlaybackStatus", "Paused"}});
    settle();
    EXPECT_EQ(noted.back(), b);
    EXPECT_EQ(lines.back()["diff"], true);
    EXPECT_EQ(lines.back()["payload"]["playing"], false);

    // A pauses too, then B gets a new title: B all along.
    clock.advance(5);
    // Now neither plays and A is the one that changed last, so only the rule that keeps the
    // followed player holds B.
    client.change(a, {{"PlaybackStatus", "Paused"}});
    settle();
    client.change(b, {{"Metadata", QVariantMap{{"xesam:title", "Later"}}}});
    settle();
    EXPECT_EQ(noted.back(), b);
    EXPECT_EQ(lines.back()["payload"]["title"], "Later");

    // A plays again: it started after B did, and takes over.
    client.change(a, {{"PlaybackStatus", "Playing"}});
    settle();
    EXPECT_EQ(followed(), "From A");

    // Both go before the loop runs again, so the stream makes one step from A to nobody. B is not
    // noted in between.
    client.vanish(a);
    client.vanish(b);
    settle();
    EXPECT_EQ(lines.back(), nlohmann::json::parse(R"({"type":"data","diff":false,"payload":{}})"));
    // The full list of switches shows that the pauses and the new title caused none: a repeated or
    // passing choice would add an entry.
    EXPECT_EQ(noted, (std::vector<QString>{a, b, a, ""}));
}

TEST_F(HelperStreamChoice, APlayerThatCannotBeReadIsNotFollowed) {
    // Paused, so the choice falls to the player that changed last, where the unreadable one would
    // win if it counted.
    appear("a", "From A", "Paused");
    // Read after A (names in order), so it would be the last changed.
    client.players["org.mpris.MediaPlayer2.broken"] = {"broken", std::nullopt};
    stream->start();
    settle();
    EXPECT_EQ(followed(), "From A");
    // One entry means that the unreadable player was not even followed for a moment.
    EXPECT_EQ(noted, std::vector<QString>{"org.mpris.MediaPlayer2.a"});
}

}  // namespace
}  // namespace orbly::platform
