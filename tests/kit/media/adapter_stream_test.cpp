/*
 * Follows now-playing data from raw process output to the values shown, and commands on their way
 * back. Chunks of bytes are joined into lines by LineBuffer, each line is a JSON report that
 * AdapterStream applies to its AdapterPayload, and the payload is turned into a NowPlayingInfo for
 * a given moment. The other direction turns a command and the current info into program arguments,
 * and a backoff decides how long to wait before a restart. Times are passed in as plain numbers,
 * so no test depends on the real clock. Most tests are tables whose row name appears in a failure
 * message.
 */
#include "kit/media/adapter_command_line.h"
#include "kit/media/adapter_stream.h"
#include "kit/media/line_buffer.h"
#include "kit/media/restart_backoff.h"
#include "media_test_support.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

using nlohmann::json;
using testing::makeInfo;

// The result says whether the payload changed, not whether the line was accepted. A rejected line
// and a report that repeats the known state both give false; only rejectedLines tells them apart.
bool ingest(AdapterStream& stream, const char* line) {
    return stream.ingest(QString::fromUtf8(line));
}

// A diff touches just the members it carries, while a full report starts from an empty payload. A
// line without the diff member counts as full. Micros are converted to seconds, so 180000000
// becomes 180.0.
TEST(AdapterStream, FullReportThenDiff) {
    AdapterStream stream;
    EXPECT_TRUE(ingest(stream, R"({"type":"data","diff":false,"payload":{"title":"Song","durationMicros":180000000}})"));
    EXPECT_EQ(stream.payload.title, u"Song");
    EXPECT_EQ(stream.payload.duration, 180.0);

    EXPECT_TRUE(ingest(stream, R"({"type":"data","diff":true,"payload":{"playing":true}})"));
    EXPECT_EQ(stream.payload.title, u"Song");
    EXPECT_EQ(stream.payload.duration, 180.0);
    EXPECT_EQ(stream.payload.playing, true);

    // A full report clears every field it does not carry.
    EXPECT_TRUE(ingest(stream, R"({"type":"data","payload":{"title":"Other"}})"));
    AdapterPayload expected;
    expected.title = u"Other"_qs;
    EXPECT_EQ(stream.payload, expected);
    EXPECT_EQ(stream.rejectedLines, 0);
}

// In a diff, a member set to null differs from an absent one: null clears the field, absence keeps
// it. Here artist goes and title stays.
TEST(AdapterStream, NullMemberClearsItsField) {
    AdapterStream stream;
    ingest(stream, R"({"type":"data","payload":{"title":"T","artist":"A"}})");
    EXPECT_TRUE(ingest(stream, R"({"type":"data","diff":true,"payload":{"artist":null}})"));
    EXPECT_FALSE(stream.payload.artist);
    EXPECT_EQ(stream.payload.title, u"T");
}

