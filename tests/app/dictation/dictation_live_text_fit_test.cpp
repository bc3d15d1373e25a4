/*
 * Checks how live dictation text is cut to its newest tail that fits two lines, with an ellipsis
 * in front when something was dropped. The line counter is passed in, so most cases use simple
 * counters whose results can be worked out by hand, and one uses real font metrics. The final and
 * volatile parts stay separate through the cut, because the caller needs to know where the
 * volatile part starts.
 */
#include "app/dictation/dictation_live_text_fit.h"

#include <QFont>

#include <gtest/gtest.h>

namespace orbly {
namespace {

DictationLiveText live(const char* final, const char* volatileText, bool truncated = false) {
    DictationLiveText text;
    text.final = QString::fromUtf8(final);
    text.volatileText = QString::fromUtf8(volatileText);
    text.truncated = truncated;
    return text;
}

// Ten characters a line, broken anywhere: easy to count by hand.
int tenPerLine(const QString& text) {
    // Rounds up: 20 characters give 2 lines, 21 give 3, and empty text still counts as 1.
    return int(std::max<qsizetype>(1, (text.size() + 9) / 10));
}

// In the fifth case the last 19 characters are " beta gamma delta x", so the leading space goes
// and the final part becomes "beta". In the sixth, "two three four five" is exactly 19 characters,
// so the final part is dropped whole and no separator is left behind.
TEST(DictationLiveTextFit, KeepsTheNewestWordsWithinTwoLines) {
    const struct {
        const char* name;
        DictationLiveText text;
        DictationLiveTextFit expected;
    } cases[] = {
        {"fits", live("hello", "world"), {false, "hello", "world"}},
        {"fits, cut by its producer", live("hello", "world", true), {true, "hello", "world"}},
        {"volatile alone, no leading space", live("", "world"), {false, "", "world"}},
        // 26 characters with the space: the last 19 after "…" fill two lines.
        {"cut inside the final part", live("alpha beta", "gamma delta xyz"), {true, "eta", "gamma delta xyz"}},
        {"a cut at a space starts at the next word", live("alpha beta", "gamma delta x"), {true, "beta", "gamma delta x"}},
        {"cut inside the volatile part", live("alpha", "one two three four five"), {true, "", "two three four five"}},
    };
    for (const auto& c : cases) {
        const DictationLiveTextFit fit = DictationLiveTextFit::fit(c.text, tenPerLine);
        EXPECT_EQ(fit, c.expected) << c.name << ": \"" << fit.text().toStdString() << "\"";
        EXPECT_LE(tenPerLine(fit.text()), 2) << c.name;
    }
}

// Here the volatile part starts at index 4: one for the ellipsis, two for "ab" and one for the
// space.
TEST(DictationLiveTextFit, TheVolatilePartStartsAfterTheSeparator) {
    const DictationLiveTextFit fit{true, QStringLiteral("ab"), QStringLiteral("cd")};
    EXPECT_EQ(fit.text(), QStringLiteral("\u2026ab cd"));
    EXPECT_EQ(fit.text().mid(fit.volatileStart()), u"cd");
}

TEST(DictationLiveTextFit, NeverCutsInsideACharacter) {
    // Each family emoji is one character of several code units.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    DictationLiveText text;
    text.final = family.repeated(6);
    const auto byCharacters = [&](const QString& shown) {
        // Counts whole families (and the ellipsis) two to a line.
        const int characters = int(shown.count(family)) + (shown.startsWith(QChar(0x2026)) ? 1 : 0);
        // Six families take (6 + 1) / 2 = 3 lines, so a cut is needed. With the ellipsis, three
        // families give (4 + 1) / 2 = 2 and four give 3. A broken family isn't counted here, so
        // only the exact comparison below would notice a cut inside the fourth.
        return std::max(1, (characters + 1) / 2);
    };
    const DictationLiveTextFit fit = DictationLiveTextFit::fit(text, byCharacters);
    EXPECT_TRUE(fit.ellipsis);
    EXPECT_EQ(fit.final, family.repeated(3));
}

TEST(DictationLiveTextFit, RealFontLinesGrowWithTheText) {
    QFont font;
    font.setPixelSize(13);
    EXPECT_EQ(DictationLiveTextFit::lineCount(QStringLiteral("short"), font, 300), 1);
    EXPECT_GE(DictationLiveTextFit::lineCount(QStringLiteral("word ").repeated(80), font, 300), 3);
    DictationLiveText text;
    // Trimmed because joining the parts adds its own space before the volatile word; a trailing
    // one would double it.
    text.final = QStringLiteral("word ").repeated(80).trimmed();
    text.volatileText = QStringLiteral("newest");
    const auto lines = [&](const QString& shown) { return DictationLiveTextFit::lineCount(shown, font, 300); };
    const DictationLiveTextFit fit = DictationLiveTextFit::fit(text, lines);
    EXPECT_TRUE(fit.ellipsis);
    EXPECT_EQ(fit.volatileText, u"newest");
    EXPECT_LE(lines(fit.text()), 2);
    // The longest tail: one more word would take a third line.
    EXPECT_GT(lines(QStringLiteral("\u2026word ") + fit.final + QStringLiteral(" newest")), 2);
}

// The first case is marked truncated, yet the value carries no ellipsis. An empty final part
// brings no leading space, and two empty parts give an empty string.
TEST(DictationLiveTextFit, TheSpokenValueJoinsThePartsWithoutTheEllipsis) {
    EXPECT_EQ(dictationLiveTextAccessibleValue(live("hello", "world", true)), u"hello world");
    EXPECT_EQ(dictationLiveTextAccessibleValue(live("", "world")), u"world");
    EXPECT_EQ(dictationLiveTextAccessibleValue(live("", "")), u"");
}

}  // namespace
}  // namespace orbly
