/*
 * Checks how timed speech results from two sides, the user's microphone and the call, become one
 * ordered transcript, and how host clock ticks become seconds. A typical test feeds segments to an
 * assembler through ingest, then compares the returned flag with the final turns, the volatile
 * turns and the drop counters. The flag tells whether the transcript changed, so a dropped result
 * can be counted while ingest answers false. State builds up inside a test, so earlier turns and
 * exclusions decide what happens to later calls. The last tests cover static helpers that need no
 * assembler.
 */
#include "kit/transcripts/host_clock.h"
#include "kit/transcripts/transcript_assembler.h"

#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;
using Range = TranscriptAssembler::Range;
using Options = TranscriptAssembler::Options;
constexpr auto you = TranscriptSpeaker::you;
constexpr auto callSide = TranscriptSpeaker::call;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The word final is a keyword only in certain places of a C++ declaration, so it can name a
// function here. A time left out is passed as nullopt, which is not the same as NaN: a missing
// start is estimated from the text, while a NaN start ends up at 0 in the table below.
DictationSegment final(const char* text, std::optional<double> start = std::nullopt,
                       std::optional<double> end = std::nullopt) {
    return DictationSegment(QString::fromUtf8(text), true, start, end);
}
DictationSegment partial(const char* text, std::optional<double> start = std::nullopt,
                         std::optional<double> end = std::nullopt) {
    return DictationSegment(QString::fromUtf8(text), false, start, end);
}

// The part of a turn that can be written down in advance. Ids, stars and labels are left out, so a
// whole list of turns can be compared with a literal one.
struct Span {
    QString text;
    TranscriptSpeaker speaker;
    double start;
    double end;
    bool operator==(const Span&) const = default;
};
// GoogleTest picks this operator up to print a Span when a comparison fails; without it the
// message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << (span.speaker == you ? "you " : "call ") << span.text.toStdString() << " " << span.start << "-"
               << span.end;
}
std::vector<Span> spans(const std::vector<TranscriptTurn>& turns) {
    std::vector<Span> result;
    for (const auto& turn : turns) {
        result.push_back({turn.text, turn.speaker, turn.start, turn.end});
    }
    return result;
}

// Covers how missing, reversed and non-finite times are repaired. With no times, the turn ends at
// now and lasts 0.4 s per token: three tokens at 10 give 10 - 1.2 = 8.8. With only an end, the
// offset is added first, 3 + 2.0 = 5, and two tokens lead back to 4.2.
TEST(TranscriptAssemblerTest, PlacesResultsOnTheSessionTimeLine) {
    const struct {
        const char* what;
        double offset;
        DictationSegment segment;
        // Already in session time, so the offset is not added to it. Rows that bring their own
        // times use 99, which would show up in the result if now were consulted by mistake.
        double now;
        double start;
        // Never less than start: an end of 1.5 after a start of 2.0 is raised to the start, giving
        // 12 to 12 with an offset of 10. In the last row both inputs are finite, but 1e308 + 1e308
        // overflows to infinity, so the sum has to be checked as well as the inputs.
        double end;
    } cases[] = {
        {"no times: ends now, 0.4 s a token", 0, final("one two three"), 10, 8.8, 10},
        {"no times: never before 0", 0, final("one two three"), 0.5, 0, 0.5},
        {"no tokens count as one", 0, final("\u2014 !"), 5, 4.6, 5},
        {"no offset is added to now", 7, final("one"), 5, 4.6, 5},
        {"an end only carries the offset", 3, final("a b", std::nullopt, 2.0), 99, 4.2, 5},
        {"an end before the start", 10, final("x", 2.0, 1.5), 99, 12, 12},
        {"a start only", 10, final("x", 2.0), 99, 12, 12},
        {"a negative start", 0, final("x", -5.0, 1.0), 99, 0, 1},
        {"a NaN start", 0, final("x", kNaN, 1.0), 99, 0, 1},
        {"a NaN end", 2, final("x", 1.0, kNaN), 99, 3, 3},
        {"an infinite end", 0, final("x", 1.0, kInf), 99, 1, 1},
        {"an infinite start", 0, final("x", kInf, kInf), 99, 0, 0},
        {"an infinite now", 0, final("x"), kInf, 0, 0},
        {"a huge offset and start", 1e308, final("x", 1e308, 1e308), 99, 0, 0},
    };
    for (const auto& c : cases) {
        TranscriptAssembler assembler;
        assembler.setOffset(callSide, c.offset);
        EXPECT_TRUE(assembler.ingest(c.segment, callSide, c.now)) << c.what;
        ASSERT_EQ(assembler.turns().size(), 1u) << c.what;
        const auto& turn = assembler.turns().front();
        // The expected values come from sums such as 10 - 1.2, which binary floating point cannot
        // hold exactly, so the comparison allows for a few units of rounding.
        EXPECT_DOUBLE_EQ(turn.start, c.start) << c.what;
        EXPECT_DOUBLE_EQ(turn.end, c.end) << c.what;
        EXPECT_TRUE(turn.isFinal);
        EXPECT_FALSE(turn.starred);
        EXPECT_FALSE(turn.speakerLabel);
    }
}

