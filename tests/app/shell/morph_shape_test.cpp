#include "app/shell/morph_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orbly {
namespace {

struct Element {
    QPainterPath::ElementType type;
    double x;
    double y;
};

std::vector<Element> elements(const QPainterPath& path) {
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

// The end points of the path's segments, curves included (control points left out).
std::vector<QPointF> onCurvePoints(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToElement) {
            // A cubic: two control points, then its end.
            points.emplace_back(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            i += 2;
        } else {
            points.emplace_back(e.x, e.y);
        }
        // A line to where the path already is adds nothing.
        if (points.size() > 1 && points.back() == points[points.size() - 2]) {
            points.pop_back();
        }
    }
    return points;
}

bool isPlainRect(const QPainterPath& path, const QRectF& rect) {
    QPainterPath plain;
    plain.addRect(rect);
    return path == plain;
}

TEST(MorphShape, TooSmallOrEmptyRectanglesGiveTheRectangle) {
    const MorphShape shape{10, 0, 26};
    for (const QRectF rect : {QRectF(0, 0, 1, 40), QRectF(0, 0, 200, 1), QRectF(), QRectF(5, 5, 0.5, 0.5)}) {
        EXPECT_TRUE(isPlainRect(shape.path(rect), rect)) << rect.width() << "x" << rect.height();
    }
}

TEST(MorphShape, FlareOfHalfAPointOrLessGivesTheRoundedRectangle) {
    const QRectF rect(0, 0, 200, 32);
    // A rounded rectangle starts on the left edge; a flared notch at the top-left corner.
    const auto rounded = elements(MorphShape{0.5, 4, 4}.path(rect));
    EXPECT_EQ(rounded.front().x, 0);
    EXPECT_DOUBLE_EQ(rounded.front().y, 4 * 1.28);
    const auto flared = elements(MorphShape{0.51, 4, 4}.path(rect));
    EXPECT_EQ(flared.front().x, 0);
    EXPECT_EQ(flared.front().y, 0);
}

TEST(MorphShape, FlareIsLimitedByHeightAndWidth) {
    // 200 × 32: H/2 = 16 wins over W/4 = 50. The first on-curve point after the start is
    // the fillet's end (F, F).
    const QPainterPath wide = MorphShape{50, 0, 0}.path(QRectF(0, 0, 200, 32));
    EXPECT_EQ(wide.elementAt(0).type, QPainterPath::MoveToElement);
    // quadTo is stored as a cubic: control, control, end.
    EXPECT_DOUBLE_EQ(wide.elementAt(3).x, 16);
    EXPECT_DOUBLE_EQ(wide.elementAt(3).y, 16);
    // 40 × 100: W/4 = 10.
    const QPainterPath tall = MorphShape{50, 0, 0}.path(QRectF(0, 0, 40, 100));
    EXPECT_DOUBLE_EQ(tall.elementAt(3).x, 10);
    EXPECT_DOUBLE_EQ(tall.elementAt(3).y, 10);
    // Not a number counts as no flare: the rounded rectangle.
    const QPainterPath none = MorphShape{std::numeric_limits<double>::quiet_NaN(), 0, 0}.path(QRectF(0, 0, 200, 32));
    EXPECT_EQ(none.elementAt(0).x, 0);
    EXPECT_EQ(none.elementAt(0).y, 0);
    EXPECT_EQ(none.boundingRect(), QRectF(0, 0, 200, 32));
}

TEST(MorphShape, FlaredOutlineFollowsItsPoints) {
    // 200 × 38, flare 10, bottom radius 26 asks for 33.28 and is cut to H − F = 28; the
    // top radius plays no part.
    const QRectF rect(0, 0, 200, 38);
    const QPainterPath path = MorphShape{10, 99, 26}.path(rect);
    const std::vector<QPointF> expected{
        {0, 0}, {10, 10}, {10 + 28, 38}, {200 - 10 - 28, 38}, {190, 10}, {200, 0}, {0, 0},
    };
    const auto points = onCurvePoints(path);
    // move, fillet, (no side left: R = H − F), corner, line across, corner, fillet, close.
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(points[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(points[i].y(), expected[i].y(), 1e-9) << i;
    }
    EXPECT_EQ(path.boundingRect(), rect);
    // The same path whatever the top radius.
    EXPECT_EQ(path, (MorphShape{10, 0, 26}.path(rect)));
}

TEST(MorphShape, CornerControlPointsLieOnTheEdges) {
    // The bottom-left corner of a flared outline: from (F, H − R) to (F + R, H) around
    // (F, H); controls 0.66 of the way towards the corner.
    const QPainterPath path = MorphShape{10, 0, 10}.path(QRectF(0, 0, 200, 38));
    int cubic = -1;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement && path.elementAt(i + 2).y == 38) {
            cubic = i;
            break;
        }
    }
    ASSERT_GE(cubic, 0);
    const double r = 12.8;
    EXPECT_NEAR(path.elementAt(cubic).x, 10, 1e-9);
    EXPECT_NEAR(path.elementAt(cubic).y, 38 - r + 0.66 * r, 1e-9);
    EXPECT_NEAR(path.elementAt(cubic + 1).x, 10 + r - 0.66 * r, 1e-9);
    EXPECT_NEAR(path.elementAt(cubic + 1).y, 38, 1e-9);
}

TEST(MorphShape, EqualRadiiOfHalfTheHeightMakeACapsule) {
    // 168 × 28 with both radii 14: the top radius asks for 17.92, is cut to H/2 = 14; the
    // bottom one is then limited to H − 14 = 14.
    const QPainterPath path = MorphShape{0, 14, 14}.path(QRectF(0, 0, 168, 28));
    const auto points = onCurvePoints(path);
    const std::vector<QPointF> expected{{0, 14}, {14, 0}, {154, 0}, {168, 14}, {154, 28}, {14, 28}, {0, 14}};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(points[i].x(), expected[i].x(), 1e-9) << i;
        EXPECT_NEAR(points[i].y(), expected[i].y(), 1e-9) << i;
    }
    // Left and right ends meet in a point halfway down: no straight side.
    EXPECT_TRUE(path.contains(QPointF(84, 14)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 1)));
}

TEST(MorphShape, AZeroRadiusGivesASharpCorner) {
    const QPainterPath path = MorphShape{0, 0, 0}.path(QRectF(0, 0, 100, 40));
    EXPECT_TRUE(path.contains(QPointF(0.2, 0.2)));
    EXPECT_TRUE(path.contains(QPointF(99.8, 39.8)));
}

TEST(MorphShape, InterpolationMovesAllThreeValuesTogether) {
    const MorphShape from{6, 0, 12};
    const MorphShape to{10, 0, 26};
    EXPECT_EQ(MorphShape::interpolated(from, to, 0.5), (MorphShape{8, 0, 19}));
    EXPECT_EQ(MorphShape::interpolated(from, to, 0), from);
    EXPECT_EQ(MorphShape::interpolated(from, to, 1), to);
    // Crossing the half point switches the form.
    const QRectF rect(0, 0, 200, 38);
    const MorphShape below = MorphShape::interpolated({0, 20, 20}, {1, 0, 20}, 0.4);
    const MorphShape above = MorphShape::interpolated({0, 20, 20}, {1, 0, 20}, 0.6);
    EXPECT_NE(below.path(rect).elementAt(0).y, 0);
    EXPECT_EQ(above.path(rect).elementAt(0).y, 0);
}

}  // namespace
}  // namespace orbly
