/*
 * Checks LineDiff from split to fold: a text is cut into lines, two texts are compared into one
 * list of same, added and removed lines, and that list is folded into rows that hide unchanged
 * stretches. The expected values spell out whole lines, so they pin the order of the result, its
 * ids and its line numbers as well as its kinds. The tests share no state; long inputs are built
 * by a helper whose lines differ by their index, which lets a test name a position exactly.
 */
#include "kit/agents/line_diff.h"

#include <gtest/gtest.h>

namespace orbly {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in orbly, outside
// the unnamed namespace below. Moved in there, it would not be found and failures would print
// lines in another form.
void PrintTo(const LineDiff::Line& line, std::ostream* out) {
    *out << "{" << line.id << ", " << LineDiff::toString(line.kind).toStdString() << ", \""
         << line.text.toStdString() << "\", " << line.number << "}";
}

namespace {

using Kind = LineDiff::Kind;
using Line = LineDiff::Line;
using Row = LineDiff::Row;
using Folded = LineDiff::Folded;

QString numbered(int count, const QString& prefix = QStringLiteral("line ")) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += prefix + QString::number(i) + QLatin1Char('\n');
    }
    return text;
}

std::vector<Kind> kinds(const std::vector<Line>& lines) {
    std::vector<Kind> out;
    for (const Line& line : lines) {
        out.push_back(line.kind);
    }
    return out;
}

TEST(LineDiff, KindRawValues) {
    for (const Kind kind : {Kind::same, Kind::added, Kind::removed}) {
        EXPECT_EQ(LineDiff::kindFromString(LineDiff::toString(kind)), kind);
    }
    EXPECT_EQ(LineDiff::toString(Kind::added), "added");
    // Names match by exact case, and an unknown one gives no value instead of some default kind.
    EXPECT_EQ(LineDiff::kindFromString("Added"), std::nullopt);
}

// A line feed ends a line instead of starting another, so "a" and "a\n" both give one line and an
// empty text gives none. Only the line feed splits: a carriage return stays in the text.
TEST(LineDiff, Lines) {
    EXPECT_EQ(LineDiff::lines(""), QStringList());
    EXPECT_EQ(LineDiff::lines("a"), QStringList({"a"}));
    EXPECT_EQ(LineDiff::lines("a\n"), QStringList({"a"}));
    EXPECT_EQ(LineDiff::lines("a\n\n"), QStringList({"a", ""}));
    EXPECT_EQ(LineDiff::lines("\n"), QStringList({""}));
    EXPECT_EQ(LineDiff::lines("a\r\nb"), QStringList({"a\r", "b"}));
}

TEST(LineDiff, SmallDiffs) {
    EXPECT_TRUE(LineDiff::diff("", "").empty());
    EXPECT_TRUE(LineDiff::fold(LineDiff::diff("", ""), 2).empty());

    // Both texts split into the single line "a", so a missing final line feed is no change.
    // Without any change fold gives no rows at all, not one row that folds everything.
    const auto onlyLineFeed = LineDiff::diff("a", "a\n");
    EXPECT_EQ(onlyLineFeed, (std::vector<Line>{{0, Kind::same, "a", 1}}));
    EXPECT_TRUE(LineDiff::fold(onlyLineFeed, 2).empty());

    // The four values are id, kind, text and number. Ids count from 0 through the result, numbers
    // from 1 through a text.
    EXPECT_EQ(LineDiff::diff("", "x\ny\n"),
              (std::vector<Line>{{0, Kind::added, "x", 1}, {1, Kind::added, "y", 2}}));
    EXPECT_EQ(LineDiff::diff("x\ny\n", ""),
              (std::vector<Line>{{0, Kind::removed, "x", 1}, {1, Kind::removed, "y", 2}}));

    // The addition comes before the removal.
    EXPECT_EQ(LineDiff::diff("a\nb\nc\n", "a\nB\nc\n"),
              (std::vector<Line>{{0, Kind::same, "a", 1},
                                 {1, Kind::added, "B", 2},
                                 {2, Kind::removed, "b", 2},
                                 {3, Kind::same, "c", 3}}));

    // A final empty line (two line feeds) takes part.
    EXPECT_EQ(LineDiff::diff("a\n", "a\n\n"), (std::vector<Line>{{0, Kind::same, "a", 1}, {1, Kind::added, "", 2}}));

    // Canonically equivalent lines are equal.
    const QString composed = QStringLiteral("caf\u00E9");
    // The accented letter is one code point above and two here, so comparing the strings unit by
    // unit would find a change. The expected line carries the old text's form.
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_EQ(LineDiff::diff(composed, decomposed), (std::vector<Line>{{0, Kind::same, composed, 1}}));
    EXPECT_EQ(kinds(LineDiff::diff("x\n" + composed + "\ny\n", "X\n" + decomposed + "\nY\n")),
              (std::vector<Kind>{Kind::added, Kind::removed, Kind::same, Kind::added, Kind::removed}));
    // A carriage return is part of the line.
    EXPECT_EQ(kinds(LineDiff::diff("a\r\n", "a\n")), (std::vector<Kind>{Kind::added, Kind::removed}));
}

TEST(LineDiff, NumbersFollowTheirTexts) {
    const auto lines = LineDiff::diff("k\na\nx\ny\nb\nk2\n", "k\na\nb\nz\nk2\n");
    EXPECT_EQ(lines, (std::vector<Line>{{0, Kind::same, "k", 1},
                                        {1, Kind::same, "a", 2},
                                        {2, Kind::removed, "x", 3},
                                        {3, Kind::removed, "y", 4},
                                        {4, Kind::same, "b", 3},
                                        {5, Kind::added, "z", 4},
                                        {6, Kind::same, "k2", 5}}));
}