// Values that cannot be used are replaced rather than refused, so later arithmetic on times never
// meets a NaN from a setter or from the options.
TEST(TranscriptAssemblerTest, OffsetsAndOptionsAreSanitised) {
    TranscriptAssembler assembler;
    assembler.setOffset(you, kInf);
    assembler.setOffset(callSide, kNaN);
    // Both sides have an entry holding 0 after the call with a non-finite offset.
    EXPECT_EQ(assembler.offsets(), (std::map<TranscriptSpeaker, double>{{you, 0}, {callSide, 0}}));

    const Options options(-1, kNaN, -0.5, -3, kNaN, -2);
    // This equality can hold only if the NaN arguments were replaced, because NaN does not compare
    // equal to itself.
    EXPECT_EQ(options, Options(0, 0, 0, 0, 0, 0));
    // Infinity is kept for the echo window, unlike for an offset, where it becomes 0.
    EXPECT_EQ(Options(kInf).echoWindow(), kInf);
    EXPECT_EQ(Options(), Options(0.6, 0.6, 0.6, 2, 0.4, 0.4));
}

// Follows one line of speech from its first partial result to its final one. A side has one
// volatile turn, which later partials rewrite in place under the same id, and the final result
// takes that id over while the volatile entry disappears.
TEST(TranscriptAssemblerTest, PartialResultsBecomeFinalTurns) {
    TranscriptAssembler assembler;
    EXPECT_TRUE(assembler.ingest(partial("hello", 0.0, 0.5), callSide, 1));
    const Uuid id = assembler.volatileTurns().at(callSide).id;
    // Text is compared after trimming, and the later now has no effect because the segment has its
    // own times. Answering false spares the caller an update for nothing.
    EXPECT_FALSE(assembler.ingest(partial(" hello\n", 0.0, 0.5), callSide, 1.2)) << "the same text and times";
    EXPECT_TRUE(assembler.ingest(partial("hello there", 0.0, 0.9), callSide, 1.4));
    EXPECT_EQ(assembler.volatileTurns().at(callSide).id, id);
    EXPECT_TRUE(assembler.turns().empty());

    EXPECT_TRUE(assembler.ingest(final("Hello there.", 0.0, 1.0), callSide, 1.5));
    ASSERT_EQ(assembler.turns().size(), 1u);
    EXPECT_EQ(assembler.turns().front().id, id) << "the line keeps its identity";
    EXPECT_EQ(assembler.turns().front().text, u"Hello there.");
    EXPECT_TRUE(assembler.volatileTurns().empty());

    // The next line gets a new id.
    assembler.ingest(final("Bye.", 2.0, 2.5), callSide, 3);
    EXPECT_NE(assembler.turns().back().id, id);
}

