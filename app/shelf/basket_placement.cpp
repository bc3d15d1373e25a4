/*
 * Computes the basket's frame from the pointer and the screens: right of the pointer and centred
 * on its height, moved to the left when the right side lacks room, then clamped into the work
 * area.
 */
#include "app/shelf/basket_placement.h"

#include <algorithm>

namespace orbly {

namespace {

// Half-open, as the desktop assigns a point on a shared edge to one screen only.
bool frameHolds(const Rect& frame, Point point) {
    return frame.minX() <= point.x && point.x < frame.maxX() && frame.minY() <= point.y && point.y < frame.maxY();
}

}  // namespace

Rect BasketPlacement::frame(Point point, const std::vector<platform::ScreenInfo>& screens) {
    Point origin{point.x + gap, point.y - height / 2};
    if (screens.empty()) {
        return {origin.x, origin.y, width, height};
    }
    const platform::ScreenInfo* screen = &screens.front();
    for (const auto& candidate : screens) {
        if (frameHolds(candidate.frame, point)) {
            screen = &candidate;
            break;
        }
    }
    const Rect vf = screen->visibleFrame.standardized();
    // With a work area from 0 to 1920 and the pointer at 1700, the right side would end at 1996,
    // so x becomes 1700 - 28 - 268 = 1404. The margin is not counted here: a frame ending at 1916
    // stays on the right and is only shifted by the clamp.
    if (origin.x + width > vf.maxX()) {
        origin.x = point.x - gap - width;
    }
    origin.x = std::max(origin.x, vf.minX() + margin);
    // The upper bound is applied last, so it wins when the area is too small for both margins.
    origin.x = std::min(vf.maxX() - width - margin, origin.x);
    origin.y = std::max(origin.y, vf.minY() + margin);
    origin.y = std::min(vf.maxY() - height - margin, origin.y);
    return {origin.x, origin.y, width, height};
}

}  // namespace orbly
