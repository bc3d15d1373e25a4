#include "platform/mpris/now_playing_helper_commands.h"
#include "platform/mpris/now_playing_helper_stream.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/json.h"

#include <QCoreApplication>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using Command = NowPlayingHelperCommand;

TEST(NowPlayingHelperCommand, ParsesTheCommandWords) {
    struct Case {
        QStringList words;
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
        EXPECT_EQ(Command::parse(c.words), c.action) << c.words.join(' ').toStdString();
    }
}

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
    const auto members = NowPlayingHelperStream::members(properties, 5'000'000, 1'700'000'000'000'000, "vlc");
    EXPECT_EQ(members, nlohmann::json::parse(R"({"title":"Song","artist":"A, B","durationMicros":200000000,
        "elapsedTimeMicros":5000000,"timestampEpochMicros":1700000000000000,"playbackRate":1.0,"playing":false,
        "bundleIdentifier":"vlc"})"));

    // A zero length, no position and no identity leave their members out.
    properties["Metadata"] = QVariantMap{{"xesam:title", "Song"}, {"mpris:length", 0}};
    properties["Rate"] = 1.5;
    properties["PlaybackStatus"] = "Playing";
    const auto fewer = NowPlayingHelperStream::members(properties, std::nullopt, std::nullopt, {});
    EXPECT_EQ(fewer, nlohmann::json::parse(R"({"title":"Song","playbackRate":1.5,"playing":true})"));

    EXPECT_EQ(NowPlayingHelperStream::difference(members, fewer),
              nlohmann::json::parse(R"({"artist":null,"durationMicros":null,"elapsedTimeMicros":null,
        "timestampEpochMicros":null,"bundleIdentifier":null,"playbackRate":1.5,"playing":true})"));
    EXPECT_TRUE(NowPlayingHelperStream::difference(members, members).empty());
    EXPECT_EQ(NowPlayingHelperStream::line(nlohmann::json::parse(R"({"title":"Hé"})"), true),
              "{\"diff\":true,\"payload\":{\"title\":\"Hé\"},\"type\":\"data\"}\n");
}

// The player choice over a fake bus: of the playing players the one that started last,
// else the one that changed last; the proxy is never followed.
class HelperStreamChoice : public ::testing::Test {
protected:
    HelperStreamChoice() {
        NowPlayingHelperStream::Options options;
        options.identify = [](const QString& entry) { return entry; };
        options.write = [this](const std::string& line) {
            lines.push_back(parseJson(line).value());
            return true;
        };
        options.notePlayer = [this](const QString& name) { noted.push_back(name); };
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
    std::string followed() const {
        return lines.empty() ? "" : lines.back()["payload"].value("title", "");
    }

    FakeMprisClient client;
    ManualClock clock{100, 1'700'000'000};
    std::unique_ptr<NowPlayingHelperStream> stream;
    std::vector<nlohmann::json> lines;
    std::vector<QString> noted;
};

TEST_F(HelperStreamChoice, FollowsThePlayerThatStartedLast) {
    appear("a", "From A", "Playing");
    client.players["org.mpris.MediaPlayer2.playerctld"] = {"playerctld", playerProperties("Proxy", "Playing")};
    stream->start();
    settle();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["diff"], false);
    EXPECT_EQ(lines[0]["payload"]["timestampEpochMicros"], 1'700'000'000'000'000);
    EXPECT_EQ(followed(), "From A");

    appear("b", "From B", "Playing");
    settle();
    EXPECT_EQ(followed(), "From B");
    EXPECT_EQ(lines.back()["diff"], false);

    // B pauses: A still plays.
    client.change("org.mpris.MediaPlayer2.b", {{"PlaybackStatus", "Paused"}});
    settle();
    EXPECT_EQ(followed(), "From A");

    // A pauses too: the last changed (A) stays; B's new title makes B the last changed.
    clock.advance(5);
    client.change("org.mpris.MediaPlayer2.a", {{"PlaybackStatus", "Paused"}});
    settle();
    EXPECT_EQ(lines.back()["payload"], nlohmann::json::parse(R"({"playing":false,"timestampEpochMicros":1700000005000000})"));
    client.change("org.mpris.MediaPlayer2.b", {{"Metadata", QVariantMap{{"xesam:title", "Later"}}}});
    settle();
    EXPECT_EQ(followed(), "Later");

    // A plays again: it started last.
    client.change("org.mpris.MediaPlayer2.a", {{"PlaybackStatus", "Playing"}});
    settle();
    EXPECT_EQ(followed(), "From A");

    client.vanish("org.mpris.MediaPlayer2.a");
    client.vanish("org.mpris.MediaPlayer2.b");
    settle();
    EXPECT_EQ(lines.back(), nlohmann::json::parse(R"({"type":"data","diff":false,"payload":{}})"));
    EXPECT_EQ(noted, (std::vector<QString>{"org.mpris.MediaPlayer2.a", "org.mpris.MediaPlayer2.b",
                                           "org.mpris.MediaPlayer2.a", "org.mpris.MediaPlayer2.b",
                                           "org.mpris.MediaPlayer2.a", ""}));
}

TEST_F(HelperStreamChoice, APlayerThatCannotBeReadIsNotFollowed) {
    appear("a", "From A", "Paused");
    // Read after A (names in order), so it would be the last changed.
    client.players["org.mpris.MediaPlayer2.broken"] = {"broken", std::nullopt};
    stream->start();
    settle();
    EXPECT_EQ(followed(), "From A");
    EXPECT_EQ(noted, std::vector<QString>{"org.mpris.MediaPlayer2.a"});
}

}  // namespace
}  // namespace orbly::platform
