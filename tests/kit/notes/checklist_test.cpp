/*
 * Pins down how Markdown task lines such as "- [ ] milk" are recognised, located, ticked and
 * continued. Short patterns go through tables or single comparisons, while tests on longer texts
 * call lines() first and check its offsets or pass a found box position to toggleBox(). Positions
 * and lengths are UTF-16 units, so several texts put an emoji before the line under test.
 */
#include "kit/notes/checklist.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using Checklist::Continuation;
using Checklist::Marker;
using Checklist::Range;

// Marker's values are the bullet's offset, whether the box is ticked, and where the content
// starts. In "    - [x] word" four blanks put the bullet at 4, the box fills 6 to 8 and a blank is
// at 9, so the content starts at 10.
struct MarkerCase {
    const char16_t* line;
    std::optional<Marker> expected;
};

TEST(ChecklistTest, MarkerTable) {
    // After "]" comes a blank, CR, LF or the end of the text. So "+ [X]" gives 5, its own length,
    // while "- [ ]word" and a box followed by U+2028 are no markers.
    const MarkerCase cases[] = {
        {u"    - [x] word", Marker{4, true, 10}},
        {u"+ [X]", Marker{0, true, 5}},
        {u"- [ ] open", Marker{0, false, 6}},
        {u"* [ ]\n", Marker{0, false, 5}},
        {u"\t- [ ]\r\n", Marker{1, false, 6}},
        {u"-[ ] no blank after the bullet", std::nullopt},
        {u"- [] empty brackets", std::nullopt},
        {u"- [o] other letter", std::nullopt},
        {u"- [ ]word", std::nullopt},
        {u"- [ ]\u2028", std::nullopt},
        {u"1. [ ] numbered", std::nullopt},
        {u"- [", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Checklist::marker(QStringView(c.line)), c.expected) << QString::fromUtf16(c.line).toStdString();
    }
}

TEST(ChecklistTest, LinesGiveRangesInUtf16Units) {
    // The emoji is two UTF-16 units: every later position counts both.
    const QString text = QStringLiteral("Plan 😀\n  - [ ] \r\n- [x] done\r\nplain\n* [ ] last");
    const auto found = Checklist::lines(text);
    ASSERT_EQ(found.size(), 3);

    EXPECT_EQ(found[0].lineRange, (Range{8, 10}));  // "  - [ ] \r\n"
    EXPECT_EQ(found[0].boxRange, (Range{12, 3}));  // bullet at 10, box 2 later
    // The marker takes the blank at 15, so the empty content sits at 16, on the CR, with length 0.
    EXPECT_EQ(found[0].contentRange, (Range{16, 0}));
    EXPECT_FALSE(found[0].checked);

    EXPECT_EQ(found[1].lineRange, (Range{18, 12}));
    EXPECT_EQ(found[1].contentRange, (Range{24, 4}));  // "done", before CR LF
    EXPECT_EQ(text.sliced(found[1].contentRange.location, found[1].contentRange.length), QStringLiteral("done"));
    EXPECT_TRUE(found[1].checked);

    EXPECT_EQ(text.sliced(found[2].contentRange.location, found[2].contentRange.length), QStringLiteral("last"));
    EXPECT_EQ(found[2].lineRange.end(), text.size());
}

TEST(ChecklistTest, LinesBreakAtEveryLineSeparator) {
    const QString text = QStringLiteral("- [ ] a\u2029- [x] b\u0085- [ ] c\r- [ ] d");
    const auto found = Checklist::lines(text);
    // U+2029, U+0085 and a lone CR all end a line. The first three lines are 8 units long with
    // their separators, so the boxes lie at 2, 10, 18 and 26.
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[1].boxRange.location, 10);
    EXPECT_TRUE(found[1].checked);
    EXPECT_EQ(found[3].boxRange.location, 26);
    // Only CR and LF are cut from a task's content.
    EXPECT_EQ(found[0].contentRange, (Range{6, 2}));
    EXPECT_EQ(found[2].contentRange, (Range{22, 1}));
}

TEST(ChecklistTest, ToggleBoxOnlyAtTheBracket) {
    const QString text = QStringLiteral("🎉 x\n- [ ] milk\n- [X] eggs");
    const auto found = Checklist::lines(text);
    ASSERT_EQ(found.size(), 2);
    const qsizetype openBox = found[0].boxRange.location;
    EXPECT_EQ(openBox, 7);
    EXPECT_EQ(Checklist::toggleBox(openBox, text), QStringLiteral("🎉 x\n- [x] milk\n- [X] eggs"));
    EXPECT_EQ(Checklist::toggleBox(openBox + 1, text), std::nullopt);
    EXPECT_EQ(Checklist::toggleBox(openBox - 1, text), std::nullopt);
    // A capital X counts as ticked. The text passed in is not changed, so milk is still open here.
    EXPECT_EQ(Checklist::toggleBox(found[1].boxRange.location, text),
              QStringLiteral("🎉 x\n- [ ] milk\n- [ ] eggs"));
}

