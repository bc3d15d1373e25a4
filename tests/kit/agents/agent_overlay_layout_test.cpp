/*
 * Checks the arithmetic that places the agent panel below the notch. anchorY() picks the height of
 * the line to hang from, and frame() turns that line, a wanted size and a margin into a rectangle
 * on the screen. The y axis points up, so a rectangle's y is its lower edge and a smaller value is
 * further down.
 */
#include "kit/agents/agent_overlay_layout.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

const Rect kScreen{0, 0, 1512, 982};

TEST(AgentOverlayLayout, FrameCases) {
    struct Case {
        const char* name;
        Size size;
        double anchorX;
        double anchorY;
        Rect expected;
    };
    // In "centred", x is 756 - 360/2 = 576 and the top sits 4 below the anchor, so y is 950 - 4 -
    // 120 = 826. "pushed_left" would start at 1320 but stops at 1512 - 8 - 360 = 1144. "too_tall"
    // is cut to the 946 left under the anchor, and an anchor below the screen gives height 0
    // instead of a negative one.
    const Case cases[] = {
        {"centred", {360, 120}, 756, 950, {576, 826, 360, 120}},
        {"pushed_right", {360, 120}, 100, 950, {8, 826, 360, 120}},
        {"pushed_left", {360, 120}, 1500, 950, {1144, 826, 360, 120}},
        {"too_wide", {2000, 120}, 756, 950, {8, 826, 1496, 120}},
        {"too_tall", {360, 2000}, 756, 950, {576, 0, 360, 946}},
        {"anchor_at_bottom", {360, 120}, 756, 4, {576, 0, 360, 0}},
        {"anchor_below_bottom", {360, 120}, 756, -10, {576, -14, 360, 0}},
        {"half_rounds_up", {361, 120}, 756, 950, {576, 826, 361, 120}},
        {"top_half", {360, 120}, 756, 950.5, {576, 827, 360, 120}},
    };
    for (const auto& c : cases) {
        const Rect got = AgentOverlayLayout::frame(c.size, c.anchorX, c.anchorY, kScreen, 8);
        // Exact comparison of doubles works because the expected values are whole numbers.
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
        EXPECT_EQ(got.width, c.expected.width) << c.name;
        EXPECT_EQ(got.height, c.expected.height) << c.name;
    }
}

TEST(AgentOverlayLayout, RoundsHalvesAwayFromZero) {
    // A screen that starts left of zero, so that x can be -0.5 after clamping.
    const Rect screen{-100, 0, 300, 500};
    // 4.5 - 10/2 = -0.5 must become -1; rounding halves upwards would give 0.
    const Rect left = AgentOverlayLayout::frame({10, 10}, 4.5, 400, screen, 0);
    EXPECT_EQ(left.x, -1);
    // The centre 580.5 less half the width gives 575.5, which rounds to 576.
    const Rect right = AgentOverlayLayout::frame({10, 10}, 575.5 + 5, 400, Rect{0, 0, 2000, 500}, 0);
    EXPECT_EQ(right.x, 576);
}

TEST(AgentOverlayLayout, RightEdgeWinsWhenBothBind) {
    // The panel is as wide as the room; a margin larger than the screen leaves width 0
    // and the right-hand clamp decides.
    const Rect narrow{0, 0, 100, 500};
    // The room is 100 - 2*60 = -20, so the width becomes 0. The left limit asks for x = 60 and the
    // right one for 100 - 60 = 40, so the right limit must be applied last.
    const Rect got = AgentOverlayLayout::frame({50, 10}, 50, 400, narrow, 60);
    EXPECT_EQ(got.width, 0);
    EXPECT_EQ(got.x, 40);
}

TEST(AgentOverlayLayout, AnchorFollowsThePresentation) {
    // The rectangles have different y values, so the number returned shows which one was used.
    NotchGeometry geometry;
    geometry.earsRect = {600, 950, 300, 32};
    geometry.notchRect = {656, 952, 200, 30};
    geometry.liveActivityRect = {592, 940, 328, 42};
    geometry.expandedRect = {436, 792, 640, 190};
    geometry.hoverRect = {650, 960, 212, 22};

    // When collapsed, the flag chooses between the ears (950) and the notch (952). The hover
    // rectangle at 960 lies higher and has no effect.
    EXPECT_EQ(AgentOverlayLayout::anchorY(geometry, NotchPresentation::collapsed, true), 950);
    EXPECT_EQ(AgentOverlayLayout::anchorY(geometry, NotchPresentation::collapsed, false), 952);
    EXPECT_EQ(AgentOverlayLayout::anchorY(geometry, NotchPresentation::liveActivity, true), 940);
    EXPECT_EQ(AgentOverlayLayout::anchorY(geometry, NotchPresentation::earPeek, false), 940);
    EXPECT_EQ(AgentOverlayLayout::anchorY(geometry, NotchPresentation::expanded, false), 792);

    // A hover rectangle reaching lower sets the line in every presentation.
    geometry.hoverRect = {500, 700, 500, 282};
    for (const auto presentation : {NotchPresentation::collapsed, NotchPresentation::liveActivity,
                                    NotchPresentation::earPeek, NotchPresentation::expanded}) {
        EXPECT_EQ(AgentOverlayLayout::anchorY(geometry, presentation, true), 700);
    }
}

}  // namespace
}  // namespace orbly
