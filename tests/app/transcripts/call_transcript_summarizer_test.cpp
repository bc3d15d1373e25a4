/*
 * Runs the call summariser against a scripted language model and checks which calls it refuses,
 * how many model sessions a call takes and what of the model's notes ends up in the summary. The
 * fixture hands over a fake model and a battery reading, both of which a test can change between
 * runs. The fake answers from a prepared list and records each session, so prompts can be compared
 * afterwards. Background work runs inline, and the helper then delivers posted events until the
 * answer has come.
 */
#include "app/transcripts/call_transcript_summarizer.h"
#include "kit/activities/battery_snapshot.h"
#include "tests/app/transcripts/transcript_language_model_fake.h"
#include "tests/app/transcripts/transcript_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace orbly {
namespace {
namespace summarizer_test {

using Summarizer = CallTranscriptSummarizer;
using Failure = Summarizer::Failure;
using Result = std::expected<TranscriptSummary, Failure>;
using Availability = TranscriptLanguageModel::Availability;
using Item = TranscriptModelNotes::Item;

const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

// By default a line is final and spoken by the other side of the call. Only final lines count for
// a summary.
TranscriptTurn turn(const QString& text, double start, double end, bool isFinal = true,
                    TranscriptSpeaker speaker = TranscriptSpeaker::call) {
    return TranscriptTurn(Uuid::random(), speaker, std::nullopt, text, start, end, isFinal, false);
}

// Two final lines within eight seconds, short enough to make a single chunk. The guard compares
// the model's notes with these words.
const std::vector<TranscriptTurn> kCall{
    turn(QStringLiteral("We agreed to ship the release on Friday."), 0, 4),
    turn(QStringLiteral("Ann will write the release notes."), 5, 8, true, TranscriptSpeaker::you),
};

// Each note reuses words of kCall, such as "release", "Friday" and "Ann", so the guard lets it
// through. Notes without such support are dropped.
TranscriptModelNotes groundedNotes() {
    return {{QStringLiteral("Ship the release on Friday")},
            {QStringLiteral("Release ships Friday")},
            {Item{QStringLiteral("Write the release notes"), QStringLiteral("Ann"), std::nullopt}}};
}

class SummarizerTest : public ::testing::Test {
protected:
    Summarizer::Environment environment() {
        Summarizer::Environment env;
        env.model = model;
        // Counting the reads lets a test show that a refusal came before the battery was looked
        // at.
        env.readPower = [this] {
            ++powerReads;
            return power;
        };
        // Runs the work on the calling thread, so the fake model is not used from two threads.
        env.background = [](std::function<void()> work) { work(); };
        return env;
    }

    std::optional<Result> summarize(const std::vector<TranscriptTurn>& turns) {
        std::optional<Result> answer;
        Summarizer::summarize(environment(), turns, kNow, [&answer](Result result) { answer = std::move(result); });
        // At most three rounds of posted events, fewer once the answer is there. Without an answer
        // the result is nullopt, which is why the tests check `answer` before they look inside it.
        for (int i = 0; i < 3 && !answer; ++i) {
            QCoreApplication::sendPostedEvents();
        }
        return answer;
    }

    // Shared with every environment made here, so a change to the fake between two runs takes
    // effect in the next one.
    std::shared_ptr<testing::FakeLanguageModel> model = std::make_shared<testing::FakeLanguageModel>();
    std::optional<Summarizer::PowerReading> power;
    int powerReads = 0;
};

TEST_F(SummarizerTest, RefusalsComeBeforeAnyModelWorkInTheirOrder) {
    // A transcript without final lines.
    auto answer = summarize({turn(QStringLiteral("still talking"), 0, 1, false)});
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), Failure::of(Failure::Kind::empty));
    EXPECT_TRUE(model->sessions.empty());

