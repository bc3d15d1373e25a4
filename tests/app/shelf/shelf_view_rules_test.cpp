/*
 * Checks the numbers and texts behind the look of the shelf by calling the rule functions with
 * plain values, without a window. Texts, pebble looks and well looks are compared with tables of
 * cases. For the tilt and the drop, points are mapped through the matrix and compared with
 * positions worked out here by trigonometry.
 */
#include "app/shelf/shelf_view_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

using namespace ShelfViewRules;

TEST(ShelfViewRules, PercentTextRoundsHalvesAwayFromZero) {
    struct Case {
        double progress;
        const char* text;
    };
    // Halves move away from zero on both sides: 0.125 is 12.5 and becomes 13, and -0.005 is -0.5
    // and becomes -1. Values above one are shown as they are, while NaN and infinity read as 0 %.
    for (const Case c : {Case{0.5, "50 %"}, Case{0.125, "13 %"}, Case{0.005, "1 %"}, Case{-0.005, "-1 %"},
                         Case{0, "0 %"}, Case{1.2, "120 %"}, Case{std::numeric_limits<double>::quiet_NaN(), "0 %"},
                         Case{std::numeric_limits<double>::infinity(), "0 %"}}) {
        EXPECT_EQ(percentText(c.progress), QString::fromUtf8(c.text)) << c.progress;
    }
    // Unlike percentText, which shows 1.2 as 120 %, this keeps to the range from 0 to 1, and NaN
    // becomes 0.
    EXPECT_EQ(clampedProgress(1.2), 1);
    EXPECT_EQ(clampedProgress(-1), 0);
    EXPECT_EQ(clampedProgress(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(overlayBarWidth(52), 38);
    EXPECT_EQ(jobRowTitle(ShelfAction::zip, QStringLiteral("3 items")), QStringLiteral("Zip · 3 items"));
}

TEST(ShelfViewRules, PebbleLooks) {
    struct Case {
        bool selected;
        bool hovering;
        bool allowsRemove;
        double background;
        bool badge;
    };
    // Being selected outranks hovering for the background, so both together give 0.1. The badge
    // does not depend on the selection: it needs hovering and permission to remove.
    for (const Case c : {Case{true, false, true, 0.1, false}, Case{true, true, true, 0.1, true},
                         Case{false, true, true, 0.05, true}, Case{false, true, false, 0.05, false},
                         Case{false, false, true, 0, false}}) {
        EXPECT_EQ(pebbleBackground(c.selected, c.hovering), c.background) << c.selected << c.hovering;
        EXPECT_EQ(showsRemoveBadge(c.hovering, c.allowsRemove), c.badge) << c.hovering << c.allowsRemove;
    }
}

TEST(ShelfViewRules, HelpTextShortensTheHomeFolder) {
    const QString home = QStringLiteral("/home/zoë");
    // The file name stands on the first line and the path on the second, with the home folder
    // written as ~. Passing true as the last argument adds the line about cancelling.
    EXPECT_EQ(pebbleHelp(QStringLiteral("/home/zoë/Desktop/a b.pdf"), home, false),
              QStringLiteral("a b.pdf\n~/Desktop/a b.pdf"));
    // Only the folder itself counts, not a name that starts the same.
    EXPECT_EQ(pebbleHelp(QStringLiteral("/home/zoëy/x.txt"), home, false), QStringLiteral("x.txt\n/home/zoëy/x.txt"));
    EXPECT_EQ(pebbleHelp(QStringLiteral("/tmp/x.txt"), home, true),
              QStringLiteral("x.txt\n/tmp/x.txt\nClick ✕ to cancel"));
    EXPECT_EQ(pebbleAccessibilityValue(true), QStringLiteral("Converting"));
    EXPECT_EQ(pebbleAccessibilityValue(false), QString());
}

QPointF mapped(const QMatrix4x4& matrix, QPointF point) {
    return matrix.map(QPointF(point));
}

// QMatrix4x4 calculates in single precision, so mapped points are compared within a thousandth of
// a point and not exactly.
bool near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3;
}

TEST(ShelfViewRules, TiltTurnsAboutTheCentre) {
    EXPECT_TRUE(tiltMatrix(0, 0, 80, 90).isIdentity());
    for (const auto& [x, y] : {std::pair{1.0, 1.0}, std::pair{-1.0, -1.0}, std::pair{0.5, -0.2}}) {
        const QMatrix4x4 m = tiltMatrix(x, y, 80, 90);
        // In a view of 80 by 90 the centre is (40, 45), which has to stay put whatever the tilt.
        EXPECT_TRUE(near(mapped(m, {40, 45}), {40, 45})) << x << y;
        EXPECT_FALSE(m.isIdentity());
    }
    // About the horizontal axis only: the vertical centre line stays where it was and the top
    // edge comes in by the turn (cos 6°) before perspective.
    const QMatrix4x4 aboutX = tiltMatrix(0, 1, 80, 90);
    EXPECT_NEAR(mapped(aboutX, {40, 0}).x(), 40, 1e-3);
    // The top edge lies 45 above the centre. Turned by 6° that is about -44.75 in height and -4.70
    // in depth, so w is about 1.031 and the edge lands at 45 - 43.39, about 1.61.
    const double turned = -45 * std::cos(6 * M_PI / 180);
    const double depth = -45 * std::sin(6 * M_PI / 180);
    const double w = 1 - 0.6 / 90 * depth;
    EXPECT_NEAR(mapped(aboutX, {40, 0}).y(), 45 + turned / w, 1e-3);
    // About the vertical axis only: the horizontal centre line keeps its height.
    EXPECT_NEAR(mapped(tiltMatrix(1, 0, 80, 90), {0, 45}).y(), 45, 1e-3);
}

TEST(ShelfViewRules, PebbleDropStartsLiftedSmallerTurnedAndClear) {
    const double w = 60;
    const double h = 80;
    EXPECT_TRUE(dropMatrix(1, w, h).isIdentity());
    EXPECT_EQ(dropOpacity(0), 0);
    // The opacity runs ahead of the movement: a fifth of the way in, the pebble is already half
    // opaque.
    EXPECT_EQ(dropOpacity(0.2), 0.5);
    EXPECT_EQ(dropOpacity(1), 1);
    // The bottom centre: lifted 46, scaled 0.7 towards itself (so lifted 32.2), then turned
    // 12° anticlockwise about the centre.
    const QPointF lifted(w / 2, h - 46 * 0.7);
    const double angle = -12 * M_PI / 180;
    const QPointF c(w / 2, h / 2);
    const QPointF d = lifted - c;
    // With the numbers used here, lifted is (30, 47.8) and the centre (30, 40), so d is (0, 7.8).
    // The turn by -12° takes the point to about (31.62, 47.63).
    const QPointF expected(c.x() + d.x() * std::cos(angle) - d.y() * std::sin(angle),
                           c.y() + d.x() * std::sin(angle) + d.y() * std::cos(angle));
    EXPECT_TRUE(near(mapped(dropMatrix(0, w, h), {w / 2, h}), expected));
}

TEST(ShelfViewRules, RippleRing) {
    EXPECT_EQ(rippleRing(1, 300), (RippleRing{300, 24, 0}));
    // The ring starts at a fifth of the view, 300 / 5 = 60, and grows to the full 300.
    EXPECT_EQ(rippleRing(0, 300), (RippleRing{60, 14, 0.55}));
    // A view under 5 points still starts a ring 1 point wide.
    EXPECT_EQ(rippleRing(0, 3).width, 1);
}

// Each target gets a path and an id of its own, /f0, /f1 and so on, all of them moves and not
// copies.
QList<DropTarget> targets(int count) {
    QList<DropTarget> list;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("/f%1").arg(i);
        list.append({QStringLiteral("folder:") + path, DropTargetKind::folder(path, false), true});
    }
    return list;
}