TEST(AdapterStream, LineForms) {
    struct Case {
        const char* name;
        const char* line;
        bool changed;
        int rejected;
    };
    // The row with diff set to "yes" tells the two modes apart: as a diff, repeating the title
    // would change nothing, but as a full report it drops the artist, so changed is true. A type
    // that is not a string does not make an envelope, so that object is read as the payload
    // itself. A blank line is skipped without counting as rejected.
    const Case cases[] = {
        {"bare object replaces all", R"({"title":"Bare"})", true, 0},
        {"type not a string: bare object", R"({"type":5,"title":"Typed"})", true, 0},
        {"other type", R"({"type":"info","payload":{"title":"X"}})", false, 1},
        {"data without payload", R"({"type":"data"})", false, 1},
        {"payload not an object", R"({"type":"data","payload":[1]})", false, 1},
        {"array", "[1,2]", false, 1},
        {"string", R"("data")", false, 1},
        {"number", "42", false, 1},
        {"boolean", "true", false, 1},
        {"not JSON", "{title:", false, 1},
        {"trailing text", R"({"title":"T"} x)", false, 1},
        {"blank", "  \t ", false, 0},
        {"same full report again", R"({"title":"Start","artist":"A"})", false, 0},
        {"diff as number", R"({"type":"data","diff":1,"payload":{"album":"L"}})", true, 0},
        {"diff as string means full", R"({"type":"data","diff":"yes","payload":{"title":"Start"}})", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterStream stream;
        // Every row starts from the same two fields, so a full report shows up by the artist it
        // drops and a diff by the artist it keeps.
        ingest(stream, R"({"title":"Start","artist":"A"})");
        const AdapterPayload before = stream.payload;
        EXPECT_EQ(ingest(stream, c.line), c.changed);
        EXPECT_EQ(stream.rejectedLines, c.rejected);
        // A rejected line must have no partial effect: whatever it carried, the payload stays
        // equal to the copy taken before it.
        if (c.rejected) {
            EXPECT_EQ(stream.payload, before);
        }
    }
}

// A number no double holds clears its field like any value that does not convert; the
// rest of the line still applies.
TEST(AdapterStream, OverflowingNumbersClearTheirField) {
    // The three optionals are the whole expected state after the line, so nullopt means the field
    // must be empty, not that it goes unchecked.
    struct Case {
        const char* name;
        std::string line;
        bool rejected;
        std::optional<QString> title;
        std::optional<double> duration;
        std::optional<QString> artist;
    };
    // The largest double is about 1.8e308, and nlohmann's parser refuses a document holding a
    // number beyond it, so such a line needs handling of its own. That handling must leave digits
    // inside strings alone, even after an escaped quote, and must not rescue a line that is broken
    // in other ways or is nothing but the number.
    const Case cases[] = {
        {"diff with an overflowing duration", R"({"type":"data","diff":true,"payload":{"durationMicros":1e400}})", false,
         u"Start"_qs, std::nullopt, u"A"_qs},
        {"negative overflow", R"({"type":"data","diff":true,"payload":{"durationMicros":-1e400,"artist":"B"}})", false,
         u"Start"_qs, std::nullopt, u"B"_qs},
        {"four hundred digits", R"({"type":"data","diff":true,"payload":{"duration":)" + std::string(400, '9') + "}}",
         false, u"Start"_qs, std::nullopt, u"A"_qs},
        {"full report", R"({"title":"T","duration":1e999,"elapsedTime":2})", false, u"T"_qs, std::nullopt, std::nullopt},
        {"numbers in texts stay", R"({"title":"1e400 \"1e400\\","artist":"-1e999","duration":1e400})", false,
         uR"(1e400 "1e400\)"_qs, std::nullopt, u"-1e999"_qs},
        {"an unknown member", R"({"type":"data","diff":true,"payload":{"x":[1e400,{"y":1e400}]}})", false, u"Start"_qs,
         90.0, u"A"_qs},
        {"diff that does not convert means full", R"({"type":"data","diff":1e400,"payload":{"title":"F"}})", false,
         u"F"_qs, std::nullopt, std::nullopt},
        {"a number alone is still refused", "1e400", true, u"Start"_qs, 90.0, u"A"_qs},
        {"and so is a broken line", R"({"duration":1e400,)", true, u"Start"_qs, 90.0, u"A"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterStream stream;
        // The start state lets each row show which fields were cleared, replaced or kept: a diff
        // with an unknown member leaves the duration at 90, while a full report without an artist
        // removes it.
        ingest(stream, R"({"title":"Start","artist":"A","duration":90})");
        ingest(stream, c.line.c_str());
        EXPECT_EQ(stream.rejectedLines, c.rejected ? 1 : 0);
        EXPECT_EQ(stream.payload.title, c.title);
        EXPECT_EQ(stream.payload.duration, c.duration);
        EXPECT_EQ(stream.payload.artist, c.artist);
    }
}

