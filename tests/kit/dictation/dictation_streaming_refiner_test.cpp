/*
 * Pins down how dictated text is cut into sentences, refined by a model one sentence at a time and
 * put back together. The splitter tests cover pure text rules, while the refiner tests use a fake
 * model on a hand-driven clock, so a delay such as 0.3 passes only when a test advances it.
 * Submitted sentences become requests, answers land in a result table under a normalised key, and
 * finish joins them with the original separators. The fixture's clock and model are shared by the
 * refiners a test makes, so request counts add up within one test.
 */
#include "kit/dictation/dictation_streaming_refiner.h"

#include "fake_dictation_refiner.h"

#include <gtest/gtest.h>

#include <random>

namespace orbly {
namespace {

using testing::FakeDictationRefiner;
using testing::ManualScheduler;
using Piece = DictationSentenceSplitter::Piece;

// An end mark splits only when white space comes directly after it. In "2.5" a digit follows the
// period and in "stop.\"" a quote does, so both sentences run on; in "Really?!" only the last mark
// of the run is followed by a space.
TEST(DictationSentenceSplitter, SplitsAtEndMarksFollowedByWhiteSpaceAndAtLineFeeds) {
    struct Case {
        const char* name;
        QString text;
        QList<Piece> pieces;
    };
    // The separator is kept exactly as typed, because finish has to reproduce it. Text that starts
    // with a line feed therefore yields a piece with an empty sentence, so callers must accept an
    // empty sentence next to a non-empty separator.
    const Case cases[] = {
        {"empty", QString(), {}},
        {"glued periods do not split", QStringLiteral("Version 2.5 is on example.com now. Yes"),
         {{QStringLiteral("Version 2.5 is on example.com now."), QStringLiteral(" ")}, {QStringLiteral("Yes"), {}}}},
        {"every space after an end mark is separator",
         QStringLiteral("Really?!   Yes\u2026 \t ok"),
         {{QStringLiteral("Really?!"), QStringLiteral("   ")},
          {QStringLiteral("Yes\u2026"), QStringLiteral(" \t ")},
          {QStringLiteral("ok"), {}}}},
        {"a line feed ends a sentence without a mark", QStringLiteral("first line\nsecond line"),
         {{QStringLiteral("first line"), QStringLiteral("\n")}, {QStringLiteral("second line"), {}}}},
        {"blank lines join the separator", QStringLiteral("Done.\n\n  Next"),
         {{QStringLiteral("Done."), QStringLiteral("\n\n  ")}, {QStringLiteral("Next"), {}}}},
        {"an end mark at the very end", QStringLiteral("All good."), {{QStringLiteral("All good."), {}}}},
        {"a closing quote keeps the sentence going", QStringLiteral("He said \"stop.\" Then left. Ok"),
         {{QStringLiteral("He said \"stop.\" Then left."), QStringLiteral(" ")}, {QStringLiteral("Ok"), {}}}},
        {"leading white space stays in the first sentence", QStringLiteral("  Hi. \U0001F44B\U0001F3FD Bye"),
         {{QStringLiteral("  Hi."), QStringLiteral(" ")}, {QStringLiteral("\U0001F44B\U0001F3FD Bye"), {}}}},
        {"text that starts with a line feed", QStringLiteral("\nHallo"),
         {{QString(), QStringLiteral("\n")}, {QStringLiteral("Hallo"), {}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DictationSentenceSplitter::split(c.text), c.pieces) << c.name;
    }
}

TEST(DictationSentenceSplitter, JoiningThePiecesGivesTheTextBack) {
    // Several entries are longer than one QChar: a letter with a combining accent, a joined emoji
    // family and "\r\n". Splitting by code unit must still lose nothing around them.
    const QStringList alphabet{QStringLiteral("a"),  QStringLiteral("Z"),  QStringLiteral("\u00E9"),
                               QStringLiteral("e\u0301"), QStringLiteral("\u4E2D"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
                               QStringLiteral("7"),  QStringLiteral("."),  QStringLiteral("?"),
                               QStringLiteral("!"),  QStringLiteral("\u2026"), QStringLiteral(" "),
                               QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                               QStringLiteral("\u00A0"), QStringLiteral("\""), QStringLiteral(",")};
    // The fixed seed makes every run draw from the same generator sequence, so a failing text can
    // be reproduced.
    std::mt19937 random(20261216);
    // Both bounds of the distribution are inclusive, hence size() - 1. A drawn length of 0 covers
    // the empty text.
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int n = length(random); n > 0; --n) {
            text += alphabet[pick(random)];
        }
        QString joined;
        for (const Piece& piece : DictationSentenceSplitter::split(text)) {
            // A piece with both halves empty would not show up in the joined text, so the
            // comparison below could not catch it.
            EXPECT_FALSE(piece.sentence.isEmpty() && piece.separator.isEmpty());
            joined += piece.sentence + piece.separator;
        }
        ASSERT_EQ(joined, text);
    }
}

// A line feed counts as an ending here just as it does in split. In "line\n  " the trailing spaces
// are skipped, the line feed is found and the answer is true; text of nothing but spaces and tabs
// has no last character and gives false.
TEST(DictationSentenceSplitter, EndsSentenceLooksAtTheLastCharacterPastSpacesAndTabs) {
    struct Case {
        QString text;
        bool ends;
    };
    const Case cases[] = {
        {QStringLiteral("Is it noon?  \t "), true}, {QStringLiteral("first line\n"), true},
        {QStringLiteral("line\n  "), true},         {QStringLiteral("wait,"), false},
        {QStringLiteral("Well\u2026"), true},       {QStringLiteral(" \t "), false},
        {QString(), false},                         {QStringLiteral("see you"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DictationSentenceSplitter::endsSentence(c.text), c.ends) << c.text.toStdString();
    }
}

// The key drops outer white space and a single final period, so a sentence keeps its key when the
// speaker's period comes or goes. An ellipsis typed as three periods is left whole, and a lone
// period leaves an empty key.
TEST(DictationStreamingRefiner, KeysAndPeriodMatching) {
    EXPECT_EQ(DictationStreamingRefiner::sentenceKey(u" \tSee you soon. "), u"See you soon");
    EXPECT_EQ(DictationStreamingRefiner::sentenceKey(u"Wait..."), u"Wait...");
    EXPECT_EQ(DictationStreamingRefiner::sentenceKey(u" . "), u"");

    // Only the final period is aligned with the source; words and other end marks come from the
    // answer. For "See you soon." against "see you soon" the period is removed, and for "See you
    // soon" against "see you soon.  " it is added, with the source's trailing spaces ignored. A
    // missing answer and an empty one differ: nullopt returns the source, while an empty string
    // still gets the period.
    struct Case {
        const char* name;
        std::optional<QString> refined;
        QString source;
        QString expected;
    };
    const Case cases[] = {
        {"casual source without a period", QStringLiteral("See you soon."), QStringLiteral("see you soon"),
         QStringLiteral("See you soon")},
        {"exclamation kept", QStringLiteral("See you soon!"), QStringLiteral("see you soon."),
         QStringLiteral("See you soon!")},
        {"missing period appended", QStringLiteral("See you soon"), QStringLiteral("see you soon.  "),
         QStringLiteral("See you soon.")},
        {"empty answer gets a period", QString(), QStringLiteral("ok."), QStringLiteral(".")},
        {"an ellipsis is not a period", QStringLiteral("Well..."), QStringLiteral("well"),
         QStringLiteral("Well...")},
        {"no answer gives the source", std::nullopt, QStringLiteral("see you soon."),
         QStringLiteral("see you soon.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DictationStreamingRefiner::matchTerminalPeriod(c.refined, c.source), c.expected) << c.name;
    }
}

class StreamingRefinerTest : public ::testing::Test {
protected:
    // The budget is in the same unit as the fake answers' delays, so with the default of 1.2 an
    // answer delayed by 0.4 is in time and one delayed by 3 is not.
    std::shared_ptr<DictationStreamingRefiner> make(double budget = 1.2) {
        return DictationStreamingRefiner::create(model, DictationMode::plain, DictationLocale(u"en-GB"), budget,
                                                 timers.clock, timers.scheduler());
    }

    // Starts finish and runs what is queued; the text lands in the returned slot once ready.
    std::shared_ptr<std::optional<QString>> finish(DictationStreamingRefiner& refiner, const QString& text) {
        // The slot is shared with the callback because an answer may arrive long after this helper
        // has returned. An empty optional means that finish is still waiting.
        auto out = std::make_shared<std::optional<QString>>();
        refiner.finish(text, [out](QString result) { *out = std::move(result); });
        EXPECT_FALSE(*out) << "completion ran inside the call";
        // This runs queued work but does not move the clock, so a delayed answer still needs an
        // advance from the test.
        ManualScheduler::settle();
        return out;
    }

    // Must stay declared before the model, whose initialiser uses it; members are initialised in
    // declaration order.
    ManualScheduler timers;
    std::shared_ptr<FakeDictationRefiner> model = std::make_shared<FakeDictationRefiner>(timers);
};

TEST_F(StreamingRefinerTest, ShortSentencesAreKeptWithoutAskingTheModel) {
    auto refiner = make();
    refiner->submit(QStringLiteral("Hello there."));
    refiner->submit(QStringLiteral("   "));
    refiner->submit(QStringLiteral("."));
    EXPECT_TRUE(model->requests.isEmpty());
    EXPECT_EQ(refiner->results(), (QHash<QString, QString>{{QStringLiteral("Hello there"), QStringLiteral("Hello there.")}}));
    // A sentence kept without a request is recorded as its own result but counts as neither
    // accepted nor rejected.
    EXPECT_EQ(refiner->acceptedCount(), 0);
    EXPECT_EQ(refiner->rejectedCount(), 0);
    // Blank and bare-period sentences pass through finish untouched.
    EXPECT_EQ(*finish(*refiner, QStringLiteral("  .  Hello there. \n")), QStringLiteral("  .  Hello there. \n"));
}

TEST_F(StreamingRefinerTest, EachSentenceIsRequestedOnce) {
    auto refiner = make();
    model->answers.insert(QStringLiteral("we meet at noon."), FakeDictationRefiner::says(QStringLiteral("We meet at noon."), 0.3));
    refiner->submit(QStringLiteral("we meet at noon."));
    refiner->submit(QStringLiteral("we meet at noon."));
    // Without its spaces this has the same key as the two submissions above, so it joins the
    // request already running.
    refiner->submit(QStringLiteral(" we meet at noon "));
    EXPECT_EQ(model->requests, QStringList{QStringLiteral("we meet at noon.")});
    EXPECT_TRUE(refiner->isInFlight(QStringLiteral("we meet at noon")));
    // The refiner was made for en-GB, yet the instructions equal those for plain "en": the region
    // makes no difference to them here.
    EXPECT_EQ(model->lastInstructions, DictationRefinePrompt::instructions(DictationMode::plain, DictationLocale(u"en")));

    timers.advance(0.3);
    EXPECT_EQ(refiner->inFlightCount(), 0);
    EXPECT_EQ(refiner->results().value(QStringLiteral("we meet at noon")), QStringLiteral("We meet at noon."));
    EXPECT_EQ(refiner->acceptedCount(), 1);
    refiner->submit(QStringLiteral("we meet at noon"));  // resolved keys are never asked again
    EXPECT_EQ(model->requests.size(), 1);
}

// A failed request and an unsuitable answer end the same way: the source is stored under its key
// and the rejected count goes up. Storing it marks the sentence as resolved. The second answer
// replies to the sentence instead of refining it, and the third adds words that were not spoken.
TEST_F(StreamingRefinerTest, FailedAndRejectedAnswersKeepTheSentence) {
    auto refiner = make();
    const QString failing = QStringLiteral("please send the report");
    const QString refused = QStringLiteral("tell me a joke now");
    const QString padded = QStringLiteral("book the meeting room");
    model->answers.insert(failing, FakeDictationRefiner::fails());
    model->answers.insert(refused, FakeDictationRefiner::says(QStringLiteral("Sure, here is a joke for you.")));
    model->answers.insert(padded, FakeDictationRefiner::says(QStringLiteral("Book the big meeting room with coffee.")));
    for (const QString& s : {failing, refused, padded}) {
        refiner->submit(s);
    }
    timers.advance(0);
    EXPECT_EQ(refiner->results(), (QHash<QString, QString>{{failing, failing}, {refused, refused}, {padded, padded}}));
    EXPECT_EQ(refiner->acceptedCount(), 0);
    EXPECT_EQ(refiner->rejectedCount(), 3);
}

TEST_F(StreamingRefinerTest, FinishRefinesTheLastSentenceWithoutAnEndMark) {
    auto refiner = make();
    model->answers.insert(QStringLiteral("lunch is at noon today"),
                          FakeDictationRefiner::says(QStringLiteral("Lunch is at noon today."), 0.4));
    // Nothing was submitted beforehand, so finish itself has to request the unfinished last
    // sentence. The answer comes at 0.4, within the budget, and its period is removed because the
    // source has none.
    auto out = finish(*refiner, QStringLiteral("Hi. lunch is at noon today"));
    EXPECT_FALSE(*out);
    timers.advance(0.4);
    EXPECT_EQ(*out, QStringLiteral("Hi. Lunch is at noon today"));
    EXPECT_EQ(refiner->acceptedCount(), 1);
    EXPECT_EQ(refiner->inFlightCount(), 0);
}

TEST_F(StreamingRefinerTest, TheBudgetIsSharedByEverySentenceStillInFlight) {
    auto refiner = make();
    const QString slow = QStringLiteral("the first answer is slow.");
    const QString quick = QStringLiteral("the second answer is quick.");
    const QString late = QStringLiteral("the third answer is late.");
    // The delays of 10 and 3 lie beyond the 1.2 budget and 0.5 lies within it. The slowest comes
    // first in the text, so the wait is spent on it while the second answer arrives.
    model->answers.insert(slow, FakeDictationRefiner::says(QStringLiteral("The first answer is slow."), 10));
    model->answers.insert(quick, FakeDictationRefiner::says(QStringLiteral("The second answer is quick."), 0.5));
    model->answers.insert(late, FakeDictationRefiner::says(QStringLiteral("The third answer is late."), 3));
    for (const QString& s : {slow, quick, late}) {
        refiner->submit(s);
    }
    std::optional<QString> out;
    refiner->finish(slow + u' ' + quick + u' ' + late, [&out](QString result) { out = std::move(result); });
    // The queued start of finish has to run before the timer count is read, or the budget timer
    // would be counted as a new one later.
    ManualScheduler::settle();
    const int timersBefore = timers.scheduledCount;
    // Stops just short of the 1.2 limit. The quick answer has been in since 0.5, but the text
    // cannot be delivered while the first sentence is still awaited.
    timers.advance(1.19);
    EXPECT_FALSE(out);
    timers.advance(0.01);
    // The first used up the budget; the quick one had answered meanwhile; the late one is
    // not waited for at all.
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, slow + u' ' + QStringLiteral("The second answer is quick.") + u' ' + late);
    EXPECT_EQ(timers.scheduledCount, timersBefore);  // the one budget timer was set before
    EXPECT_EQ(refiner->inFlightCount(), 0);

    // Cancelled by finish: the late answers record nothing.
    timers.advance(20);
    EXPECT_FALSE(refiner->results().contains(DictationStreamingRefiner::sentenceKey(slow)));
    EXPECT_FALSE(refiner->results().contains(DictationStreamingRefiner::sentenceKey(late)));
    EXPECT_EQ(refiner->acceptedCount(), 1);
}

TEST_F(StreamingRefinerTest, AnAnswerInTimeEndsTheWaitAndTheTimerLaterDoesNothing) {
    auto refiner = make();
    const QString sentence = QStringLiteral("ship it on friday.");
    model->answers.insert(sentence, FakeDictationRefiner::says(QStringLiteral("Ship it on Friday!"), 0.7));
    std::optional<QString> out;
    int calls = 0;
    refiner->submit(sentence);
    refiner->finish(sentence, [&](QString result) {
        ++calls;
        out = std::move(result);
    });
    timers.advance(0.7);
    EXPECT_EQ(out, QStringLiteral("Ship it on Friday!"));
    // Moves the clock to 5.7, well past the 1.2 limit. If the expired budget completed finish
    // again, the call count would be 2.
    timers.advance(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(StreamingRefinerTest, CancelledOrReleasedWorkRecordsNothing) {
    auto refiner = make();
    const QString sentence = QStringLiteral("call the office tomorrow");
    model->answers.insert(sentence, FakeDictationRefiner::says(QStringLiteral("Call the office tomorrow."), 1));
    refiner->submit(sentence);
    refiner->cancelAll();
    EXPECT_EQ(refiner->inFlightCount(), 0);
    // The key is new again: a second request starts, and the first answer, arriving while
    // it runs, neither records nor takes the second request's place.
    timers.advance(0.5);
    refiner->submit(sentence);
    EXPECT_EQ(model->requests.size(), 2);
    // The clock now stands at 1, when the first answer is due; the second request started at 0.5
    // and is due at 1.5. Matching answers to requests by key alone would mix the two up.
    timers.advance(0.5);
    EXPECT_TRUE(refiner->results().isEmpty());
    EXPECT_TRUE(refiner->isInFlight(sentence));
    EXPECT_EQ(refiner->acceptedCount() + refiner->rejectedCount(), 0);
    timers.advance(1);
    // The table holds the answer with its period although the source has none. Sentences with and
    // without a period share a key, so the period is matched per occurrence when finish builds the
    // text.
    EXPECT_EQ(refiner->results().value(sentence), QStringLiteral("Call the office tomorrow."));
    EXPECT_EQ(refiner->acceptedCount(), 1);

    // A released refiner is not kept alive by its running request.
    auto released = make();
    released->submit(QStringLiteral("move the meeting to monday"));
    // A weak pointer observes the refiner without owning it, so expiry right after the reset
    // proves that the pending request holds no owning reference.
    std::weak_ptr<DictationStreamingRefiner> watch = released;
    released.reset();
    EXPECT_TRUE(watch.expired());
    timers.advance(0);  // the answer arrives to nobody
    EXPECT_EQ(model->requests.size(), 3);
}

TEST_F(StreamingRefinerTest, OfferHoldsBackAnUnfinishedLastSentence) {
    struct Case {
        QString text;
        std::optional<bool> complete;
        QStringList requested;
    };
    const QString one = QStringLiteral("this one is done.");
    const QString two = QStringLiteral("this one may grow");
    // Without a flag the end mark decides: "this one is done." is requested at the end of the
    // text, while "this one may grow" is held back. Passing true requests the last sentence even
    // without a mark.
    const Case cases[] = {
        {one + u' ' + two, std::nullopt, {one}},
        {one + u' ' + two, true, {one, two}},
        {one + u' ' + one, false, {one}},
        {one, std::nullopt, {one}},
    };
    for (const Case& c : cases) {
        model->requests.clear();
        // Each case needs a fresh refiner, since a key already asked for would not be requested
        // again. The model is shared, which is why its request log is cleared first.
        make()->offer(c.text, c.complete);
        EXPECT_EQ(model->requests, c.requested) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace orbly
