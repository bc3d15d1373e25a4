/*
 * Checks the reading of time-tagged lyrics, from a single tag up to whole texts, then the lookups
 * that turn a playhead into a line, the finding and decoding of lyrics files, and lyrics carried
 * in a player's metadata. Parsed results are mostly compared as whole lists against lists built by
 * lines(), which covers time, text and order in one check, with PrintTo making a mismatch
 * readable. The tests share no state, so they can run in any order.
 */
#include "kit/media/lyrics.h"

#include "tests/kit/media/media_text_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {

// Found by GoogleTest through argument-dependent lookup, so it lives beside LyricLine.
void PrintTo(const LyricLine& line, std::ostream* out) {
    *out << line.time << " " << line.text.toStdString();
}

namespace {

// Keeps the items in the order given and sorts nothing, so callers must write expected lines in
// the order the parser should return them.
QList<LyricLine> lines(std::initializer_list<std::pair<double, const char*>> items) {
    QList<LyricLine> result;
    for (const auto& [time, text] : items) {
        result.append({time, QString::fromUtf8(text)});
    }
    return result;
}

TEST(LRCParser, TimeTags) {
    struct Case {
        const char* tag;
        std::optional<double> seconds;
    };
    // Three fields can mean two things. 01:02:03 is minutes, seconds and hundredths, 60 + 2 + 0.03
    // = 62.03, but a one-digit first field or a point in the last makes the first field hours:
    // 1:02:03 is 3600 + 120 + 3 = 3723. Minutes may pass 59 when they lead, as in 75:00.00, while
    // seconds of 60 are refused.
    const Case cases[] = {
        {"01:02.50", 62.5},   {"01:02,50", 62.5},  {"01:02:03", 62.03},  {"01:02:60", 62.6},
        {"1:02:03", 3723},    {"01:02:30.5", 3750.5}, {"75:00.00", 4500}, {"00:59.99", 59.99},
        {"0:5.", 5},          {"0:.5", 0.5},       {"01:60.00", std::nullopt}, {"01:60:00", std::nullopt},
        {"a1:02", std::nullopt}, {"01::02", std::nullopt}, {"1:2:3:4", std::nullopt}, {"00:60.00", std::nullopt},
        {"0:.", std::nullopt}, {"0:1.2.3", std::nullopt}, {"ti:Song", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto seconds = LRCParser::time(QString::fromUtf8(c.tag));
        // Stops the test on a mismatch, so the line below never dereferences an empty expectation.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.tag;
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-9) << c.tag;
        }
    }
    // Offsets are in milliseconds and come back in seconds, 250 / 1000 = 0.25. The key's case and
    // a space after the colon don't matter.
    EXPECT_EQ(LRCParser::offset(u"offset:+250"), 0.25);
    EXPECT_EQ(LRCParser::offset(u"OFFSET: -100"), -0.1);
    // An exponent is accepted, but infinity and hexadecimal are not, though some number parsers
    // would take them.
    EXPECT_EQ(LRCParser::offset(u"offset:1e3"), 1.0);
    EXPECT_FALSE(LRCParser::offset(u"offset:abc"));
    EXPECT_FALSE(LRCParser::offset(u"offset:inf"));
    EXPECT_FALSE(LRCParser::offset(u"offset:0x10"));
    EXPECT_FALSE(LRCParser::offset(u"offsets:10"));
    // Only angle brackets around a valid time are removed, and the spaces between words stay.
    // Other brackets belong to the text.
    EXPECT_EQ(LRCParser::stripWordTimings(u"<00:01.00>Hello <00:01.50>world"), "Hello world");
    EXPECT_EQ(LRCParser::stripWordTimings(u"a <b> c"), "a <b> c");
    EXPECT_EQ(LRCParser::stripWordTimings(u"x < y"), "x < y");
}