TEST(ShelfViewRules, WellGridRows) {
    // Reduces the grid to the number of wells in each row, which is all that the checks below
    // compare.
    const auto shape = [](int count) {
        QList<int> sizes;
        for (const auto& row : wellRows(targets(count))) {
            sizes.append(int(row.size()));
        }
        return sizes;
    };
    EXPECT_EQ(shape(1), QList<int>{1});
    EXPECT_EQ(shape(2), QList<int>{2});
    EXPECT_EQ(shape(3), (QList<int>{2, 1}));
    EXPECT_EQ(shape(4), (QList<int>{2, 2}));
    // The grid ends at two rows of two, so the fifth target gets no place.
    EXPECT_EQ(shape(5), (QList<int>{2, 2}));
    EXPECT_EQ(wellKey(QStringLiteral("folder:/a")), QStringLiteral("well:folder:/a"));
    const DropTargetKind copy = DropTargetKind::folder(QStringLiteral("/home/u/Docs"), true);
    EXPECT_EQ(copy.symbolName(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(copy.title(), QStringLiteral("Copy to Docs"));
}

TEST(ShelfViewRules, WellLooks) {
    struct Case {
        bool targeted;
        bool compact;
        bool contrast;
        bool reduceMotion;
        WellLook look;
    };
    // The last two rows differ in reduceMotion alone, which keeps the fourth value at 1 instead of
    // 1.04 and leaves the other four as they are.
    for (const Case c : {Case{false, false, false, false, {0.56, 0, 1, 1, 12}},
                         Case{false, true, true, false, {0.8, 0.25, 1, 1, 8}},
                         Case{true, false, false, false, {1, 0.9, 1.5, 1.04, 12}},
                         Case{true, false, false, true, {1, 0.9, 1.5, 1, 12}}}) {
        // The four flags are printed on failure as a row of digits, such as 0110, which tells
        // which case it was.
        EXPECT_EQ(wellLook(c.targeted, c.compact, c.contrast, c.reduceMotion), c.look)
            << c.targeted << c.compact << c.contrast << c.reduceMotion;
    }
}

}  // namespace
}  // namespace orbly
