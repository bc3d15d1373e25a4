/*
 * Checks how speech segments, each with a time range and a voice number, become labels for the
 * turns of a call. The result maps turn ids to names, and turns without a label are missing from
 * it. Voices are numbered by when they are first heard, while equal overlaps are settled by list
 * order, so two tests pass the same segments in both orders.
 */
#include "kit/transcripts/transcript_speaker_labels.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/activities/activities_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::Literals::StringLiterals;

// Each call makes a new random id, so tests keep the turn and use its id in the expected map.
TranscriptTurn turn(TranscriptSpeaker speaker, double start, double end, bool isFinal = true) {
    return TranscriptTurn(Uuid::random(), speaker, std::nullopt, u"words"_s, start, end, isFinal, false);
}

// Setting the bundle before each test also undoes the German one that a test below installs.
class TranscriptSpeakerLabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }
};

TEST_F(TranscriptSpeakerLabelsTest, OneVoiceNeedsNoLabels) {
    const std::vector<TranscriptTurn> turns{turn(TranscriptSpeaker::call, 0, 5)};
    EXPECT_TRUE(TranscriptSpeakerLabels::apply(turns, {}).empty());
    EXPECT_TRUE(TranscriptSpeakerLabels::apply(turns, {{0, 3, 4}, {3, 6, 4}}).empty());
}

TEST_F(TranscriptSpeakerLabelsTest, VoicesAreNumberedByFirstSpeechAndTurnsTakeTheLargestOverlap) {
    const auto early = turn(TranscriptSpeaker::call, 1, 4);
    const auto late = turn(TranscriptSpeaker::call, 5.5, 8, false);  // partial turns count too
    const auto straddling = turn(TranscriptSpeaker::call, 3, 7);     // 2 s of 7, 2 s of 3: the first scanned
    const auto mine = turn(TranscriptSpeaker::you, 0, 9);
    const auto touching = turn(TranscriptSpeaker::call, 9, 10);
    const std::vector<TranscriptTurn> turns{early, late, straddling, mine, touching};

    // Voice 7 starts at 0 and voice 3 at 5, so they are Speaker 1 and Speaker 2 in either list
    // order. Only straddling changes, as its parts from 3 to 5 and 5 to 7 are equal. mine gets no
    // label because of its speaker, touching because a shared end point is no overlap.
    const std::vector<DiarizationSegment> forward{{0, 5, 7}, {5, 9, 3}};
    const std::vector<DiarizationSegment> backward{{5, 9, 3}, {0, 5, 7}};
    const std::map<Uuid, QString> forwardLabels{
        {early.id, u"Speaker 1"_s}, {late.id, u"Speaker 2"_s}, {straddling.id, u"Speaker 1"_s}};
    const std::map<Uuid, QString> backwardLabels{
        {early.id, u"Speaker 1"_s}, {late.id, u"Speaker 2"_s}, {straddling.id, u"Speaker 2"_s}};
    EXPECT_EQ(TranscriptSpeakerLabels::apply(turns, forward), forwardLabels);
    EXPECT_EQ(TranscriptSpeakerLabels::apply(turns, backward), backwardLabels);
}

// In the last case voice 8 has pieces of 0.5 s and 1.9 s against 1.5 s for voice 5, so it wins
// although its first piece is the shorter one.
TEST_F(TranscriptSpeakerLabelsTest, EqualOverlapsGoToTheFirstListedSegment) {
    // One second in each voice: the segment listed first wins, whatever the numbering.
    const auto meeting = turn(TranscriptSpeaker::call, 10, 12);
    EXPECT_EQ(TranscriptSpeakerLabels::apply({meeting}, {{9, 11, 8}, {11, 12, 5}}),
              (std::map<Uuid, QString>{{meeting.id, u"Speaker 1"_s}}));
    EXPECT_EQ(TranscriptSpeakerLabels::apply({meeting}, {{11, 12, 5}, {9, 11, 8}}),
              (std::map<Uuid, QString>{{meeting.id, u"Speaker 2"_s}}));
    // A larger overlap listed later still wins.
    EXPECT_EQ(TranscriptSpeakerLabels::apply({meeting}, {{9, 10.5, 8}, {10.5, 12, 5}, {10, 11.9, 8}}),
              (std::map<Uuid, QString>{{meeting.id, u"Speaker 1"_s}}));
}

TEST_F(TranscriptSpeakerLabelsTest, ALaterTurnWithTheSameIdWins) {
    auto first = turn(TranscriptSpeaker::call, 0, 2);
    auto again = first;
    // The original lies in voice 1 and the moved copy in voice 2; the map holds one entry per id,
    // so the later label replaces the earlier.
    again.start = 6;
    again.end = 8;
    EXPECT_EQ(TranscriptSpeakerLabels::apply({first, again}, {{0, 5, 1}, {5, 9, 2}}),
              (std::map<Uuid, QString>{{first.id, u"Speaker 2"_s}}));
}

TEST_F(TranscriptSpeakerLabelsTest, LabelsComeFromTheCallTranscriptTable) {
    L10n::setBundle(std::make_shared<L10nBundle>(
        QStringLiteral("de"), QLocale(QLocale::German),
        [](const QString&, const QString& table) -> std::optional<L10nBundle::Table> {
            // Other tables have no text, so the German label proves which table was asked.
            if (table != u"CallTranscript") {
                return std::nullopt;
            }
            return L10nBundle::Table{{u"Speaker %lld"_s, u"Sprecher %lld"_s}};
        }));
    const auto t = turn(TranscriptSpeaker::call, 0, 1);
    // The second segment is there only to make two voices, as a single one gets no label.
    EXPECT_EQ(TranscriptSpeakerLabels::apply({t}, {{0, 1, 9}, {2, 3, 8}}),
              (std::map<Uuid, QString>{{t.id, u"Sprecher 1"_s}}));
}

}  // namespace
}  // namespace orbly
