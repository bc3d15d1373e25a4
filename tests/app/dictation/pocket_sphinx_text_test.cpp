/*
 * Checks how raw decoder output becomes dictated text. A word loses its pronunciation mark and is
 * then dropped when it is a filler; partial text joins what remains, and a final result takes its
 * times and confidence from the same remaining words. The filler set the tests share is also the
 * expected result of reading the noise dictionary.
 */
#include "app/dictation/pocket_sphinx_decoder.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

const QSet<QString> fillers{QStringLiteral("<s>"), QStringLiteral("</s>"), QStringLiteral("<sil>"),
                            QStringLiteral("[NOISE]"), QStringLiteral("[SPEECH]")};

TEST(PocketSphinxText, SpokenWordDropsFillersAndPronunciationMarks) {
    const struct {
        const char* word;
        const char* spoken;
    } cases[] = {
        {"hello", "hello"},     {"the(2)", "the"},  {"read(12)", "read"}, {"<sil>", ""},   {"[NOISE]", ""},
        {"<s>", ""},            {"</s>", ""},       {"", ""},             {"(2)", "(2)"},  {"a(b)", "a(b)"},
        {"don't", "don't"},     {"x()", "x()"},     {"<sil>(2)", ""},
    };
    // A mark goes only when digits stand in the brackets and a word stands before them, so "(2)",
    // "a(b)" and "x()" stay whole. It goes before the filler lookup: "<sil>(2)" becomes "<sil>"
    // and then nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(PocketSphinxText::spokenWord(QString::fromUtf8(c.word), fillers), QString::fromUtf8(c.spoken))
            << c.word;
    }
}

TEST(PocketSphinxText, PartialTextKeepsOnlySpokenWords) {
    EXPECT_EQ(PocketSphinxText::partialText(QStringLiteral("<s> the(2) [NOISE]  cat <sil> </s>"), fillers),
              QStringLiteral("the cat"));
    EXPECT_EQ(PocketSphinxText::partialText(QStringLiteral("<sil> [SPEECH]"), fillers), QString());
}

TEST(PocketSphinxText, FinalTimesAndConfidenceComeFromSpokenWordsOnly) {
    const std::vector<PocketSphinxWord> words{
        {QStringLiteral("<s>"), 0, 10, 1.0},     {QStringLiteral("the(2)"), 11, 29, 0.5},
        {QStringLiteral("<sil>"), 30, 40, 0.01}, {QStringLiteral("cat"), 41, 59, 0.7},
        {QStringLiteral("</s>"), 60, 99, 1.0},
    };
    // Frames count as hundredths of a second: "the" starts at 11, giving 0.11, and "cat" ends at
    // 59, giving (59 + 1) / 100 = 0.60. Confidence is the mean (0.5 + 0.7) / 2 = 0.6, without the
    // 0.01 of the silence.
    const auto final = PocketSphinxText::finalOf(words, fillers, 1.0);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->text, QStringLiteral("the cat"));
    EXPECT_DOUBLE_EQ(final->start, 0.11);
    EXPECT_DOUBLE_EQ(final->end, 0.60);  // the last frame counts whole
    EXPECT_DOUBLE_EQ(final->confidence, 0.6);
}

TEST(PocketSphinxText, FinalEdgeCases) {
    // Nothing spoken: no final at all.
    EXPECT_FALSE(PocketSphinxText::finalOf({{QStringLiteral("<s>"), 0, 5, 1}, {QStringLiteral("<sil>"), 6, 90, 1}},
                                           fillers, 1.0));
    EXPECT_FALSE(PocketSphinxText::finalOf({}, fillers, 1.0));

    // The end never passes the audio that was fed; posteriors outside 0...1 count as their limit.
    const auto late = PocketSphinxText::finalOf(
        {{QStringLiteral("one"), 20, 60, 1.7}, {QStringLiteral("two"), 61, 120, 1.2}}, fillers, 0.9);
    ASSERT_TRUE(late);
    EXPECT_DOUBLE_EQ(late->start, 0.2);
    // Frame 120 would end at 1.21, so the 0.9 seconds of audio win.
    EXPECT_DOUBLE_EQ(late->end, 0.9);
    EXPECT_DOUBLE_EQ(late->confidence, 1.0);

    const auto negative = PocketSphinxText::finalOf({{QStringLiteral("one"), 0, 9, -0.5}}, fillers, 1.0);
    ASSERT_TRUE(negative);
    EXPECT_DOUBLE_EQ(negative->confidence, 0.0);
}

TEST(PocketSphinxText, FillersAreTheFirstWordOfEachNoiseDictionaryLine) {
    // Blank lines add no entry, and neither leading spaces nor a tab after the word become part of
    // it.
    const QSet<QString> read = PocketSphinxText::fillersOf("<s> SIL\n</s> SIL\n<sil> SIL\n[NOISE] +NSN+\n\n  [SPEECH]\t+SPN+\n");
    EXPECT_EQ(read, fillers);
}

}  // namespace
}  // namespace orbly