TEST(ChecklistTest, LineAtBoxCoversBulletToClosingBracket) {
    const QString text = QStringLiteral("x\n- [ ] a");
    // The line starts at 2 and positions 2 to 7 hit the box, both ends included. 1 is the line
    // break before it and 8 the first letter of the content.
    const qsizetype box = 4;
    EXPECT_EQ(Checklist::lineAtBox(box - 2, text)->boxRange.location, box);  // the bullet
    EXPECT_TRUE(Checklist::lineAtBox(box + 3, text).has_value());             // just after "]"
    EXPECT_FALSE(Checklist::lineAtBox(box - 3, text).has_value());
    EXPECT_FALSE(Checklist::lineAtBox(box + 4, text).has_value());
}

// shift is how much longer the text became: "* word" keeps its bullet and gains "[ ] ", so 4,
// while "word" gains a bullet too, so 6. Removing a marker gives a negative shift, just -5 for "-
// [ ]", which has no blank after its box.
struct ToggleLineCase {
    QString text;
    qsizetype cursor;
    QString expected;
    qsizetype shift;
};

TEST(ChecklistTest, ToggleLineTable) {
    const ToggleLineCase cases[] = {
        {QStringLiteral("* word"), 3, QStringLiteral("* [ ] word"), 4},
        {QStringLiteral("word"), 2, QStringLiteral("- [ ] word"), 6},
        {QStringLiteral("  - [x] done"), 9, QStringLiteral("  done"), -6},
        {QStringLiteral("- [ ]"), 5, QStringLiteral(""), -5},
        {QString(), 0, QStringLiteral("- [ ] "), 6},
        // After an astral emoji the cursor's line is found by UTF-16 units.
        {QStringLiteral("😀😀\n\tbuy"), 6, QStringLiteral("😀😀\n\t- [ ] buy"), 6},
        // The empty line after a final line break.
        {QStringLiteral("a\n"), 2, QStringLiteral("a\n- [ ] "), 6},
        // Cursors outside the text are clamped into it.
        {QStringLiteral("a\nb"), 99, QStringLiteral("a\n- [ ] b"), 6},
        {QStringLiteral("a\nb"), -4, QStringLiteral("- [ ] a\nb"), 6},
        // A cursor on CR LF stays on its line.
        {QStringLiteral("a\r\nb"), 2, QStringLiteral("- [ ] a\r\nb"), 6},
    };
    for (const auto& c : cases) {
        const auto toggled = Checklist::toggleLine(c.cursor, c.text);
        EXPECT_EQ(toggled.text, c.expected) << c.text.toStdString() << " @" << c.cursor;
        EXPECT_EQ(toggled.shift, c.shift) << c.text.toStdString() << " @" << c.cursor;
    }
}

TEST(ChecklistTest, ContinuationTable) {
    // The indentation is kept, but the new bullet is "-" and the new box is open.
    EXPECT_EQ(Checklist::continuation(u"\t  * [x] call"), Continuation::makeMarker(QStringLiteral("\t  - [ ] ")));
    // A task without content ends the list, and blanks, tabs and the ideographic space U+3000 do
    // not count as content.
    EXPECT_EQ(Checklist::continuation(u"- [ ]"), Continuation::makeEndList());
    EXPECT_EQ(Checklist::continuation(u"- [x]  \t "), Continuation::makeEndList());
    EXPECT_EQ(Checklist::continuation(u"- [ ] \u3000"), Continuation::makeEndList());
    EXPECT_EQ(Checklist::continuation(u"just text"), Continuation::makeNone());
}

TEST(ChecklistTest, ProgressCountsTickedTasks) {
    EXPECT_EQ(Checklist::progress(u"👩‍👩‍👧 list\n- [x] a\n- [ ] b\n  + [ ] c\nnote"), (Checklist::Progress{1, 3}));
    // A plain bullet is no task, and a text without tasks gives nullopt, not 0 of 0.
    EXPECT_EQ(Checklist::progress(u"no tasks\n- item"), std::nullopt);
}

}  // namespace
}  // namespace orbly
