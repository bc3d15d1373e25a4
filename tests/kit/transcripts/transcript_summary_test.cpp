/*
 * Checks the steps around summarising a call: final turns are packed into chunks within a
 * character and a time limit, prompts are built from the chunks, battery state decides whether to
 * run, and the resulting summary is filtered against what was said. The filter tests rest on two
 * sets taken from the transcript, its word tokens and its digit runs, and Guard::summary applies
 * the same ideas to a whole candidate. Turns come from the shared test helpers, and the expected
 * values sit right at the limits, so moving a threshold by one breaks a case.
 */
#include "kit/transcripts/transcript_summary.h"

#include "kit/transcripts/transcript_assembler.h"
#include "tests/kit/transcripts/transcript_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::turn;
using testing::utcTime;
using Speaker = TranscriptSpeaker;
namespace Plan = TranscriptSummaryPlan;
namespace Guard = TranscriptSummaryGuard;

// Counts UTF-16 code units, which equals the character count only because its caller passes plain
// ASCII.
std::vector<qsizetype> lengths(const QStringList& pieces) {
    std::vector<qsizetype> result;
    for (const QString& piece : pieces) {
        result.push_back(piece.size());
    }
    return result;
}

TEST(TranscriptSummaryPlan, Chunks) {
    EXPECT_TRUE(Plan::chunks({}, Plan::maxCharacters, Plan::maxSeconds).empty());
    // A turn that is not final adds no text, so a transcript holding just that gives no chunk at
    // all.
    EXPECT_TRUE(Plan::chunks({turn(Speaker::you, u"partial"_s, 0, 1, false)}, 5000, 600).empty());

    const std::vector<TranscriptTurn> two{turn(Speaker::you, u"hello"_s, 0, 5),
                                          turn(Speaker::call, u"hi there"_s, 5, 9, true, false, u"Speaker 2"_s)};
    // Turns that fit are joined with a line feed, and the chunk runs from the first turn's start
    // to the last one's end. A label appears in brackets after the speaker.
    EXPECT_EQ(Plan::chunks(two, 5000, 600),
              (std::vector<TranscriptChunk>{{0, 9, u"You: hello\nCall (Speaker 2): hi there"_s}}));

    // The span limit: a turn ending at 600 s joins the chunk from 0 s, one ending at 600.5 s does not.
    const std::vector<TranscriptTurn> timed{turn(Speaker::you, u"a"_s, 0, 1), turn(Speaker::call, u"b"_s, 590, 600),
                                            turn(Speaker::call, u"c"_s, 600, 600.5)};
    EXPECT_EQ(Plan::chunks(timed, 5000, 600),
              (std::vector<TranscriptChunk>{{0, 600, u"You: a\nCall: b"_s}, {600, 600.5, u"Call: c"_s}}));

    // A long text without spaces: pieces of 5000 − "You".length − 2, each line a chunk.
    const auto chunks = Plan::chunks({turn(Speaker::you, QString(12000, u'x'), 10, 70)}, 5000, 600);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].text, u"You: "_s + QString(4995, u'x'));
    EXPECT_EQ(chunks[1].text, u"You: "_s + QString(4995, u'x'));
    EXPECT_EQ(chunks[2].text, u"You: "_s + QString(2010, u'x'));
    // Pieces of a split turn keep the whole turn's times; the span is not divided among them.
    EXPECT_EQ(chunks[2].start, 10);
    EXPECT_EQ(chunks[2].end, 70);

    // Characters, not code units: 3000 emoji fit one line of a 5000-character chunk.
    const QString emoji = u"👍"_s.repeated(3000);
    // The emoji take 6000 UTF-16 units but only 3000 characters, 3005 with the prefix. Counting
    // units would split the line and give two chunks.
    EXPECT_EQ(Plan::chunks({turn(Speaker::you, emoji, 0, 1)}, 5000, 600).size(), 1u);
    // The size limit counts each line's feed: two lines of 2499 + 1 characters fit, a third does not.
    const QString word = QString(2494, u'w');
    const std::vector<TranscriptTurn> sized{turn(Speaker::you, word, 0, 1), turn(Speaker::you, word, 1, 2),
                                            turn(Speaker::you, u"z"_s, 2, 3)};
    const auto bySize = Plan::chunks(sized, 5000, 600);
    ASSERT_EQ(bySize.size(), 2u);
    // With two chunks in total and only the third turn here, the first two turns must have shared
    // a chunk.
    EXPECT_EQ(bySize[1].text, u"You: z"_s);
}

