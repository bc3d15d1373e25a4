/*
 * Checks the Markdown export of a call transcript by comparing rendered text with exact expected
 * strings. Documents start from weeklySync(), a call that begins on March 4, 2025 at 9:15 UTC, and
 * tests change the fields they are about before passing the document on. Escaping, grouping,
 * speaker names and file names are also checked apart from a full document. Locale and time zone
 * go in as arguments, while the language comes from the bundle that the fixture installs first.
 */
#include "kit/transcripts/transcript_markdown.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/transcripts/transcript_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::turn;
using testing::utcTime;
using testing::weeklySync;
using Speaker = TranscriptSpeaker;
namespace Markdown = TranscriptMarkdown;

// Fixed so that expected dates don't depend on the machine: twelve-hour times with U+202F, a
// narrow no-break space, before AM and PM.
const QLocale kAmerican(QLocale::English, QLocale::UnitedStates);
const QTimeZone kUtc = QTimeZone::utc();
const QString kProvenance =
    u"_Transcribed on this computer by Orbly. Participants were told at the start. No audio was kept._"_s;

// The bundle is shared by the whole process, so it is set before each test; otherwise the English
// headings would depend on what was installed earlier.
class TranscriptMarkdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }
};

TEST_F(TranscriptMarkdownTest, RendersTheWholeDocument) {
    TranscriptDocument document = weeklySync();
    document.endedAt = utcTime(9, 47);
    // The first action item has an assignee and a due text; the second has an empty assignee and
    // no due text, which must leave neither brackets nor a dot behind.
    document.summary = TranscriptSummary{{u"Budget is *tight*"_s},
                                         {u"Ship v2"_s},
                                         {{Uuid::random(), u"Send deck"_s, u"Ana"_s, u"Friday"_s},
                                          {Uuid::random(), u"Book room"_s, u""_s, std::nullopt}},
                                         utcTime(10, 0),
                                         u"apple.foundationModels"_s};
    // Joining needs the same speaker, the same label and a gap of at most 2 s between one end and
    // the next start. The gaps to watch are 3.5 - 1.5 = 2.0, 10.01 - 8 = 2.01 and 12.5 - 12 = 0.5,
    // so the last split comes from the label alone.
    document.turns = {
        turn(Speaker::you, u"Hello everyone"_s, 0, 1.5),
        turn(Speaker::you, u"# agenda first"_s, 3.5, 5),  // 2.0 s later: joins
        turn(Speaker::call, u"Thanks"_s, 6, 8, true, true, u"Speaker 2"_s),
        turn(Speaker::call, u"Next"_s, 10.01, 12, true, false, u"Speaker 2"_s),  // 2.01 s later: apart
        turn(Speaker::call, u"Hi"_s, 12.5, 13),                                   // no label: apart
        turn(Speaker::you, u"um"_s, 13, 14, false),                              // partial: left out
        turn(Speaker::you, u"Late note"_s, 3725, 3726, true, true),
    };

    // Times are cut to whole seconds, so 10.01 becomes 0:10, and 3725 = 3600 + 2 * 60 + 5 becomes
    // 1:02:05. A starred turn appears twice, under its own heading and with a star in the
    // transcript.
    const QString expected = u"# Call transcript: Weekly sync\n"
                             "\n"
                             "March 4, 2025, 9:15\u202fAM\u20139:47\u202fAM \u00b7 Zoom\n"
                             "\n"_s +
                             kProvenance +
                             u"\n"
                             "\n"
                             "## Summary\n"
                             "\n"
                             "- Budget is \\*tight\\*\n"
                             "\n"
                             "## Decisions\n"
                             "\n"
                             "- Ship v2\n"
                             "\n"
                             "## Action items\n"
                             "\n"
                             "- [ ] Send deck (Ana) \u00b7 Friday\n"
                             "- [ ] Book room\n"
                             "\n"
                             "## Starred moments\n"
                             "\n"
                             "- [0:06] Thanks\n"
                             "- [1:02:05] Late note\n"
                             "\n"
                             "## Transcript\n"
                             "\n"
                             "**[0:00] You:** Hello everyone \\# agenda first\n"
                             "\n"
                             "**[0:06] Call \u00b7 Speaker 2:** Thanks \u2605\n"
                             "\n"
                             "**[0:10] Call \u00b7 Speaker 2:** Next\n"
                             "\n"
                             "**[0:12] Call:** Hi\n"
                             "\n"
                             "**[1:02:05] You:** Late note \u2605\n"_s;
    // The first option switches the summary sections on, the second the transcript.
    EXPECT_EQ(Markdown::render(document, Markdown::Options(true, true), kAmerican, kUtc), expected);
}

