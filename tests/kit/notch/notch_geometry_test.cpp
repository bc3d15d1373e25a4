/*
 * Pins the rectangles computed for a display's notch or pill, then the hit tests and ear widths
 * that build on them. The two display helpers feed metrics to factory functions that return an
 * empty optional when no shape can be formed, and the results are compared with worked numbers.
 * The y axis grows upwards, so on a display 982 points high the areas hang down from y = 982. The
 * tests of ears near a window edge fill in a geometry by hand, which keeps their arithmetic apart
 * from the factories.
 */
#include "kit/activities/ear_layout.h"
#include "kit/notch/notch_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orbly {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Rect,
// outside the unnamed one below. Without it a failed comparison could print raw bytes instead of
// coordinates.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

// A 1512 × 982 display with a 32-point housing between two 657-point strips.
ScreenMetrics housingDisplay(double leftWidth = 657, double rightWidth = 657, double safeAreaTop = 32) {
    const Rect frame{0, 0, 1512, 982};
    // The strip widths alone set the gap: 1512 - 657 - 657 = 198. The strips stay in place when
    // safeAreaTop is 0, so a test can remove the inset without touching the gap.
    return {frame, safeAreaTop, Rect{0, 950, leftWidth, 32}, Rect{1512 - rightWidth, 950, rightWidth, 32}, 37};
}

ScreenMetrics plainDisplay(Rect frame, double menuBarHeight = 24) {
    return {frame, 0, std::nullopt, std::nullopt, menuBarHeight};
}

TEST(NotchGeometry, ReproducesTheHousingExample) {
    const auto g = NotchGeometry::notchStyle(housingDisplay(), false, NotchLayout::standard);
    ASSERT_TRUE(g.has_value());
    EXPECT_FALSE(g->isVirtual);
    EXPECT_EQ(g->style, NotchStyle::notch);
    EXPECT_EQ(g->notchRect, (Rect{657, 950, 198, 32}));
    EXPECT_EQ(g->expandedRect, (Rect{436, 792, 640, 190}));
    // Live activity adds 64 points on each side and 26 below: 657 - 64 = 593, 198 + 128 = 326, 950
    // - 26 = 924. The ears add 46 on each side and keep the notch's height; the hover area adds 6
    // at the sides and below, but nothing above, where the display ends.
    EXPECT_EQ(g->liveActivityRect, (Rect{593, 924, 326, 58}));
    EXPECT_EQ(g->earsRect, (Rect{611, 950, 290, 32}));
    EXPECT_EQ(g->windowFrame, (Rect{436, 792, 640, 190}));
    EXPECT_EQ(g->hoverRect, (Rect{651, 944, 210, 38}));
    EXPECT_EQ(g->notchSize(), (Size{198, 32}));
    EXPECT_EQ(g->toWindow(g->windowFrame), (Rect{0, 0, 640, 190}));
    EXPECT_EQ(g->toWindow(g->notchRect), (Rect{221, 158, 198, 32}));
}

TEST(NotchGeometry, DisplaysWithoutRoomForAHousingGetTheVirtualStrip) {
    // Each of the three displays breaks one condition for a housing: strips that meet (1512 - 756
    // - 756 = 0), no top inset, or a missing strip. The second argument of notchStyle decides
    // whether that gives no geometry or a centred 200-point strip at (1512 - 200) / 2 = 656.
    const ScreenMetrics noGap = housingDisplay(756, 756);
    const ScreenMetrics noInset = housingDisplay(657, 657, 0);
    ScreenMetrics oneStrip = housingDisplay();
    oneStrip.auxiliaryTopRight.reset();
    for (const ScreenMetrics& metrics : {noGap, noInset, oneStrip}) {
        EXPECT_FALSE(metrics.hasNotch());
        EXPECT_FALSE(NotchGeometry::notchStyle(metrics, false).has_value());
        const auto g = NotchGeometry::notchStyle(metrics, true);
        ASSERT_TRUE(g.has_value());
        EXPECT_TRUE(g->isVirtual);
        EXPECT_EQ(g->notchRect, (Rect{656, 950, 200, 32}));
    }
    EXPECT_TRUE(housingDisplay().hasNotch());
}