TEST(LineDiff, LargeMiddleFallsBackToBlocks) {
    // 2001 × 2000 pairs is above the cap: every old line removed, then every new one added.
    const QString old = QStringLiteral("head\n") + numbered(2001, "old ") + QStringLiteral("tail\n");
    // Without the shared head and tail this makes 4,002,000 pairs; the second case below makes
    // 4,000,000.
    const QString fresh = QStringLiteral("head\n") + numbered(2000, "new ") + QStringLiteral("tail\n");
    const auto blocks = LineDiff::diff(old, fresh);
    ASSERT_EQ(blocks.size(), 2u + 2001u + 2000u);
    // Index 0 is head, 1 to 2001 are removals, 2002 to 4001 additions, and 4002 is tail. Removals
    // come first here, the reverse of the small diffs. The number of tail comes from the new text:
    // 1 + 2000 + 1 = 2002.
    EXPECT_EQ(blocks[1], (Line{1, Kind::removed, "old 0", 2}));
    EXPECT_EQ(blocks[2001], (Line{2001, Kind::removed, "old 2000", 2002}));
    EXPECT_EQ(blocks[2002], (Line{2002, Kind::added, "new 0", 2}));
    EXPECT_EQ(blocks[4001], (Line{4001, Kind::added, "new 1999", 2001}));
    EXPECT_EQ(blocks.back(), (Line{4002, Kind::same, "tail", 2002}));

    // 2000 × 2000 is still compared: the lines they share come out as same.
    QString sharing = QStringLiteral("head\n");
    // Even lines repeat the old text and odd ones become x, so 1000 of the 2000 lines match; head
    // and tail bring the count to 1002.
    for (int i = 0; i < 2000; ++i) {
        sharing += (i % 2 == 0 ? QStringLiteral("old ") + QString::number(i) : QStringLiteral("x")) + QLatin1Char('\n');
    }
    sharing += QStringLiteral("tail\n");
    const auto compared = LineDiff::diff(QStringLiteral("head\n") + numbered(2000, "old ") + QStringLiteral("tail\n"), sharing);
    const auto sameCount = std::count_if(compared.begin(), compared.end(), [](const Line& l) { return l.kind == Kind::same; });
    EXPECT_EQ(sameCount, 2 + 1000);
}

TEST(LineDiff, Folding) {
    QString changed;
    for (int i = 0; i < 21; ++i) {
        changed += (i == 10 ? QStringLiteral("changed") : QStringLiteral("line ") + QString::number(i)) + QLatin1Char('\n');
    }
    // Position 10 holds the addition, 11 the removal: 22 lines in the result.
    const auto replaced = LineDiff::diff(numbered(21), changed);
    ASSERT_EQ(replaced.size(), 22u);

    // One line added at position 10 of 21 lines.
    QString inserted = numbered(10) + QStringLiteral("new\n");
    for (int i = 10; i < 20; ++i) {
        inserted += QStringLiteral("line ") + QString::number(i) + QLatin1Char('\n');
    }
    const auto lines = LineDiff::diff(numbered(20), inserted);
    ASSERT_EQ(lines.size(), 21u);
    ASSERT_EQ(lines[10].kind, Kind::added);
    const auto rows = LineDiff::fold(lines, 2);
    // A folded row holds the position just past its last hidden line, then how many lines it
    // hides. With the change at 10 and a context of 2, positions 8 to 12 stay visible; 0 to 7
    // become {8, 8} and 13 to 20 become {21, 8}.
    std::vector<Row> expected{{Folded{8, 8}}};
    for (int x = 8; x <= 12; ++x) {
        expected.push_back({lines[static_cast<std::size_t>(x)]});
    }
    expected.push_back({Folded{21, 8}});
    EXPECT_EQ(rows, expected);
    // A line's row is identified by the line's id, a folded row by minus its end position minus
    // one: 8 gives -9 and 21 gives -22. Being negative, these cannot collide with line ids.
    EXPECT_EQ(rows.front().identity(), -9);
    EXPECT_EQ(rows[1].identity(), 8);
    EXPECT_EQ(rows.back().identity(), -22);

    // A change at position 1 leaves no folded row before it.
    const auto early = LineDiff::fold(LineDiff::diff(numbered(10), QStringLiteral("line 0\nnew\n") + numbered(10).mid(7)), 2);
    ASSERT_FALSE(early.empty());
    EXPECT_TRUE(std::holds_alternative<Line>(early.front().value));
    EXPECT_EQ(early.size(), 5u);  // positions 0…3 and the rest folded
    EXPECT_EQ(early.back(), (Row{Folded{11, 7}}));

    // Two changes whose context ranges touch: no folded row between them (4 + 2 + 2 + ...).
    QString twoChanges = numbered(20);
    // The diff then has additions at 5 and 11 and removals at 6 and 12. Positions 7 to 10 lie
    // between them: two are context after the first change, two before the second, which leaves
    // nothing to fold.
    twoChanges.replace(QStringLiteral("line 5\n"), QStringLiteral("five\n"));
    twoChanges.replace(QStringLiteral("line 10\n"), QStringLiteral("ten\n"));
    const auto twoRows = LineDiff::fold(LineDiff::diff(numbered(20), twoChanges), 2);
    const auto foldedCount = std::count_if(twoRows.begin(), twoRows.end(),
                                           [](const Row& r) { return std::holds_alternative<Folded>(r.value); });
    EXPECT_EQ(foldedCount, 2);  // before the first change and after the last
    EXPECT_EQ(twoRows.front(), (Row{Folded{3, 3}}));
}

}  // namespace
}  // namespace orbly