TEST(LRCParser, Files) {
    const auto parsed = LRCParser::parse(u"[ti:Song]\n[00:12.00]Line one\n[00:17.20][01:05.00]Chorus\n");
    ASSERT_TRUE(parsed);
    // A line with two tags yields two entries with the same text, sorted by time among the others;
    // 01:05.00 is 65.
    EXPECT_EQ(parsed->lines, lines({{12, "Line one"}, {17.2, "Chorus"}, {65, "Chorus"}}));

    const auto unordered = LRCParser::parse(u"[00:20.00]c\n[00:10.00]a\n[00:10.00]b\n");
    // Lines with equal times keep their order in the text, so the sort must be stable.
    EXPECT_EQ(unordered->lines, lines({{10, "a"}, {10, "b"}, {20, "c"}}));

    EXPECT_FALSE(LRCParser::parse(u"[ar:Band]\n[ti:Song]\nno tags\n"));
    EXPECT_FALSE(LRCParser::parse(u""));

    // The offset applies to every line, also to those before it.
    const auto shifted = LRCParser::parse(u"[00:00.20]a\n[00:03.00]b\n[offset:500]\n");
    // A positive offset makes lines come earlier: 3 - 0.5 = 2.5, and 0.2 - 0.5 would be negative,
    // so it is held at 0.
    EXPECT_EQ(shifted->lines, lines({{0, "a"}, {2.5, "b"}}));

    const auto edges = LRCParser::parse(u"  [00:05.00]  \n[00:05.00][broken\n[00:60.00]x\n[1:2:3:4]x\n"
                                        u"[00:59.99]y\n[00:01.00] [00:02.00]z\n[00:07.00]<00:07.50>word <b>");
    // A tag without words stays as an empty line, whereas a line whose only tag is invalid is
    // dropped. Tags must follow each other directly: after the space, [00:02.00] is plain text.
    EXPECT_EQ(edges->lines, lines({{1, "[00:02.00]z"}, {5, ""}, {5, "[broken"}, {7, "word <b>"}, {59.99, "y"}}));

    // A leading byte order mark is skipped, and CRLF and a lone CR both end a line.
    const auto windows = LRCParser::parse(u"\uFEFF[00:01.00]a\r\n[00:02.00]b\r[00:03.00]c");
    EXPECT_EQ(windows, LRCParser::parse(u"[00:01.00]a\n[00:02.00]b\n[00:03.00]c"));
}

// Times no double holds are no times, so every line time stays finite.
TEST(LRCParser, HugeTimesAreRefused) {
    // 400 nines lie far above the largest double, about 1.8e308.
    const QString digits400(400, QLatin1Char('9'));
    for (const QString& tag : {digits400 + QStringLiteral(":00.00"), digits400 + QStringLiteral(":00:00"),
                               QStringLiteral("00:") + digits400 + QStringLiteral(":00")}) {
        EXPECT_FALSE(LRCParser::time(tag)) << tag.size();
    }
    EXPECT_FALSE(LRCParser::parse(QLatin1Char('[') + digits400 + QStringLiteral(":00.00]x\n")));
    const auto rest = LRCParser::parse(QLatin1Char('[') + digits400 + QStringLiteral(":00.00][00:02.00]x\n[00:01.00]y"));
    // A refused tag doesn't cost the line its other tags, so x still appears at 2.
    EXPECT_EQ(rest->lines, lines({{1, "y"}, {2, "x"}}));
    EXPECT_EQ(LRCParser::stripWordTimings(QLatin1Char('<') + digits400 + QStringLiteral(":00.00>a")),
              QLatin1Char('<') + digits400 + QStringLiteral(":00.00>a"));

    // Hours (the third field has a point, so not hundredths) that are finite on their own,
    // pushed past the largest double by an offset.
    const QString hours = QStringLiteral("499") + QString(302, QLatin1Char('0'));
    // 4.99e304 hours are 1.7964e308 seconds, just below the largest double of about 1.7977e308.
    // The negative offset adds 1.797e305 seconds, giving about 1.7982e308, which overflows. The
    // finiteness check therefore has to come after the offset is applied, not just when the tag is
    // read.
    const auto pushed = LRCParser::parse(QStringLiteral("[offset:-1.797e308]\n[") + hours +
                                         QStringLiteral(":00:00.0]x\n[00:01.00]y"));
    ASSERT_TRUE(pushed);
    ASSERT_EQ(pushed->lines.size(), 1);
    EXPECT_EQ(pushed->lines[0].text, "y");
    EXPECT_TRUE(std::isfinite(pushed->lines[0].time));
    // Once its only line is dropped, a text counts as having no lyrics at all.
    EXPECT_FALSE(LRCParser::parse(QStringLiteral("[offset:-1.797e308]\n[") + hours + QStringLiteral(":00:00.0]x")));
}