TEST(AdapterStream, NullEmptiesThePayloadAndResetKeepsTheCount) {
    AdapterStream stream;
    EXPECT_FALSE(ingest(stream, "null"));  // already empty
    ingest(stream, R"({"title":"T"})");
    // A bare null is a valid report that nothing is playing, so it empties the payload and is not
    // counted as rejected. Whitespace around it does not matter.
    EXPECT_TRUE(ingest(stream, " null \n"));
    EXPECT_TRUE(stream.payload.isEmpty());

    // The rejected array brings the count to 1. The reset that follows empties the payload but
    // keeps this count.
    ingest(stream, "[]");
    ingest(stream, R"({"title":"T"})");
    stream.reset();
    EXPECT_TRUE(stream.payload.isEmpty());
    EXPECT_EQ(stream.rejectedLines, 1);
}

TEST(AdapterStream, DeeplyNestedLineIsRejected) {
    AdapterStream stream;
    // Handling such nesting by recursion could exhaust the stack, so a line this deep has to be
    // refused outright.
    const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
    EXPECT_FALSE(stream.ingest(QString::fromStdString(deep)));
    EXPECT_EQ(stream.rejectedLines, 1);
    // The first line would be refused for being an array anyway. This one hides the nesting in an
    // unknown member of a valid report, and its title must not be taken over either.
    const std::string deepPayload = R"({"type":"data","payload":{"title":"T","x":)" +
                                    std::string(100'000, '[') + std::string(100'000, ']') + "}}";
    EXPECT_FALSE(stream.ingest(QString::fromStdString(deepPayload)));
    EXPECT_EQ(stream.rejectedLines, 2);
}

TEST(AdapterStream, SameFullReportTwice) {
    AdapterStream stream;
    // AAEC decodes to the bytes 0, 1, 2 and the later AAED to 0, 1, 3. One differing byte is
    // enough for a change to be reported.
    const char* line = R"({"type":"data","diff":false,"payload":{"title":"T","artworkData":"AAEC"}})";
    EXPECT_TRUE(ingest(stream, line));
    EXPECT_FALSE(ingest(stream, line));
    // Only the artwork bytes differ.
    EXPECT_TRUE(ingest(stream, R"({"type":"data","diff":false,"payload":{"title":"T","artworkData":"AAED"}})"));
}

TEST(AdapterPayload, MergeConversions) {
    struct Case {
        const char* name;
        const char* object;
        AdapterPayload expected;
    };
    // Builds an expected payload by applying the setter to an empty one. A row with an empty
    // setter therefore states that nothing at all may be set.
    const auto with = [](auto setter) {
        AdapterPayload payload;
        setter(payload);
        return payload;
    };
    // Seconds and micros forms share one field and the later one decides: a duration of 10
    // followed by 20000000 micros gives 20, and followed by the text "5" it gives none. Time
    // stamps become seconds since 1970, so 2026-01-02T03:04:05Z is 1767323045. Artwork is base64:
    // the newline inside AA\nEC is skipped, whereas AAE is too short for a full group and yields
    // nothing. The byte count of 3 is passed because the data begins with a zero byte.
    const Case cases[] = {
        {"seconds then micros: micros wins", R"({"duration":10,"durationMicros":20000000})",
         with([](auto& p) { p.duration = 20.0; })},
        {"later form wins even when it does not convert", R"({"duration":10,"durationMicros":"5"})",
         with([](auto&) {})},
        {"elapsed forms", R"({"elapsedTime":3,"elapsedTimeNowMicros":4500000})",
         with([](auto& p) { p.elapsed = 3.0; p.elapsedNow = 4.5; })},
        {"playing from a number", R"({"playing":0})", with([](auto& p) { p.playing = false; })},
        {"playing from text is none", R"({"playing":"true"})", with([](auto&) {})},
        {"strings are never numbers", R"({"playbackRate":"1"})", with([](auto&) {})},
        {"parent identifier member name", R"({"parentApplicationBundleIdentifier":"p","bundleIdentifier":"b"})",
         with([](auto& p) { p.parentBundleIdentifier = u"p"_qs; p.bundleIdentifier = u"b"_qs; })},
        {"time stamp Z", R"({"timestamp":"2026-01-02T03:04:05Z"})",
         with([](auto& p) { p.timestamp = 1767323045.0; })},
        {"time stamp with fraction", R"({"timestamp":"2026-01-02T03:04:05.250Z"})",
         with([](auto& p) { p.timestamp = 1767323045.25; })},
        {"time stamp with a space", R"({"timestamp":"2026-01-02 03:04:05Z"})", with([](auto&) {})},
        {"time stamp as seconds", R"({"timestamp":1767323045.5})",
         with([](auto& p) { p.timestamp = 1767323045.5; })},
        {"time stamp micros", R"({"timestampEpochMicros":1767323045500000})",
         with([](auto& p) { p.timestamp = 1767323045.5; })},
        {"artwork skips foreign characters", R"({"artworkData":"AA\nEC","artworkMimeType":"image/png"})",
         with([](auto& p) { p.artworkData = QByteArray("\x00\x01\x02", 3); p.artworkMimeType = u"image/png"_qs; })},
        {"artwork that does not decode", R"({"artworkData":"AAE"})", with([](auto&) {})},
        {"artwork padding in the middle", R"({"artworkData":"AA==AAAA"})", with([](auto&) {})},
        {"unknown members ignored", R"({"genre":"x","title":"T"})", with([](auto& p) { p.title = u"T"_qs; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterPayload payload;
        // The object is merged directly, without the stream, so these rows cover the conversion of
        // single members and not the envelope or the line checks.
        payload.merge(json::parse(c.object), true);
        EXPECT_EQ(payload, c.expected);
    }
}

TEST(AdapterPayload, NowPlayingInfo) {
    // The same moment as the timestamp in most rows, so a row's now reads as seconds before or
    // after the sample was taken.
    constexpr double stamp = 1'767'323'045.0;
    struct Case {
        const char* name;
        const char* object;
        double now;
        std::optional<double> elapsed;
        // The defaults let a row leave out the trailing columns when the track plays or has no
        // duration.
        bool playing = true;
        std::optional<double> duration = std::nullopt;
    };
    // The position is the sample plus the time since its stamp multiplied by the rate, held
    // between 0 and the duration. In the first row 20 + 10 * 2 = 40 is cut to 35; without a rate a
    // playing track moves at 1, giving 30. A stamp in the future adds nothing. An elapsedTimeNow
    // value is used as it is. When the product overflows, the position is the duration if there is
    // one, otherwise the plain sample.
    const Case cases[] = {
        {"clamped at the duration", R"({"title":"T","elapsedTime":20,"playbackRate":2,"playing":true,"duration":35,"timestamp":1767323045})",
         stamp + 10, 35.0, true, 35.0},
        {"rate absent, playing", R"({"title":"T","elapsedTime":20,"playing":true,"duration":35,"timestamp":1767323045})",
         stamp + 10, 30.0, true, 35.0},
        {"rate 0 and playing absent", R"({"title":"T","elapsedTime":20,"playbackRate":0,"timestamp":1767323045})",
         stamp + 10, 20.0, false},
        {"rate without playing flag plays", R"({"title":"T","elapsedTime":20,"playbackRate":1,"timestamp":1767323045})",
         stamp + 10, 30.0, true},
        {"future stamp adds nothing", R"({"title":"T","elapsedTime":20,"playing":true,"timestamp":1767323045})",
         stamp - 10, 20.0, true},
        {"negative position held at 0", R"({"title":"T","elapsedTime":-4,"playing":false})", stamp, 0.0, false},
        {"elapsedNow unchanged", R"({"title":"T","elapsedTimeNow":12,"playing":true,"timestamp":1767323045})",
         stamp + 10, 12.0, true},
        {"no position", R"({"title":"T","playing":true})", stamp, std::nullopt, true},
        {"duration 0 is none", R"({"title":"T","elapsedTime":50,"duration":0,"playing":false})", stamp, 50.0,
         false},
        {"overflowing rate stands at the duration", R"({"title":"T","elapsedTime":1,"playbackRate":1e308,"playing":true,"duration":60,"timestamp":0})",
         stamp, 60.0, true, 60.0},
        {"overflowing rate without duration keeps the sample", R"({"title":"T","elapsedTime":1,"playbackRate":1e308,"playing":true,"timestamp":0})",
         stamp, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterPayload payload;
        payload.merge(json::parse(c.object), true);
        const auto info = payload.nowPlayingInfo(c.now);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->elapsed, c.elapsed);
        EXPECT_EQ(info->isPlaying, c.playing);
        EXPECT_EQ(info->duration, c.duration);
        EXPECT_EQ(info->source, NowPlayingInfo::Source::adapter);
    }
}

// A title is what makes a payload worth showing: without one there is no info at all, while a
// missing bundle identifier only leaves that field unset.
TEST(AdapterPayload, NowPlayingInfoTitleTextsAndBundleID) {
    AdapterPayload payload;
    EXPECT_FALSE(payload.nowPlayingInfo(0));
    payload.title = u""_qs;
    EXPECT_FALSE(payload.nowPlayingInfo(0));

    payload.merge(json::parse(R"({"title":"T","bundleIdentifier":"b","parentApplicationBundleIdentifier":""})"), true);
    auto info = payload.nowPlayingInfo(0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bundleID, u"b");
    EXPECT_EQ(info->artist, u"");
    EXPECT_EQ(info->album, u"");
    EXPECT_FALSE(info->artworkURL);

    // Once filled, the parent's identifier takes precedence over the bundle's own, so the result
    // changes from b to p although bundleIdentifier is still set.
    payload.parentBundleIdentifier = u"p"_qs;
    payload.artworkData = QByteArray("img");
    info = payload.nowPlayingInfo(0);
    EXPECT_EQ(info->bundleID, u"p");
    EXPECT_EQ(info->artworkData, QByteArray("img"));

    payload.parentBundleIdentifier = u""_qs;
    payload.bundleIdentifier = u""_qs;
    EXPECT_FALSE(payload.nowPlayingInfo(0)->bundleID);
}

// Returns the lines completed by this chunk; an unfinished rest stays in the buffer for the next
// call. The view parameter lets the tests pass string literals directly, without their terminating
// null.
std::vector<QString> feed(LineBuffer& buffer, QByteArrayView chunk) {
    return buffer.append(chunk);
}

TEST(LineBuffer, JoinsLinesAcrossChunks) {
    LineBuffer buffer(1024);
    EXPECT_TRUE(feed(buffer, "abc").empty());
    EXPECT_EQ(feed(buffer, "def\n"), std::vector<QString>{u"abcdef"_qs});
    // Each newline ends a line of its own, so two in a row give two entries rather than being
    // merged.
    EXPECT_EQ(feed(buffer, "\n\n"), (std::vector<QString>{u""_qs, u""_qs}));
    // Only the newline is removed. A carriage return before it stays part of the line, and the
    // unfinished z waits in the buffer.
    EXPECT_EQ(feed(buffer, "x\r\ny\nz"), (std::vector<QString>{u"x\r"_qs, u"y"_qs}));
    EXPECT_EQ(buffer.buffer, QByteArray("z"));
}

TEST(LineBuffer, SkipsOverLongLinesAndInvalidUtf8) {
    // The limit counts the bytes held without a newline. Five of them exceed it, so the buffer
    // drops what it has and skips ahead to the next newline: 67 still belongs to the over-long
    // line, and ab is the first line returned.
    LineBuffer buffer(4);
    EXPECT_TRUE(feed(buffer, "12345").empty());
    EXPECT_TRUE(buffer.discarding);
    EXPECT_EQ(feed(buffer, "67\nab\n"), std::vector<QString>{u"ab"_qs});
    EXPECT_FALSE(buffer.discarding);

    EXPECT_TRUE(feed(buffer, "1234").empty());  // exactly the limit stays
    EXPECT_FALSE(buffer.discarding);
    EXPECT_EQ(feed(buffer, "\n"), std::vector<QString>{u"1234"_qs});

    // A line ended in the same chunk is returned whatever its length.
    EXPECT_EQ(feed(buffer, "longer line\n"), std::vector<QString>{u"longer line"_qs});

    // A line that is not valid UTF-8 is left out entirely instead of being returned with
    // replacement characters, and the line after it is unaffected.
    EXPECT_EQ(feed(buffer, "\xff\xfe\nok\n"), std::vector<QString>{u"ok"_qs});
    // A character split across chunks is joined before decoding.
    LineBuffer utf8(16);
    feed(utf8, "\xc3");
    EXPECT_EQ(feed(utf8, "\xa9\n"), std::vector<QString>{u"\u00e9"_qs});
}

TEST(LineBuffer, FeedsTheStreamLineByLine) {
    LineBuffer buffer(1 << 20);
    AdapterStream stream;
    int changes = 0;
    // The first chunk ends in the middle of the key "title", so no line is complete and nothing
    // reaches the stream. The second chunk finishes that report and adds one of an unknown type,
    // which accounts for the one change and the one rejected line.
    for (const char* chunk : {R"({"type":"data","payload":{"ti)", R"(tle":"Split"}})"
                                                                  "\n"
                                                                  R"({"type":"x"})"
                                                                  "\n"}) {
        for (const auto& line : buffer.append(chunk)) {
            changes += stream.ingest(line) ? 1 : 0;
        }
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(stream.payload.title, u"Split");
    EXPECT_EQ(stream.rejectedLines, 1);
}

TEST(AdapterCommandLine, StreamAndTransportCommands) {
    EXPECT_EQ(AdapterCommandLine::interpreterPath, QLatin1String("/usr/bin/perl"));
    EXPECT_EQ(AdapterCommandLine::streamArguments(u"/s"_qs, u"/f"_qs),
              (QStringList{u"/s"_qs, u"/f"_qs, u"stream"_qs, u"--micros"_qs, u"--debounce=40"_qs}));
    // Only commands without an argument have a number to send. Seeking and setting the position
    // have none, because they go through the separate seek form with a target in micros.
    EXPECT_EQ(AdapterCommandLine::mediaRemoteCommand(NowPlayingCommand::togglePlayPause()), 2u);
    EXPECT_EQ(AdapterCommandLine::mediaRemoteCommand(NowPlayingCommand::nextTrack()), 4u);
    EXPECT_EQ(AdapterCommandLine::mediaRemoteCommand(NowPlayingCommand::previousTrack()), 5u);
    EXPECT_FALSE(AdapterCommandLine::mediaRemoteCommand(NowPlayingCommand::seek(1)));
    EXPECT_FALSE(AdapterCommandLine::mediaRemoteCommand(NowPlayingCommand::setPosition(1)));
}

TEST(AdapterCommandLine, CommandArguments) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Sets just the two values that the target calculation depends on, and wraps the result so
    // that a row can pass nullopt when no track is known.
    const auto info = [](std::optional<double> elapsed, std::optional<double> duration) {
        return std::optional(makeInfo({.duration = duration, .elapsed = elapsed}));
    };
    struct Case {
        const char* name;
        NowPlayingCommand command;
        std::optional<NowPlayingInfo> current;
        // The arguments expected after the script and framework paths; nullopt means the command
        // cannot be carried out and no argument list may be produced.
        std::optional<QStringList> tail;
    };
    const auto seekTo = [](const char* micros) {
        return std::optional(QStringList{u"seek"_qs, QString::fromLatin1(micros)});
    };
    // A relative seek needs a known position, an absolute one does not. Targets are held between 0
    // and half a second before the end: 3 - 10 becomes 0, 400 in a track of 300 becomes 299.5, and
    // a track of 0.2 leaves only 0. Without info there is no upper bound, so 7 passes unchanged. A
    // target of 1e14 seconds would be 1e20 micros, beyond the int64 maximum of about 9.2e18, and
    // is refused like NaN and infinity.
    const std::vector<Case> cases = {
        {"play/pause", NowPlayingCommand::togglePlayPause(), std::nullopt, QStringList{u"send"_qs, u"2"_qs}},
        {"next", NowPlayingCommand::nextTrack(), std::nullopt, QStringList{u"send"_qs, u"4"_qs}},
        {"previous", NowPlayingCommand::previousTrack(), std::nullopt, QStringList{u"send"_qs, u"5"_qs}},
        {"seek back past the start", NowPlayingCommand::seek(-10), info(3, 300), seekTo("0")},
        {"seek forward", NowPlayingCommand::seek(10), info(3, 300), seekTo("13000000")},
        {"seek without position", NowPlayingCommand::seek(10), info(std::nullopt, 300), std::nullopt},
        {"seek without info", NowPlayingCommand::seek(10), std::nullopt, std::nullopt},
        {"set past the end", NowPlayingCommand::setPosition(400), info(3, 300), seekTo("299500000")},
        {"set on a tiny track", NowPlayingCommand::setPosition(1), info(0, 0.2), seekTo("0")},
        {"set micros rounded", NowPlayingCommand::setPosition(2.25), info(std::nullopt, std::nullopt), seekTo("2250000")},
        {"set without info", NowPlayingCommand::setPosition(7), std::nullopt, seekTo("7000000")},
        {"not finite target", NowPlayingCommand::setPosition(nan), info(3, 300), std::nullopt},
        {"infinite target", NowPlayingCommand::setPosition(inf), info(3, 300), std::nullopt},
        {"target beyond int64 micros", NowPlayingCommand::setPosition(1e14), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arguments =
            AdapterCommandLine::commandArguments(c.command, c.current, u"/s"_qs, u"/f"_qs);
        // Ends the test on a mismatch, so the tail is known to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(arguments.has_value(), c.tail.has_value());
        if (arguments) {
            EXPECT_EQ(*arguments, QStringList({u"/s"_qs, u"/f"_qs}) + *c.tail);
        }
    }
}

TEST(RestartBackoff, DoublesThenGivesUpAndResetsAfterAStableRun) {
    // The arguments are the first delay, the largest delay, the run time that counts as stable,
    // and the number of restarts granted in a row.
    RestartBackoff backoff(1, 60, 30, 6);
    double now = 100;
    std::vector<std::optional<double>> delays;
    // Each run lasts 5 seconds, short of the stable 30, so every end counts as another failure.
    // The delay doubles from 1 to 32 over six restarts, and the seventh request gets none.
    for (int run = 0; run < 7; ++run) {
        backoff.markStarted(now);
        now += 5;
        delays.push_back(backoff.nextDelay(now));
    }
    EXPECT_EQ(delays, (std::vector<std::optional<double>>{1, 2, 4, 8, 16, 32, std::nullopt}));
    EXPECT_TRUE(backoff.exhausted());

    // A run of exactly the stable time starts the count afresh.
    backoff.markStarted(now);
    now += 30;
    EXPECT_EQ(backoff.nextDelay(now), 1.0);
    EXPECT_FALSE(backoff.exhausted());

    // Compared as a whole with a new object, so a reset must not leave anything of the earlier
    // runs behind in the state.
    backoff.reset();
    EXPECT_EQ(backoff, RestartBackoff(1, 60, 30, 6));
}

TEST(RestartBackoff, CapsAtTheMaximumAndEndWithoutStartCounts) {
    RestartBackoff backoff(10, 25, 30, 10);
    EXPECT_EQ(backoff.nextDelay(0), 10.0);  // no start recorded: still a failure
    EXPECT_EQ(backoff.nextDelay(0), 20.0);
    // Doubling would give 40 here, which is cut to the maximum of 25.
    EXPECT_EQ(backoff.nextDelay(0), 25.0);
}

}  // namespace
}  // namespace orbly