// A blank result means that nothing was said after all: it withdraws the pending partial turn and
// never adds a turn of its own.
TEST(TranscriptAssemblerTest, EmptyResultsRemoveThePartialTurn) {
    const struct {
        const char* what;
        bool withPartial;
        DictationSegment segment;
        bool changed;
    } cases[] = {
        {"final, empty, after a partial", true, final(""), true},
        {"final, blank, after a partial", true, final(" \n\t "), true},
        {"final, empty, nothing before", false, final(""), false},
        {"partial, empty, after a partial", true, partial("  "), true},
        {"partial, empty, nothing before", false, partial(""), false},
    };
    for (const auto& c : cases) {
        TranscriptAssembler assembler;
        if (c.withPartial) {
            assembler.ingest(partial("so"), you, 1);
        }
        // The flag depends on what was there before, not on the segment: the same empty final
        // result gives true after a partial and false without one.
        EXPECT_EQ(assembler.ingest(c.segment, you, 2), c.changed) << c.what;
        EXPECT_TRUE(assembler.volatileTurns().empty()) << c.what;
        EXPECT_TRUE(assembler.turns().empty()) << c.what;
    }
}

TEST(TranscriptAssemblerTest, KeepsTurnsInTurnOrder) {
    TranscriptAssembler assembler;
    assembler.ingest(final("alpha", 5.0, 6.0), you, 0);
    assembler.ingest(final("bravo", 1.0, 2.0), you, 0);
    assembler.ingest(final("charlie", 5.0, 5.5), callSide, 0);  // equal start: the call side first
    assembler.ingest(final("delta", 5.0, 5.2), callSide, 0);    // one side: shorter first
    assembler.ingest(final("echo", 5.0, 5.2), callSide, 0);     // equal in all: arrival order
    assembler.ingest(final("foxtrot", 9.0, 9.5), you, 0);
    std::vector<Span> expected{
        {u"bravo"_s, you, 1, 2},    {u"delta"_s, callSide, 5, 5.2}, {u"echo"_s, callSide, 5, 5.2},
        {u"charlie"_s, callSide, 5, 5.5}, {u"alpha"_s, you, 5, 6},    {u"foxtrot"_s, you, 9, 9.5},
    };
    EXPECT_EQ(spans(assembler.turns()), expected);
    EXPECT_DOUBLE_EQ(assembler.latestEnd(), 9.5);
    EXPECT_EQ(TranscriptAssembler().latestEnd(), 0);

    // Resuming keeps the final turns only, sorted stably.
    std::vector<TranscriptTurn> saved(assembler.turns().rbegin(), assembler.turns().rend());
    // This turn is not final and starts at 0, so it would come first in the resumed list if resume
    // did not filter it out.
    saved.push_back(TranscriptTurn(Uuid::random(), you, std::nullopt, u"partial"_s, 0, 1, false, false));
    // The saved list is in reverse, so echo now stands before delta. Nothing in the turn order
    // separates these two, and a stable sort has to leave them that way round.
    const auto resumed = TranscriptAssembler::resume(Options(), saved);
    std::swap(expected[1], expected[2]);  // the turns equal in turn order keep their given order
    EXPECT_EQ(spans(resumed.turns()), expected);
    EXPECT_EQ(resumed.droppedEchoes(), 0);
    EXPECT_TRUE(resumed.volatileTurns().empty());
}

// An echo is call audio picked up again by the microphone. It has to match in words, with case and
// punctuation ignored, and also in time; the steps below break one condition after the other.
TEST(TranscriptAssemblerTest, DropsWhatTheMicrophoneHeardOfTheCall) {
    TranscriptAssembler assembler;
    assembler.ingest(final("Great, thanks everyone!", 9.9, 11.1), callSide, 11.2);
    EXPECT_FALSE(assembler.ingest(final("great thanks everyone", 10.0, 11.0), you, 11.3));
    EXPECT_EQ(assembler.droppedEchoes(), 1);
    EXPECT_EQ(assembler.turns().size(), 1u);

    // Words the call did not say stay, even at the same time.
    EXPECT_TRUE(assembler.ingest(final("sorry I was muted", 10.0, 11.0), you, 11.4));
    // The same words long after are no echo.
    EXPECT_TRUE(assembler.ingest(final("great thanks everyone", 30.0, 31.0), you, 31.1));
    EXPECT_EQ(assembler.turns().size(), 3u);
    EXPECT_EQ(assembler.droppedEchoes(), 1);

    // A partial echo is removed quietly, no counter moves.
    EXPECT_TRUE(assembler.ingest(partial("see you", 40.0, 40.5), you, 40.6));
    assembler.ingest(partial("see you Friday", 40.0, 41.0), callSide, 41.0);
    // The call's partial turn did not remove the older microphone partial, yet it does count as
    // call speech for this new result. Two of the three tokens, see and you, also occur in the
    // call's words, and that is enough here. The result is discarded together with the partial it
    // would have replaced, hence true.
    EXPECT_TRUE(assembler.ingest(partial("see you fri", 40.1, 40.9), you, 41.1)) << "the old partial went away";
    EXPECT_FALSE(assembler.volatileTurns().contains(you));
    EXPECT_EQ(assembler.droppedEchoes(), 1);
}