TEST(NotchGeometry, ExpandedPanelStaysOnTheDisplay) {
    struct Case {
        const char* name;
        ScreenMetrics metrics;
        Rect expanded;
    };
    // The panel is centred on the notch, then moved onto the display. In the second case the gap
    // runs from 10 to 210, so its centre is 110 and the panel would start at 110 - 320 = -210; it
    // is held at 0. In the third the gap is 1512 - 600 = 912 points, more than 640.
    const Case cases[] = {
        // Narrower than the panel: the panel takes the display's width from its left edge.
        {"narrow display", plainDisplay({100, 0, 500, 400}), {100, 210, 500, 190}},
        // A housing near the left edge pushes the panel right onto the display.
        {"housing at the left", housingDisplay(10, 1302), {0, 792, 640, 190}},
        // A housing wider than the panel widens the panel.
        {"wide housing", housingDisplay(300, 300), {300, 792, 912, 190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = NotchGeometry::build(c.metrics, NotchStyle::notch);
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->expandedRect, c.expanded);
    }
}

TEST(NotchGeometry, PillSizesFollowTheMenuBar) {
    struct Case {
        double menuBarHeight;
        double frameWidth;
        Size pill;
    };
    // The heights in the notes are the menu bar's plus 6, then held between 22 and 28. The width
    // is 168 unless the display is narrower.
    const Case cases[] = {
        {24, 1512, {168, 28}},  // 30, limited by the preferred height
        {0, 1512, {168, 28}},   // no menu bar: 30, limited likewise
        {10, 1512, {168, 22}},  // 16, raised to the minimum
        {24, 100, {100, 28}},   // a narrow display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuBarHeight);
        const auto g = NotchGeometry::pillStyle(plainDisplay({0, 0, c.frameWidth, 982}, c.menuBarHeight));
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->notchSize(), c.pill);
        EXPECT_TRUE(g->isPill());
        EXPECT_TRUE(g->isVirtual);
    }
    // A pill needs a display with both width and height, while the notch style still yields a
    // geometry at zero width.
    EXPECT_FALSE(NotchGeometry::pillStyle(plainDisplay({0, 0, 1512, 0})).has_value());
    EXPECT_FALSE(NotchGeometry::build(plainDisplay({0, 0, 0, 982}), NotchStyle::pill).has_value());
    EXPECT_TRUE(NotchGeometry::build(plainDisplay({0, 0, 0, 982}), NotchStyle::notch).has_value());
}

TEST(NotchGeometry, PillRectanglesHangBelowTheGap) {
    const auto g = NotchGeometry::pillStyle(plainDisplay({0, 0, 1512, 982}, 24));
    ASSERT_TRUE(g.has_value());
    // The pill's top is 4 points under the display's, at 978, so its bottom is 978 - 28 = 950 and
    // the panel's is 978 - 190 = 788. The hover area and the window still reach 982, which makes
    // the window 194 high rather than 190.
    EXPECT_EQ(g->notchRect, (Rect{672, 950, 168, 28}));
    EXPECT_EQ(g->expandedRect, (Rect{436, 788, 640, 190}));
    EXPECT_EQ(g->liveActivityRect, (Rect{608, 924, 296, 54}));
    EXPECT_EQ(g->earsRect, (Rect{626, 950, 260, 28}));
    EXPECT_EQ(g->hoverRect, (Rect{666, 944, 180, 38}));
    EXPECT_EQ(g->windowFrame, (Rect{436, 788, 640, 194}));
}

