/*
 * Checks the change from X root pixels, which count down from the top left, to points that count
 * up from the bottom left of the primary display. Each row of one table builds its own converter
 * from a set of displays and converts a single pixel.
 */
#include "platform/input/global_coordinates.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

struct Case {
    const char* name;
    std::vector<DisplayArea> displays;
    int x;
    int y;
    Point expected;
};

TEST(GlobalCoordinates, RootPixelsBecomePointsFromThePrimaryDisplaysBottomLeft) {
    const DisplayArea single{QRect(0, 0, 1920, 1080), 1, true};
    // The primary on the right, a lower display on its left.
    const DisplayArea right{QRect(1920, 0, 2560, 1440), 1, true};
    // Its bottom edge, 360 + 1080, lines up with the primary's at 1440. Pixel (10, 1000) thus
    // becomes 10 − 1920 = −1910 across and 1440 − 1000 = 440 up.
    const DisplayArea left{QRect(0, 360, 1920, 1080), 1, false};
    // 2560×1440 pixels shown at 1280×720 device-independent pixels.
    const DisplayArea doubled{QRect(0, 0, 1280, 720), 2, true};
    // Scaling comes before the flip: (3000, −20) at scale 2 is 1500 across and 720 + 10 = 730 up,
    // not clamped to the display.
    const Case cases[] = {
        {"top-left pixel", {single}, 0, 0, {0, 1080}},
        {"bottom row", {single}, 100, 1079, {100, 1}},
        {"middle", {single}, 960, 540, {960, 540}},
        {"primary elsewhere", {left, right}, 1930, 10, {10, 1430}},
        {"left of the primary", {left, right}, 10, 1000, {-1910, 440}},
        {"below the primary's bottom", {left, right}, 500, 1439, {-1420, 1}},
        {"without a primary the first counts", {{QRect(0, 0, 800, 600), 1, false}, {QRect(800, 0, 800, 900), 1, false}}, 900, 100, {900, 500}},
        {"scaled display", {doubled}, 1280, 720, {640, 360}},
        {"scaled display's last pixel", {doubled}, 2559, 1439, {1279.5, 0.5}},
        {"off every display maps through the nearest", {doubled}, 3000, -20, {1500, 730}},
        {"no displays", {}, 5, 7, {5, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlobalCoordinates coordinates(c.displays);
        EXPECT_EQ(coordinates.fromRootPixels(c.x, c.y), c.expected);
    }
}

}  // namespace
}  // namespace orbly::platform