    // The model is off: unavailable before the battery is read.
    powerReads = 0;
    model->available = Availability::notEnabled;
    // Unplugged at 5 % would be refused as well, so getting `unavailable` proves that the model is
    // asked about first.
    power = Summarizer::PowerReading{false, 5};
    answer = summarize(kCall);
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), Failure::of(Failure::Kind::unavailable));
    EXPECT_EQ(powerReads, 0);
    EXPECT_EQ(Summarizer::availabilityMessage(*model), QStringLiteral("Turn on Apple Intelligence to summarise calls."));

    // The battery still stands at 5 %; with the model available again, the same call now fails on
    // power, and still no session is opened.
    model->available = Availability::available;
    answer = summarize(kCall);
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), Failure::of(Failure::Kind::power));
    EXPECT_TRUE(model->sessions.empty());
}

TEST_F(SummarizerTest, ThePowerRuleReadsTheBattery) {
    struct Case {
        const char* name;
        std::optional<Summarizer::PowerReading> reading;
        bool allowed;
    };
    // Builds the reading from raw capacity units, so the percentage has to be worked out: 45 of
    // 150 is 30 % and refused, 47 of 150 is just over 31 % and allowed.
    const auto battery = [](int current, int maximum, bool plugged) {
        QVariantMap description{{QStringLiteral("Type"), QStringLiteral("InternalBattery")},
                                {QStringLiteral("Current Capacity"), current},
                                {QStringLiteral("Max Capacity"), maximum}};
        if (plugged) {
            description.insert(QStringLiteral("Power Source State"), QStringLiteral("AC Power"));
        }
        return Summarizer::powerReading(BatterySnapshot::fromPowerSource(description));
    };
    // Without external power the charge must be above 30 %. On power the level does not matter,
    // and a missing reading, as on a machine without a battery, does not block.
    const Case cases[] = {
        {"unplugged at 30 %", Summarizer::PowerReading{false, 30}, false},
        {"unplugged at 31 %", Summarizer::PowerReading{false, 31}, true},
        {"on power at 5 %", Summarizer::PowerReading{true, 5}, true},
        {"no battery", std::nullopt, true},
        {"45 of 150 units", battery(45, 150, false), false},
        {"47 of 150 units", battery(47, 150, false), true},
        {"45 of 150 units plugged in", battery(45, 150, true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        power = c.reading;
        EXPECT_EQ(Summarizer::isPowerSufficient(environment()), c.allowed);
    }
    // No readPower function is set at all, which counts the same as having no battery.
    Summarizer::Environment noInformation;
    EXPECT_TRUE(Summarizer::isPowerSufficient(noInformation));
}

TEST_F(SummarizerTest, OneChunkIsOneSessionWithoutMerge) {
    model->answers = {groundedNotes()};
    const auto answer = summarize(kCall);
    ASSERT_TRUE(answer && answer->has_value());
    ASSERT_EQ(model->sessions.size(), 1u);
    const auto chunks = TranscriptSummaryPlan::chunks(kCall, Summarizer::chunkCharacters, Summarizer::chunkSeconds);
    ASSERT_EQ(chunks.size(), 1u);
    // The part index is zero-based, so 0 of 1 is the whole call. A single session means that the
    // notes of a lone chunk are used directly.
    EXPECT_EQ(model->sessions[0].prompt, TranscriptSummaryPlan::chunkPrompt(chunks[0].text, 0, 1));
    EXPECT_EQ(model->sessions[0].instructions, TranscriptSummaryPlan::instructions());

    const TranscriptSummary& summary = **answer;
    EXPECT_EQ(summary.overview, QStringList{QStringLiteral("Ship the release on Friday")});
    EXPECT_EQ(summary.generatedAt, kNow);
    EXPECT_EQ(summary.model, QStringLiteral("apple.foundationModels"));
    ASSERT_EQ(summary.actionItems.size(), 1u);
    EXPECT_EQ(summary.actionItems[0].owner, QStringLiteral("Ann"));

    // Every run gives its items new identifiers.
    const auto again = summarize(kCall);
    ASSERT_TRUE(again && again->has_value());
    EXPECT_NE((*again)->actionItems[0].id, summary.actionItems[0].id);
}

TEST_F(SummarizerTest, SeveralChunksAreMergedInOneMoreSession) {
    // Each line ends more than 600 s after the one before: three chunks.
    const std::vector<TranscriptTurn> turns{
        turn(QStringLiteral("We agreed to ship the release on Friday."), 0, 4),
        turn(QStringLiteral("Ann will write the release notes."), 700, 704),
        turn(QStringLiteral("Bob checks the release build."), 1400, 1404),
    };
    TranscriptModelNotes first;
    first.points = {QStringLiteral("Release on Friday")};
    TranscriptModelNotes second;
    second.actionItems = {Item{QStringLiteral("Write the notes"), QStringLiteral("Ann"), QStringLiteral("Friday")}};
    TranscriptModelNotes third;
    third.decisions = {QStringLiteral("Bob checks the build")};
    third.actionItems = {Item{QStringLiteral("Check the build"), std::nullopt, std::nullopt}};
    // Answers are used in the order of the sessions: one for each of the three chunks, and the
    // last for the merge.
    model->answers = {first, second, third, groundedNotes()};
    const auto answer = summarize(turns);
    ASSERT_TRUE(answer && answer->has_value());
    ASSERT_EQ(model->sessions.size(), 4u);
    // sessions[2] is the third chunk; the index counts from zero, the wording in the prompt from
    // one.
    EXPECT_TRUE(model->sessions[2].prompt.startsWith(QStringLiteral("Part 3 of 3 of a call transcript.")));
    // Shows how notes are turned into text for the merge: decisions stand before actions, the
    // owner follows in brackets and the third value after a middle dot. Absent values leave no
    // trace, as in "- Action: Check the build".
    EXPECT_EQ(model->sessions[3].prompt,
              TranscriptSummaryPlan::mergePrompt({QStringLiteral("- Release on Friday"),
                                                  QStringLiteral("- Action: Write the notes (Ann) · Friday"),
                                                  QStringLiteral("- Decision: Bob checks the build\n"
                                                                 "- Action: Check the build")}));
    EXPECT_TRUE(model->sessions[3].prompt.contains(QStringLiteral("Part 3:\n- Decision: Bob checks the build")));
    // The merge's notes are the result.
    EXPECT_EQ((*answer)->overview, QStringList{QStringLiteral("Ship the release on Friday")});
}

TEST_F(SummarizerTest, WhatTheGuardDropsAndWhatTheModelFails) {
    TranscriptModelNotes invented;
    // Neither the point nor the action is supported by kCall, so the guard drops both. Nothing is
    // left, and that is reported as `empty`, the same kind as for a call without final lines.
    invented.points = {QStringLiteral("Quarterly budget approved by finance")};
    invented.actionItems = {Item{QStringLiteral("Book flights to Lisbon"), std::nullopt, std::nullopt}};
    model->answers = {invented};
    auto answer = summarize(kCall);
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), Failure::of(Failure::Kind::empty));

    // An error from the model is passed on with its text unchanged, under a kind of its own.
    model->error = QStringLiteral("context window exceeded");
    answer = summarize(kCall);
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), (Failure{Failure::Kind::model, QStringLiteral("context window exceeded")}));
}

TEST_F(SummarizerTest, LinuxHasNoModelToSummariseWith) {
    // Only the model is set, with no battery reader and no background runner, so the refusal has
    // to come before either is needed.
    Summarizer::Environment env;
    env.model = std::make_shared<NoTranscriptLanguageModel>();
    EXPECT_EQ(Summarizer::availabilityMessage(*env.model), QStringLiteral("Summaries need an on-device language model."));
    std::optional<Result> answer;
    Summarizer::summarize(env, kCall, kNow, [&answer](Result result) { answer = std::move(result); });
    // No events are run in between: a refusal for lack of a model calls back before summarize()
    // returns.
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), Failure::of(Failure::Kind::unavailable));
}

}  // namespace summarizer_test
}  // namespace
}  // namespace orbly