TEST(NotchGeometry, ContainsIncludesTopAndLeftEdgesOnly) {
    const auto g = *NotchGeometry::notchStyle(housingDisplay(), false);
    // hoverRect is (651, 944, 210, 38).
    struct Case {
        Point point;
        bool inside;
    };
    // The right edge, 651 + 210 = 861, is outside; the left, top and bottom edges are inside.
    // Counting the top edge matters because a pointer pushed against the top of the display sits
    // at y = 982.
    const Case cases[] = {
        {{861, 960}, false},  // right edge
        {{860.9, 960}, true},
        {{700, 982}, true},   // top edge
        {{651, 960}, true},   // left edge
        {{700, 944}, true},   // bottom edge
        {{700, 943.9}, false},
        {{700, 982.1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.contains(c.point, NotchPresentation::collapsed, false), c.inside) << c.point.x << ", " << c.point.y;
    }
    // The ears join the collapsed area only when visible.
    EXPECT_FALSE(g.contains({620, 960}, NotchPresentation::collapsed, false));
    EXPECT_TRUE(g.contains({620, 960}, NotchPresentation::collapsed, true));
    EXPECT_TRUE(g.contains({600, 930}, NotchPresentation::liveActivity, false));
    EXPECT_TRUE(g.contains({440, 800}, NotchPresentation::expanded, false));
}

TEST(NotchGeometry, PillPanelKeepsTheGapAboveIt) {
    const auto pill = *NotchGeometry::pillStyle(plainDisplay({0, 0, 1512, 982}, 24));
    // The panel's top is at 978; the display's at 982.
    EXPECT_TRUE(pill.contains({756, 980}, NotchPresentation::expanded, false));
    EXPECT_TRUE(pill.contains({756, 982}, NotchPresentation::expanded, false));
    EXPECT_TRUE(pill.contains({620, 980}, NotchPresentation::earPeek, false));
    // The gap counts for hit testing only: contains accepts points between 978 and 982, yet
    // activeRect still returns the panel's own rectangle.
    EXPECT_EQ(pill.activeRect(NotchPresentation::expanded, false), pill.expandedRect);

    const auto notch = *NotchGeometry::notchStyle(housingDisplay(), false);
    EXPECT_TRUE(notch.contains({756, 982}, NotchPresentation::expanded, false));
}

TEST(NotchGeometry, ActiveRectPerPresentation) {
    const auto g = *NotchGeometry::notchStyle(housingDisplay(), false);
    EXPECT_EQ(g.activeRect(NotchPresentation::collapsed, false), g.hoverRect);
    // With visible ears the collapsed area is the union of both rectangles: x and width come from
    // the ears, the lower edge at 944 from the hover area. The other presentations ignore the ears
    // flag, and earPeek shares the live-activity rectangle.
    EXPECT_EQ(g.activeRect(NotchPresentation::collapsed, true), (Rect{611, 944, 290, 38}));
    EXPECT_EQ(g.activeRect(NotchPresentation::liveActivity, true), (Rect{593, 924, 326, 58}));
    EXPECT_EQ(g.activeRect(NotchPresentation::earPeek, false), (Rect{593, 924, 326, 58}));
    EXPECT_EQ(g.activeRect(NotchPresentation::expanded, true), g.expandedRect);
}

TEST(NotchGeometry, ZonesLetTheNotchWinOverTheEars) {
    const auto g = *NotchGeometry::notchStyle(housingDisplay(), false);
    const Point onNotch{700, 960};
    const Point onEar{620, 960};      // in the ears, outside the hover area
    const Point besideNotch{600, 930}; // in the live-activity area only
    const Point elsewhere{100, 100};
    struct Case {
        Point point;
        NotchPresentation presentation;
        bool earsVisible;
        HoverZone zone;
    };
    // Only collapsed and earPeek tell centre from ear, and the hover area is what counts as centre
    // there. In liveActivity and expanded the whole active area is centre, so the same onEar point
    // changes zone with the presentation.
    const Case cases[] = {
        {onNotch, NotchPresentation::collapsed, true, HoverZone::centre},
        {onEar, NotchPresentation::collapsed, true, HoverZone::ear},
        {onEar, NotchPresentation::collapsed, false, HoverZone::none},
        {onNotch, NotchPresentation::earPeek, true, HoverZone::centre},
        {besideNotch, NotchPresentation::earPeek, false, HoverZone::ear},
        {elsewhere, NotchPresentation::earPeek, true, HoverZone::none},
        {besideNotch, NotchPresentation::liveActivity, true, HoverZone::centre},
        {onEar, NotchPresentation::expanded, true, HoverZone::centre},
        {{500, 800}, NotchPresentation::expanded, true, HoverZone::centre},
        {elsewhere, NotchPresentation::expanded, true, HoverZone::none},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(g.zone(c.point, c.presentation, c.earsVisible), c.zone) << "case " << i;
    }
}

TEST(NotchGeometry, WidenedEarsGrowUpToTheWindowEdge) {
    NotchGeometry g;
    g.earsRect = {0, 0, 100, 10};
    g.windowFrame = {0, 0, 200, 50};  // the ears end 100 points from the right edge
    // Growth goes to the right only and is capped by the room left: 100 + min(150, 100) = 200. A
    // negative amount counts as zero.
    EXPECT_EQ(g.widenedEarsRect(150), (Rect{0, 0, 200, 10}));
    EXPECT_EQ(g.widenedEarsRect(50), (Rect{0, 0, 150, 10}));
    EXPECT_EQ(g.widenedEarsRect(-20), g.earsRect);

    // Ears already past the window never shrink.
    g.earsRect = {150, 0, 100, 10};
    EXPECT_EQ(g.widenedEarsRect(30), (Rect{150, 0, 100, 10}));
}

LiveActivity timerActivity() {
    return LiveActivity::Timer{QStringLiteral("Tea"), 100, 60};
}

// Fills the slots in order from the primary one. The count must be between 0 and 3, as the array
// has three entries.
EarLayout layoutWith(int count) {
    EarLayout ears;
    std::optional<LiveActivity>* earSlots[] = {&ears.primary, &ears.secondary, &ears.tertiary};
    for (int i = 0; i < count; ++i) {
        *earSlots[i] = timerActivity();
    }
    return ears;
}

TEST(NotchGeometry, EarsWidenForTheirChips) {
    const auto g = *NotchGeometry::notchStyle(housingDisplay(), false);
    // The room beside the notch inside the window: 657 - 436 = 221, and the same on the right,
    // 1076 - 855.
    EXPECT_EQ(g.sideRoom(), 221);
    EXPECT_EQ(g.earStrip(layoutWith(0), NotchLayout::standard), (EarStrip{0, 0, 46}));
    EXPECT_EQ(g.earStrip(layoutWith(3), NotchLayout::standard), (EarStrip{3, 0, 102}));

    const NotchGeometry widened = g.withEars(layoutWith(3), NotchLayout::standard);
    // Three chips need 102 points a side instead of the base 46: 657 - 102 = 555 and 198 + 2 * 102
    // = 402.
    EXPECT_EQ(widened.earsRect, (Rect{555, 950, 402, 32}));
    // Putting the old ears back and comparing everything shows that withEars changes no other
    // field.
    NotchGeometry rest = widened;
    rest.earsRect = g.earsRect;
    EXPECT_EQ(rest, g);
}

TEST(NotchGeometry, EarsNearTheWindowEdgeStayInside) {
    NotchGeometry g;
    g.notchRect = {20, 0, 100, 30};
    g.windowFrame = {0, 0, 400, 50};
    // The smaller side counts: 20 points on the left against 280 on the right. At the base width
    // the ears span 100 + 2 * 46 = 192 and would start at 20 - 46 = -26, hence the shift to 0.
    EXPECT_EQ(g.sideRoom(), 20);
    const NotchGeometry widened = g.withEars(layoutWith(3), NotchLayout::standard);
    // One full chip and two glyphs at the base width; moved right into the window.
    EXPECT_EQ(widened.earsRect, (Rect{0, 0, 192, 30}));

    g.notchRect = {-10, 0, 100, 30};  // a notch past the window: no room at all
    EXPECT_EQ(g.sideRoom(), 0);
}

TEST(NotchStyle, ReadsItsStoredNames) {
    EXPECT_EQ(notchStyleFromString(u"notch"), NotchStyle::notch);
    EXPECT_EQ(notchStyleFromString(u"pill"), NotchStyle::pill);
    EXPECT_FALSE(notchStyleFromString(u"Pill").has_value());
    EXPECT_FALSE(notchStyleFromString(u"").has_value());
    EXPECT_EQ(toString(NotchStyle::pill), QStringLiteral("pill"));
    EXPECT_EQ(toString(NotchStyle::notch), QStringLiteral("notch"));
}

TEST(NotchLayout, StandardValues) {
    const NotchLayout layout;
    EXPECT_EQ(layout, NotchLayout::standard);
    EXPECT_EQ(layout.expandedSize, (Size{640, 190}));
    EXPECT_EQ(layout.virtualNotchSize, (Size{200, 32}));
    EXPECT_EQ(layout.pillSize, (Size{168, 28}));
    // Differs from the standard layout in the expanded size alone, so the comparison has to look
    // at that field.
    const NotchLayout custom{{760, 230}, {200, 32}, 64, 6, 46, 26, {168, 28}, 4};
    EXPECT_NE(custom, NotchLayout::standard);
}

}  // namespace
}  // namespace orbly