TEST(SyncedLyrics, Lookup) {
    const SyncedLyrics lyrics(lines({{10, "a"}, {20, "b"}, {20, "c"}, {30, "d"}}));
    EXPECT_FALSE(lyrics.lineIndex(9.99));
    EXPECT_EQ(lyrics.lineIndex(10), 0);
    EXPECT_EQ(lyrics.lineIndex(15), 0);
    // Where several lines share a time, the last one wins: at 20 both b and c have started, so the
    // answer is index 2.
    EXPECT_EQ(lyrics.lineIndex(20), 2);
    EXPECT_EQ(lyrics.lineIndex(1000), 3);
    EXPECT_FALSE(lyrics.lineIndex(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(SyncedLyrics().lineIndex(0));
    // The next time is strictly later than the one asked for, so a caller waiting for it can't get
    // the present moment back.
    EXPECT_EQ(lyrics.nextTime(10), 20);
    EXPECT_EQ(lyrics.nextTime(0), 10);
    EXPECT_FALSE(lyrics.nextTime(30));
    EXPECT_TRUE((Lyrics{lyrics}).isSynced());
    EXPECT_FALSE((Lyrics{PlainLyrics(u"a")}).isSynced());
}

TEST(PlainLyrics, TidiesAndEstimates) {
    const PlainLyrics lyrics(u"\n\n  A \n\n\r\n\nB\t\n\n");
    // The inner parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(lyrics.lines, (QStringList{"A", "", "B"}));
    const PlainLyrics four(u"1\n2\n3\n4");
    EXPECT_EQ(four.lineIndex(0.1), 0);
    // The argument is the fraction played, scaled by the line count and rounded down: 0.5 * 4 = 2.
    // At 1 the product is 4, which is held to the last index, 3.
    EXPECT_EQ(four.lineIndex(0.5), 2);
    EXPECT_EQ(four.lineIndex(1), 3);
    EXPECT_EQ(four.lineIndex(2), 3);
    // Unlike the synced lookup, this one answers 0 rather than nothing for NaN or an empty text.
    EXPECT_EQ(four.lineIndex(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(PlainLyrics(u"").lineIndex(0.5), 0);
}

TEST(LyricsSidecar, CandidatesAndDecoding) {
    EXPECT_EQ(LyricsSidecar::candidates(QStringLiteral("/Music/song.mp3")),
              (QStringList{"/Music/song.lrc", "/Music/song.LRC", "/Music/song.mp3.lrc"}));
    // The dot in the folder name is not taken for an extension. Without an extension, replacing
    // and appending give the same name, so it is listed once.
    EXPECT_EQ(LyricsSidecar::candidates(QStringLiteral("/Music/v1.0/track")),
              (QStringList{"/Music/v1.0/track.lrc", "/Music/v1.0/track.LRC"}));
    EXPECT_TRUE(LyricsSidecar::candidates(QString()).isEmpty());

    // The last character lies beyond 16 bits and takes two UTF-16 units, so the byte loops below
    // cover surrogate pairs too.
    const QString text = QStringLiteral("[00:01.00]Caf\u00E9 \U0001F3B5");
    QByteArray little("\xFF\xFE", 2);
    QByteArray big("\xFE\xFF", 2);
    for (const QChar c : text) {
        little.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
        big.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    }
    EXPECT_EQ(LyricsSidecar::decode(little), text);
    EXPECT_EQ(LyricsSidecar::decode(big), text);
    EXPECT_EQ(LRCParser::parse(*LyricsSidecar::decode(little))->lines, lines({{1, "Caf\u00E9 \U0001F3B5"}}));
    // An odd byte left over makes the whole text unreadable; it is not cut off.
    EXPECT_FALSE(LyricsSidecar::decode(little + QByteArray("\x41", 1)));
    EXPECT_FALSE(LyricsSidecar::decode(QByteArray("\xFF\xFE\x3D\xD8", 4)));  // a lone high surrogate
    EXPECT_EQ(LyricsSidecar::decode(text.toUtf8()), text);
    // A lone E9 is not valid UTF-8, so the bytes are read one per character, where E9 is é.
    EXPECT_EQ(LyricsSidecar::decode(QByteArray("Caf\xE9", 4)), QStringLiteral("Caf\u00E9"));
}

TEST(MprisLyrics, ReadsMetadata) {
    const QVariantMap metadata{{"xesam:title", QStringLiteral("Song")},
                               {"xesam:url", QStringLiteral("file:///home/ann/Music/My%20Song.flac")},
                               {"xesam:asText", QStringLiteral("\nLa la\n")}};
    // The file address becomes a decoded local path, but the text is passed on untrimmed.
    EXPECT_EQ(MprisLyrics::read(metadata),
              (MprisLyrics::Result{QStringLiteral("Song"), QStringLiteral("/home/ann/Music/My Song.flac"),
                                   QStringLiteral("\nLa la\n")}));
    QVariantMap stream = metadata;
    stream.insert(QStringLiteral("xesam:url"), QStringLiteral("https://radio.example/stream"));
    stream.insert(QStringLiteral("xesam:asText"), QStringLiteral(" \n "));
    // Text made of white space alone gives no result, even with a title present.
    EXPECT_FALSE(MprisLyrics::read(stream));
    stream.insert(QStringLiteral("xesam:asText"), QStringLiteral("words"));
    EXPECT_EQ(MprisLyrics::read(stream), (MprisLyrics::Result{QStringLiteral("Song"), std::nullopt,
                                                              QStringLiteral("words")}));
}

}  // namespace
}  // namespace orbly