TEST(TranscriptSummaryPlan, SplitText) {
    EXPECT_EQ(lengths(Plan::splitText(QString(100, u'a'), 40)), (std::vector<qsizetype>{40, 40, 20}));
    // The joining space counts towards the limit: "aa bb" is exactly 5, and adding " cc" would
    // make 8.
    EXPECT_EQ(Plan::splitText(u"aa bb cc"_s, 5), (QStringList{u"aa bb"_s, u"cc"_s}));
    // Text already within the limit comes back unchanged as one piece, even when it is empty or
    // only spaces. Longer text goes through the word split, where spaces alone leave no words and
    // so no pieces.
    EXPECT_EQ(Plan::splitText(u""_s, 5), QStringList{u""_s});
    EXPECT_EQ(Plan::splitText(u"   "_s, 5), QStringList{u"   "_s});
    EXPECT_TRUE(Plan::splitText(QString(20, u' '), 5).isEmpty());
    // A long word empties the open piece first; its rest starts the next one.
    EXPECT_EQ(Plan::splitText(u"ab cdefghijkl mn"_s, 5), (QStringList{u"ab"_s, u"cdefg"_s, u"hijkl"_s, u"mn"_s}));
    // The 9-letter word leaves a rest of 4. "hijk mn" would be 7 characters, so "mn" opens a new
    // piece.
    EXPECT_EQ(Plan::splitText(u"ab cdefghijk mn"_s, 5), (QStringList{u"ab"_s, u"cdefg"_s, u"hijk"_s, u"mn"_s}));
    // Only U+0020 separates words; a character is never cut.
    EXPECT_EQ(Plan::splitText(u"e\u0301e\u0301e\u0301\te\u0301"_s, 2),
              (QStringList{u"e\u0301e\u0301"_s, u"e\u0301\t"_s, u"e\u0301"_s}));
    // A limit of 0 acts as 1, so the split still moves forward by one character each time.
    EXPECT_EQ(Plan::splitText(u"abc"_s, 0), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
}

TEST(TranscriptSummaryPlan, Prompts) {
    // Pins the length of the fixed text, so an edit that changes it must also update this number.
    EXPECT_EQ(Plan::instructions().size(), 199);
    // The instructions quote the same speaker name that the chunk lines start with.
    EXPECT_TRUE(Plan::instructions().contains(u"(\"You\")"_s));
    // The index counts from 0 but the prompt from 1: index 0 of 3 reads "Part 1 of 3".
    EXPECT_EQ(Plan::chunkPrompt(u"You: hi"_s, 0, 3),
              u"Part 1 of 3 of a call transcript. List the key points, any decisions, and any action items (with "
              "the owner and due date only if they were said).\n\nYou: hi"_s);
    const QString header =
        u"Notes from consecutive parts of one call. Merge them into: up to 6 overview bullets, the decisions, and "
        "the action items. Drop duplicates.\n\n"_s;
    // Parts are numbered from 1 and parted by a blank line, with nothing after the last. An empty
    // list leaves just the header.
    EXPECT_EQ(Plan::mergePrompt({u"first"_s, u"second"_s}), header + u"Part 1:\nfirst\n\nPart 2:\nsecond"_s);
    EXPECT_EQ(Plan::mergePrompt({}), header);
}

TEST(TranscriptSummaryPower, AllowsSummary) {
    // On battery the level must be above 30, so 30 is refused and 31 allowed. An unknown level
    // doesn't block a summary, and on mains power the level is ignored.
    const struct {
        bool onAC;
        std::optional<int> level;
        bool allowed;
    } cases[] = {{false, 30, false}, {false, 31, true}, {false, 5, false},
                 {false, std::nullopt, true}, {true, 5, true}, {true, std::nullopt, true}};
    for (const auto& c : cases) {
        // An unknown level is printed as -1 in a failure message.
        EXPECT_EQ(TranscriptSummaryPower::allowsSummary(c.onAC, c.level), c.allowed)
            << c.onAC << " " << c.level.value_or(-1);
    }
}

TEST(TranscriptSummaryGuard, Helpers) {
    // Any other character ends a run, so "12b" gives 12 and "2025-03" gives two runs, with the
    // leading zero kept. The Arabic-Indic digits are not counted.
    EXPECT_EQ(Guard::digitRuns(u"room 12b, 2025-03 and ٣٤ 7"_s),
              (QSet<QString>{u"12"_s, u"2025"_s, u"03"_s, u"7"_s}));
    EXPECT_TRUE(Guard::digitRuns(u"no digits"_s).isEmpty());
    // The first set must lie within the second, and an empty set lies within anything.
    EXPECT_TRUE(Guard::isSubset({}, {}));
    EXPECT_TRUE(Guard::isSubset({u"a"_s}, {u"a"_s, u"b"_s}));
    EXPECT_FALSE(Guard::isSubset({u"a"_s, u"c"_s}, {u"a"_s, u"b"_s}));
    EXPECT_FALSE(Guard::isSubset({u"a"_s, u"b"_s}, {u"a"_s}));
    // Comparison ignores case and surrounding spaces and tabs, but not a line feed, so "plan\n"
    // counts as different. The first spelling seen is the one kept.
    EXPECT_EQ(Guard::unique({u"Plan"_s, u" plan\t"_s, u"PLAN"_s, u"plan\n"_s, u"Other"_s}),
              (QStringList{u"Plan"_s, u"plan\n"_s, u"Other"_s}));
}

TEST(TranscriptSummaryGuard, Grounding) {
    const QString transcript = u"We agreed the budget review moves to March 14 with Ana Kowalski. 会議 は 明日"_s;
    // Built by the transcript's own tokenizer, so that words in the texts below can match.
    const QStringList tokenList = TranscriptAssembler::tokens(transcript);
    const QSet<QString> tokens(tokenList.begin(), tokenList.end());
    const QSet<QString> numbers = Guard::digitRuns(transcript);
    // Two conditions decide: each number in the text must have been said, and enough of its
    // content words must be known. 2 of 6 is about 33 % and fails, while 2 of 5 is 40 % and
    // passes.
    const struct {
        QString text;
        bool grounded;
    } cases[] = {
        {u"Budget review moves to March"_s, true},
        {u"  Budget review moves to March 14\n"_s, true},
        {u"Budget review moves to March 15"_s, false},                  // a number never said
        {u"Budget review and travel plans and hiring goals"_s, false},  // 2 of 6 content words
        {u"Budget review travel plans hiring"_s, true},                 // 2 of 5: 40 %
        {u"Yes, we do it"_s, false},                                    // no content words
        {u"会議"_s, true},                                              // single CJK characters count
        {u"   "_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Guard::isGrounded(c.text, numbers, tokens), c.grounded) << c.text.toStdString();
    }
    // 280 characters can pass, 281 cannot.
    const QString budget280 = (u"budget review "_s.repeated(20)).trimmed();
    ASSERT_EQ(budget280.size(), 279);
    EXPECT_TRUE(Guard::isGrounded(budget280 + u"w"_s, numbers, tokens));
    EXPECT_FALSE(Guard::isGrounded(budget280 + u"ww"_s, numbers, tokens));

    // Words for the user pass without being spoken. Otherwise each token of a name must be known,
    // so "Ana Nowak" fails on the surname. An owner with no tokens, such as a dash, has nothing to
    // disprove it and passes.
    const struct {
        std::optional<QString> owner;
        bool grounded;
    } owners[] = {
        {std::nullopt, true},     {u"Me"_s, true},       {u" you\t"_s, true},  {u"I"_s, true},
        {u"Ana"_s, true},         {u"ana kowalski"_s, true}, {u"Ana Nowak"_s, false}, {u"Bob"_s, false},
        {u"  "_s, true},          {u"—"_s, true},
    };
    for (const auto& c : owners) {
        EXPECT_EQ(Guard::isOwnerGrounded(c.owner, tokens), c.grounded) << c.owner.value_or(u"<none>"_s).toStdString();
    }
    // With no tokens from the transcript, a name fails but "me" still passes.
    EXPECT_FALSE(Guard::isOwnerGrounded(u"Ana"_s, {}));
    EXPECT_TRUE(Guard::isOwnerGrounded(u"me"_s, {}));
}

TEST(TranscriptSummaryGuard, Summary) {
    // The last turn is not final, so its words must not support anything in the summary.
    const std::vector<TranscriptTurn> turns{
        turn(Speaker::you, u"Alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike"_s, 0, 5),
        turn(Speaker::call, u"november oscar papa quebec romeo sierra tango, by Friday at 5, Ana will send it"_s, 5,
             9, true, false, u"Speaker 2"_s),
        turn(Speaker::call, u"secret plans never final"_s, 9, 10, false)};
    // A subset of the spoken words, each able to stand as a grounded item by itself. Kilo, lima
    // and mike are left out, so index 10 is "november".
    const QStringList words{u"Alpha"_s,   u"bravo"_s,  u"charlie"_s, u"delta"_s, u"echo"_s,    u"foxtrot"_s,
                            u"golf"_s,    u"hotel"_s,  u"india"_s,   u"juliet"_s, u"november"_s, u"oscar"_s,
                            u"papa"_s,    u"quebec"_s, u"romeo"_s,   u"sierra"_s, u"tango"_s};

    TranscriptSummary candidate;
    candidate.generatedAt = utcTime(10, 0, 0, 250);
    candidate.model = u"apple.foundationModels"_s;
    // Overview: duplicates apart only by case and spaces, an ungrounded item, then more than six.
    candidate.overview = {u"Alpha plan"_s, u"  alpha PLAN "_s, u"Secret plans"_s};
    for (int i = 1; i < 9; ++i) {
        candidate.overview.append(words[i]);
    }
    // Nine grounded decisions, words 8 to 16, are one more than the guard keeps.
    for (int i = 0; i < 9; ++i) {
        candidate.decisions.append(words[i + 8]);
    }
    auto item = [](const QString& text, std::optional<QString> owner = std::nullopt,
                   std::optional<QString> due = std::nullopt) {
        return TranscriptActionItem{Uuid::random(), text, std::move(owner), std::move(due)};
    };
    candidate.actionItems = {
        item(u"Send alpha"_s, u"Me"_s, u"Friday at 5"_s),
        item(u"SEND ALPHA"_s),                      // same but for case: dropped
        item(u" Send alpha"_s, u"Bob"_s, u"Monday"_s),  // surrounding space: kept, owner and due cleared
        item(u"Send bravo"_s, u"Ana"_s, u"by Friday at 6"_s),
        item(u"Call 555"_s),                        // ungrounded number
        item(u"Send charlie"_s, u""_s, u"!!"_s),    // blank owner and a due without tokens stay
    };
    // Twelve more grounded items, words 3 to 14, push the list past its limit.
    for (int i = 3; i < 15; ++i) {
        candidate.actionItems.push_back(item(u"Send "_s + words[i]));
    }

    const TranscriptSummary guarded = Guard::summary(candidate, turns);
    EXPECT_EQ(guarded.generatedAt, candidate.generatedAt);
    EXPECT_EQ(guarded.model, candidate.model);
    // "Alpha plan" passes although "plan" was never said. It and words 1 to 5 fill the six places,
    // so words 6 to 8 are dropped.
    EXPECT_EQ(guarded.overview, (QStringList{u"Alpha plan"_s} + words.mid(1, 5)));
    EXPECT_EQ(guarded.decisions, words.mid(8, 8));

    // Of the first six candidates four survive, 0, 2, 3 and 5, which leaves room for eight from
    // the loop: words 3 to 10.
    ASSERT_EQ(guarded.actionItems.size(), 12u);
    EXPECT_EQ(guarded.actionItems[0], candidate.actionItems[0]);
    // The id shows which candidate survived. Unlike the overview, action items are compared
    // without trimming, so the leading space makes this one distinct.
    EXPECT_EQ(guarded.actionItems[1].id, candidate.actionItems[2].id);
    EXPECT_EQ(guarded.actionItems[1].text, u" Send alpha"_s);
    // An owner or due date without support is cleared while the item itself stays: neither Bob nor
    // Monday was mentioned.
    EXPECT_EQ(guarded.actionItems[1].owner, std::nullopt);
    EXPECT_EQ(guarded.actionItems[1].due, std::nullopt);
    EXPECT_EQ(guarded.actionItems[2].owner, u"Ana"_s);
    EXPECT_EQ(guarded.actionItems[2].due, std::nullopt);  // "6" was never said
    EXPECT_EQ(guarded.actionItems[3], candidate.actionItems[5]);
    EXPECT_EQ(guarded.actionItems[4].text, u"Send "_s + words[3]);
    EXPECT_EQ(guarded.actionItems[11].text, u"Send "_s + words[10]);
}

}  // namespace
}  // namespace orbly