// Very short replies are easily said by both sides at once, so they need stricter proof than
// longer ones. The utterance 10.7 to 11.2 has 0.4 of its 0.5 s before 11.1, a share of 0.8, and is
// dropped; 10.75 to 11.25 has 0.35 s, a share of 0.7, and stays. An utterance without length has
// no share to compute, so its position alone decides.
TEST(TranscriptAssemblerTest, AShortUtteranceMustMatchExactlyAndLieInTheCall) {
    const struct {
        const char* what;
        const char* text;
        double start;
        double end;
        bool echo;
    } cases[] = {
        {"wholly inside", "yes", 10.6, 11.1, true},
        {"0.7 inside", "yes", 10.75, 11.25, false},
        {"0.8 inside", "yes", 10.7, 11.2, true},
        {"other word", "no", 10.0, 10.5, false},
        {"an instant inside", "Yes!", 11.0, 11.0, true},
        {"an instant outside", "yes", 11.2, 11.2, false},
    };
    for (const auto& c : cases) {
        TranscriptAssembler assembler;
        assembler.ingest(final("Yes.", 10.0, 10.5), callSide, 10.5);  // widened: 9.4–11.1
        assembler.ingest(final(c.text, c.start, c.end), you, 12);
        EXPECT_EQ(assembler.droppedEchoes(), c.echo ? 1 : 0) << c.what;
        EXPECT_EQ(assembler.turns().size(), c.echo ? 1u : 2u) << c.what;
    }
}

// The microphone's result can arrive before the call's. A final call turn therefore also looks
// back over the user's turns already stored, and takes out those it explains.
TEST(TranscriptAssemblerTest, ALateCallTurnRemovesTheEarlierEcho) {
    TranscriptAssembler assembler;
    assembler.ingest(final("ok", 18.0, 18.3), you, 18.4);  // too short and unmatched: stays
    assembler.ingest(final("see you next week", 20.0, 21.5), you, 21.6);
    assembler.ingest(final("Bye all", 40.0, 41.0), you, 41.0);
    assembler.ingest(partial("see you next week then", 20.0, 21.6), you, 41.1);
    EXPECT_EQ(assembler.turns().size(), 3u);
    ASSERT_TRUE(assembler.volatileTurns().contains(you));

    // Removes the stored turn at 20.0 and the user's volatile turn, then takes its own place by
    // start time, between ok and Bye all.
    EXPECT_TRUE(assembler.ingest(final("See you next week!", 19.9, 21.4), callSide, 21.8));
    EXPECT_EQ(spans(assembler.turns()), (std::vector<Span>{
                                            {u"ok"_s, you, 18.0, 18.3},
                                            {u"See you next week!"_s, callSide, 19.9, 21.4},
                                            {u"Bye all"_s, you, 40, 41},
                                        }));
    EXPECT_EQ(assembler.droppedEchoes(), 1);
    EXPECT_FALSE(assembler.volatileTurns().contains(you)) << "the partial echo goes too, uncounted";
}