TEST_F(TranscriptMarkdownTest, SectionsComeAndGoWithTheirContent) {
    // Stops before the line break, so each expectation spells out whether a section or only the
    // final newline follows.
    const QString head = u"# Call transcript: Weekly sync\n\nMarch 4, 2025, 9:15\u202fAM \u00b7 Zoom\n\n"_s + kProvenance;

    // Nothing to show: the transcript heading ends the text.
    const TranscriptDocument empty = weeklySync();
    EXPECT_EQ(Markdown::render(empty, Markdown::Options(true, true), kAmerican, kUtc),
              head + u"\n\n## Transcript\n"_s);
    EXPECT_EQ(Markdown::render(empty, Markdown::Options(false, false), kAmerican, kUtc), head + u"\n"_s);

    // Decisions only: right after the provenance line.
    TranscriptDocument decisionsOnly = weeklySync();
    // Empty points and empty action items must not leave a heading behind.
    decisionsOnly.summary = TranscriptSummary{{}, {u"Ship v2"_s}, {}, utcTime(10, 0), u"m"_s};
    EXPECT_EQ(Markdown::render(decisionsOnly, Markdown::Options(true, false), kAmerican, kUtc),
              head + u"\n\n## Decisions\n\n- Ship v2\n"_s);
    EXPECT_EQ(Markdown::render(decisionsOnly, Markdown::Options(false, false), kAmerican, kUtc), head + u"\n"_s);

    // Starred moments whatever the options.
    TranscriptDocument starred = decisionsOnly;
    // 59.9 s is shown as 0:59, not rounded up to 1:00. The second turn is starred but partial, so
    // it is left out here as it is in the transcript.
    starred.turns = {turn(Speaker::you, u"Keep this"_s, 59.9, 61, true, true),
                     turn(Speaker::you, u"Not final"_s, 70, 71, false, true)};
    EXPECT_EQ(Markdown::render(starred, Markdown::Options(false, false), kAmerican, kUtc),
              head + u"\n\n## Starred moments\n\n- [0:59] Keep this\n"_s);
}