// An exclusion marks a span in which the user was dictating elsewhere, so microphone turns in it
// do not belong to the transcript. Spans are stored with 0.4 s added at both ends, and they act on
// turns already present as well as on later ones.
TEST(TranscriptAssemblerTest, ExclusionsMergeAndRemoveDictation) {
    TranscriptAssembler assembler;
    assembler.ingest(final("keep me", 1.0, 2.0), you, 2);
    assembler.ingest(final("call words", 5.0, 6.0), callSide, 6);
    // The flag reports removed turns, not a stored span: only a call turn lies inside, so the
    // answer is false although the exclusion is kept.
    EXPECT_FALSE(assembler.exclude({5.0, 8.0}));
    EXPECT_EQ(assembler.exclusions(), (std::vector<Range>{{4.6, 8.4}}));

    assembler.ingest(final("typed by voice", 8.0, 9.0), you, 9);  // midpoint 8.5, 0.4 inside: stays
    assembler.ingest(partial("more", 9.0, 9.3), you, 9.3);
    ASSERT_EQ(assembler.turns().size(), 3u);

    // Padded to 8.1 to 9.4, this overlaps the stored 4.6 to 8.4, and the two become 4.6 to 9.4.
    // The turn from 8.0 to 9.0, spared before, now lies wholly inside and goes, as does the
    // partial from 9.0 to 9.3.
    EXPECT_TRUE(assembler.exclude({8.5, 9.0}));
    ASSERT_EQ(assembler.exclusions().size(), 1u);
    EXPECT_DOUBLE_EQ(assembler.exclusions()[0].lower, 4.6);
    EXPECT_DOUBLE_EQ(assembler.exclusions()[0].upper, 9.4);
    EXPECT_EQ(assembler.droppedDictation(), 1);
    EXPECT_FALSE(assembler.volatileTurns().contains(you));
    EXPECT_EQ(spans(assembler.turns()),
              (std::vector<Span>{{u"keep me"_s, you, 1, 2}, {u"call words"_s, callSide, 5, 6}}))
        << "call turns are never excluded";

    // Later results inside are dropped on arrival; partials without counting.
    EXPECT_FALSE(assembler.ingest(final("still dictating", 6.0, 7.0), you, 9.5));
    EXPECT_FALSE(assembler.ingest(partial("still", 6.0, 6.4), you, 9.5));
    EXPECT_EQ(assembler.droppedDictation(), 2);

    // Removing only the partial turn counts as a change.
    assembler.ingest(partial("and then", 20.0, 21.0), you, 21.0);
    // Padded to 20.1 to 21.0, the span holds 20.5, the midpoint of the partial turn.
    EXPECT_TRUE(assembler.exclude({20.5, 20.6}));
    EXPECT_FALSE(assembler.volatileTurns().contains(you));
    EXPECT_EQ(assembler.droppedDictation(), 2);

    // A span that holds no time changes nothing.
    EXPECT_FALSE(assembler.exclude({kNaN, 30.0}));
    EXPECT_FALSE(assembler.exclude({30.0, 20.0}));
    // The two spans are 4.6 to 9.4 and 20.1 to 21.0; the rejected ones left nothing behind.
    EXPECT_EQ(assembler.exclusions().size(), 2u);
}

// The bounds count as inside: an exclusion ending at exactly 5.0 still takes the turn. One ending
// at 4.9 covers 0.9 of 2 s, a share of 0.45, and leaves it.
TEST(TranscriptAssemblerTest, ExclusionTakesTheMidpointOrHalfTheTurn) {
    // A `you` turn from 4.0 to 6.0: midpoint 5.0.
    const struct {
        Range exclusion;
        bool removed;
    } cases[] = {
        {{5.5, 9.0}, false},  // midpoint outside, a quarter inside
        {{4.9, 9.0}, true},   // midpoint inside
        {{0.0, 5.0}, true},   // midpoint on the bound
        {{0.0, 4.9}, false},  // 0.45 inside
    };
    for (const auto& c : cases) {
        // The fifth option is the padding, set to 0 so that the spans apply as written. With the
        // usual 0.4, the span from 0.0 to 4.9 would reach 5.3 and take the midpoint too.
        TranscriptAssembler assembler(Options(0.6, 0.6, 0.6, 2, 0.0, 0.4));
        assembler.ingest(final("so anyway", 4.0, 6.0), you, 6);
        EXPECT_EQ(assembler.exclude(c.exclusion), c.removed) << c.exclusion.lower << "-" << c.exclusion.upper;
        EXPECT_EQ(assembler.turns().empty(), c.removed) << c.exclusion.lower << "-" << c.exclusion.upper;
        EXPECT_EQ(assembler.droppedDictation(), c.removed ? 1 : 0);
    }
}

TEST(TranscriptAssemblerTest, RecentTurnsAndEdits) {
    TranscriptAssembler assembler;
    assembler.ingest(final("one", 1.0, 2.0), callSide, 2);
    assembler.ingest(final("two", 3.0, 4.0), you, 4);
    assembler.ingest(final("three", 5.0, 6.0), callSide, 6);
    assembler.ingest(partial("four", 7.0, 7.5), callSide, 7.5);
    assembler.ingest(partial("five", 6.5, 7.0), you, 7.5);

    const auto texts = [](const std::vector<TranscriptTurn>& turns) {
        QStringList result;
        for (const auto& turn : turns) {
            result.append(turn.text);
        }
        return result;
    };
    // The count limits final turns only, so partial turns are returned even for 0 or less. They
    // are sorted by start, which puts five at 6.5 before four at 7.0 although it arrived later.
    EXPECT_EQ(texts(assembler.recentTurns(0)), QStringList({u"five"_s, u"four"_s}));
    EXPECT_EQ(texts(assembler.recentTurns(-3)), QStringList({u"five"_s, u"four"_s}));
    EXPECT_EQ(texts(assembler.recentTurns(2)), QStringList({u"two"_s, u"three"_s, u"five"_s, u"four"_s}));
    EXPECT_EQ(texts(assembler.recentTurns(20)).size(), 5);

    const Uuid callID = assembler.turns()[0].id;
    const Uuid youID = assembler.turns()[1].id;
    const Uuid partialID = assembler.volatileTurns().at(callSide).id;
    EXPECT_TRUE(assembler.toggleStar(youID));
    EXPECT_TRUE(assembler.turns()[1].starred);
    // True means that the turn was found, not that it is now starred: the second call also answers
    // true while it takes the star away.
    EXPECT_TRUE(assembler.toggleStar(youID));
    EXPECT_FALSE(assembler.turns()[1].starred);
    EXPECT_FALSE(assembler.toggleStar(partialID)) << "partial turns are not searched";
    EXPECT_FALSE(assembler.toggleStar(Uuid::random()));

    // Labels tell apart the people on the call, so only a final call turn accepts one. For the
    // user's turn and for a partial turn the request has no effect.
    assembler.setSpeakerLabel(u"Speaker 2"_s, callID);
    assembler.setSpeakerLabel(u"Speaker 1"_s, youID);
    assembler.setSpeakerLabel(u"Speaker 1"_s, partialID);
    EXPECT_EQ(assembler.turns()[0].speakerLabel, u"Speaker 2"_s);
    EXPECT_FALSE(assembler.turns()[1].speakerLabel);
    EXPECT_FALSE(assembler.volatileTurns().at(callSide).speakerLabel);
    assembler.setSpeakerLabel(std::nullopt, callID);
    EXPECT_FALSE(assembler.turns()[0].speakerLabel);

    // With a side given, only that side's partial turn goes; without one, both sides are cleared.
    assembler.clearVolatile(you);
    EXPECT_EQ(assembler.volatileTurns().size(), 1u);
    assembler.clearVolatile();
    EXPECT_TRUE(assembler.volatileTurns().empty());
}