TEST_F(TranscriptMarkdownTest, MetaLineNamesTheAppOrTheHost) {
    // The app name wins over the host whenever it is set, even if empty, so that row ends in a
    // bare separator. With neither, the separator goes too. In Tokyo, nine hours ahead, 15:30
    // becomes 12:30 AM of the next day, yet only the start carries a date.
    const struct {
        const char* name;
        std::optional<QString> appName;
        std::optional<QString> webHost;
        std::optional<QDateTime> endedAt;
        QTimeZone zone;
        const char16_t* line;
    } cases[] = {
        {"app", u"Zoom"_s, u"zoom.us"_s, std::nullopt, kUtc, u"March 4, 2025, 9:15\u202fAM \u00b7 Zoom"},
        {"host", std::nullopt, u"meet.google.com"_s, std::nullopt, kUtc,
         u"March 4, 2025, 9:15\u202fAM \u00b7 meet.google.com"},
        {"empty app name", u""_s, u"meet.google.com"_s, std::nullopt, kUtc, u"March 4, 2025, 9:15\u202fAM \u00b7 "},
        {"neither", std::nullopt, std::nullopt, utcTime(10, 5), kUtc, u"March 4, 2025, 9:15\u202fAM\u201310:05\u202fAM"},
        {"other zone, across midnight", u"A_B"_s, std::nullopt, utcTime(15, 30), QTimeZone("Asia/Tokyo"),
         u"March 4, 2025, 6:15\u202fPM\u201312:30\u202fAM \u00b7 A\\_B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranscriptDocument document = weeklySync();
        document.appName = c.appName;
        document.webHost = c.webHost;
        document.endedAt = c.endedAt;
        const QString text = Markdown::render(document, Markdown::Options(false, false), kAmerican, c.zone);
        EXPECT_EQ(text.split(u'\n')[2], QString::fromUtf16(c.line));
    }
}

TEST_F(TranscriptMarkdownTest, Escapes) {
    // Some characters are escaped anywhere, others only where they could start a Markdown list: a
    // leading plus or minus, or the dot after leading digits. So "12. item. 2." has only its first
    // dot escaped, and "-3.5" only its minus, as its digits no longer come first. U+0663, an
    // Arabic-Indic digit, counts as a digit. CR LF or a lone LF becomes one space, while a lone CR
    // stays.
    const struct {
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {u"a*b#c", u"a\\*b\\#c"},
        {u"_[x]_ <y> |`z`", u"\\_\\[x\\]\\_ \\<y\\> \\|\\`z\\`"},
        {u"back\\slash", u"back\\\\slash"},
        {u"-x", u"\\-x"},
        {u"+1", u"\\+1"},
        {u"a-b+c", u"a-b+c"},
        {u"3.", u"3\\."},
        {u"1.5 hours", u"1\\.5 hours"},
        {u"12. item. 2.", u"12\\. item. 2."},
        {u"about 1.5 hours", u"about 1.5 hours"},
        {u"\u0663.5", u"\u0663\\.5"},
        {u".5", u".5"},
        {u"-3.5", u"\\-3.5"},
        {u"one\r\ntwo\nthree\rfour", u"one two three\rfour"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Markdown::escape(QString::fromUtf16(c.text)), QString::fromUtf16(c.escaped))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST_F(TranscriptMarkdownTest, GroupsAndSpeakerNames) {
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // With a limit of 2 s, b starts 1 s before a ends and c starts 8 - 6 = 2 s after b ends, so
    // both join: the limit itself is still close enough.
    std::vector<TranscriptTurn> turns{turn(Speaker::you, u"a"_s, 0, 5), turn(Speaker::you, u"b"_s, 4, 6),
                                      turn(Speaker::you, u"c"_s, 8, 9)};
    turns.push_back(turn(Speaker::you, u"d"_s, 9, 10));
    turns.back().start = nan;  // a NaN gap never joins
    const auto groups = Markdown::groupTurns(turns, 2);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 3u);  // an overlap and a 2 s gap join
    EXPECT_EQ(groups[1].front().text, u"d"_s);
    EXPECT_TRUE(Markdown::groupTurns({}, 2).empty());

    // A label is ignored for the you speaker, an empty one counts as none, and a real one is
    // escaped because the name goes into Markdown.
    EXPECT_EQ(Markdown::speakerName(turn(Speaker::you, u"x"_s, 0, 1, true, false, u"Ana"_s)), u"You"_s);
    EXPECT_EQ(Markdown::speakerName(turn(Speaker::call, u"x"_s, 0, 1)), u"Call"_s);
    EXPECT_EQ(Markdown::speakerName(turn(Speaker::call, u"x"_s, 0, 1, true, false, u""_s)), u"Call"_s);
    EXPECT_EQ(Markdown::speakerName(turn(Speaker::call, u"x"_s, 0, 1, true, false, u"A*B"_s)), u"Call \u00b7 A\\*B"_s);
}

TEST_F(TranscriptMarkdownTest, ExportFileNames) {
    // Unsuitable punctuation, line breaks, control and format characters turn into spaces, and
    // runs of spaces shrink to one. Spaces and dots are then stripped from both ends, and a title
    // with nothing left becomes Call. The cut to 60 comes last, so 59 letters, a space and y end
    // in the space.
    const struct {
        QString title;
        QString cleaned;
    } cases[] = {
        {u"Weekly sync"_s, u"Weekly sync"_s},
        {u"Q3:plan/budget?"_s, u"Q3 plan budget"_s},
        {u". . ."_s, u"Call"_s},
        {u""_s, u"Call"_s},
        {u"  a \\ \"b\" <c> | 50% *  "_s, u"a b c 50"_s},
        {u"..Report.."_s, u"Report"_s},
        {u"line\nbreak\u2028and\u0085more"_s, u"line break and more"_s},
        {u"zero\u200bwidth\ttab\u0000nul"_s, u"zero width tab nul"_s},
        {QString(70, u'x'), QString(60, u'x')},
        // Characters, not code units; nothing is trimmed after the cut.
        {QString(u"e\u0301"_s).repeated(70), QString(u"e\u0301"_s).repeated(60)},
        {QString(59, u'x') + u" y"_s, QString(59, u'x') + u" "_s},
        // The joiner of an emoji sequence is a format character too.
        {u"Café 👩‍👩‍👧 会議"_s, u"Café 👩 👩 👧 会議"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Markdown::cleanFileName(c.title), c.cleaned) << c.title.toStdString();
    }

    TranscriptDocument document = weeklySync();
    // The time takes a dot in place of the colon and follows the zone passed in: 09:15 UTC is
    // 01:15 in Los Angeles.
    EXPECT_EQ(Markdown::exportFileName(document, kUtc), u"Call transcript \u2013 Weekly sync \u2013 2025-03-04 09.15.md"_s);
    EXPECT_EQ(Markdown::exportFileName(document, QTimeZone("America/Los_Angeles")),
              u"Call transcript \u2013 Weekly sync \u2013 2025-03-04 01.15.md"_s);
    // Sixty flags clean to sixty characters, but the name keeps within 255 bytes by whole flags.
    document.title = u"🇩🇪"_s.repeated(70);
    EXPECT_EQ(Markdown::cleanFileName(document.title), u"🇩🇪"_s.repeated(60));
    const QString flags = Markdown::exportFileName(document, kUtc);
    // In UTF-8 the text before the title takes 20 bytes and the text after it 24, which leaves
    // 211. A flag is two code points of four bytes each, so 26 flags take 208 and a 27th would
    // make 260 in all.
    EXPECT_EQ(flags, u"Call transcript \u2013 "_s + u"🇩🇪"_s.repeated(26) + u" \u2013 2025-03-04 09.15.md"_s);
    EXPECT_LE(flags.toUtf8().size(), 255);
    document.title = u"Q3:plan/budget?"_s;
    // Nine hours later this is 08:59:59.999 in the next year. Seconds are dropped and not rounded,
    // or the name would say 09.00.
    document.startedAt = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59, 999), kUtc);
    EXPECT_EQ(Markdown::exportFileName(document, QTimeZone("Asia/Tokyo")),
              u"Call transcript \u2013 Q3 plan budget \u2013 2026-01-01 08.59.md"_s);
}

}  // namespace
}  // namespace orbly