// Tokens are the words that echo matching and the length estimate work with. Letters are
// lower-cased, and straight or curly apostrophes vanish without splitting the word. Chinese,
// Japanese and Korean characters stand alone, since such text may have no spaces to split at. A
// combining accent stays with its letter and is not composed, while an emoji separates words like
// punctuation.
TEST(TranscriptAssemblerTest, Tokens) {
    const struct {
        const char* text;
        QStringList tokens;
    } cases[] = {
        {"Don't STOP\u2014now 42!", {u"dont"_s, u"stop"_s, u"now"_s, u"42"_s}},
        {"abc\u6771\u4EAC", {u"abc"_s, u"\u6771"_s, u"\u4EAC"_s}},
        {"  ", {}},
        {"it\u2019s \u00C9T\u00C9", {u"its"_s, u"\u00E9t\u00E9"_s}},
        {"caf\u0065\u0301 ok", {u"caf\u0065\u0301"_s, u"ok"_s}},
        {"\u3053\u3093\u306B\u3061\u306F", {u"\u3053"_s, u"\u3093"_s, u"\u306B"_s, u"\u3061"_s, u"\u306F"_s}},
        {"\uD55C\uAD6D\uC5B4 x", {u"\uD55C"_s, u"\uAD6D"_s, u"\uC5B4"_s, u"x"_s}},
        {"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440",
         {u"\u043F\u0440\u0438\u0432\u0435\u0442"_s, u"\u043C\u0438\u0440"_s}},
        {"go\U0001F44Dgo \u00BD", {u"go"_s, u"go"_s, u"\u00BD"_s}},
        {"'quoted'", {u"quoted"_s}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TranscriptAssembler::tokens(QString::fromUtf8(c.text)), c.tokens) << c.text;
    }
}

// Ranges are ordered by lower bound and joined when they overlap or touch. The upper bound has to
// be the larger of the two: 1 to 10 followed by 2 to 3 must still reach 10. A range with a NaN or
// reversed bounds is left out, but a single instant such as 1 to 1 is kept.
TEST(TranscriptAssemblerTest, MergedRanges) {
    const struct {
        const char* what;
        std::vector<Range> ranges;
        std::vector<Range> merged;
    } cases[] = {
        {"touching ranges merge", {{3, 4}, {1, 2}, {2, 3}}, {{1, 4}}},
        {"empty", {}, {}},
        {"apart", {{5, 6}, {1, 2}}, {{1, 2}, {5, 6}}},
        {"nested", {{1, 10}, {2, 3}, {9, 12}}, {{1, 12}}},
        {"no time held", {{kNaN, 2}, {4, 3}, {1, 1}}, {{1, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TranscriptAssembler::mergedRanges(c.ranges), c.merged) << c.what;
    }
}

TEST(TranscriptAssemblerTest, SessionRange) {
    const QDateTime start(QDate(2025, 3, 7), QTime(9, 0), QTimeZone::utc());
    EXPECT_EQ(TranscriptAssembler::sessionRange(start.addMSecs(2500), start.addSecs(4), start), (Range{2.5, 4}));
    // Times before the session start stay negative instead of being cut to 0, and an end before
    // the start is raised to the start, here from -5 to -3.
    EXPECT_EQ(TranscriptAssembler::sessionRange(start.addSecs(-3), start.addSecs(-5), start), (Range{-3, -3}));
}

// Ticks times the first timebase number, divided by the second, give nanoseconds: 3,000,000,000 *
// 125 / 3 is 125,000,000,000 ns, or 125 s. A zero divisor gives 0 instead of a division by zero.
TEST(HostClockTest, ConvertsTicks) {
    const struct {
        std::uint64_t ticks;
        HostClock::Timebase timebase;
        double seconds;
    } cases[] = {
        {1'500'000'000, {1, 1}, 1.5},
        {3'000'000'000, {125, 3}, 125.0},
        {42, {1, 0}, 0},
        {std::numeric_limits<std::uint64_t>::max(), {1, 1}, 18446744073.709553},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(HostClock::seconds(c.ticks, c.timebase), c.seconds) << c.ticks;
    }
    EXPECT_DOUBLE_EQ(HostClock::interval(3'000'000'000, 1'000'000'000, {1, 1}), 2.0);
    EXPECT_DOUBLE_EQ(HostClock::interval(1'000'000'000, 3'000'000'000, {1, 1}), -2.0);
    // The first argument minus the second, with its sign. Subtracting the unsigned values directly
    // would wrap round to 1 tick, and this difference does not fit a signed 64-bit integer either.
    EXPECT_DOUBLE_EQ(HostClock::interval(0, std::numeric_limits<std::uint64_t>::max(), {1, 1}),
                     -18446744073.709553);
}

}  // namespace
}  // namespace orbly
