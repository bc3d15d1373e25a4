/*
 * Looks for one ordinary window whose edges match those of a display. isFullScreen converts the
 * display frame with quartzRect into the y-down coordinates of the window bounds, then compares
 * edges, with topTolerance deciding how low the top may be. The first fitting window settles it,
 * so the order of the list does not matter.
 */
#include "kit/notch/full_screen_detector.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// How far below the top edge a full-screen window may start: just under the housing on a
// display with one, within a point otherwise.
double topTolerance(double safeAreaTop, double menuBarHeight) {
    // The negated test sends NaN here along with negative insets.
    if (!(safeAreaTop >= 0)) {
        return 1;
    }
    if (menuBarHeight > 0) {
        // An inset of 32 and a menu bar of 37 give 33: a window starting at 32 counts, one
        // starting below the menu bar at 37 does not.
        return std::max(1.0, std::min(menuBarHeight - 1, safeAreaTop + 1));
    }
    return std::max(1.0, safeAreaTop + 1);
}

}  // namespace

Rect FullScreenDetector::quartzRect(const Rect& screenRect, double primaryHeight) {
    // The height is the primary display's, whichever display is converted: with 900, a screen
    // whose top is at 1980 starts at -1080.
    return {screenRect.minX(), primaryHeight - screenRect.maxY(), screenRect.width, screenRect.height};
}

bool FullScreenDetector::isFullScreen(const std::vector<WindowSnapshot>& windows, std::int32_t ownPID,
                                      std::optional<std::int32_t> frontPID, const Rect& frame,
                                      double primaryHeight, double safeAreaTop, double menuBarHeight) {
    const double tolerance = topTolerance(safeAreaTop, menuBarHeight);
    const Rect display = quartzRect(frame, primaryHeight);
    for (const WindowSnapshot& window : windows) {
        // Without a known front process, windows of any process but our own qualify.
        if (window.layer != 0 || !(window.alpha > 0) || window.ownerPID == ownPID ||
            (frontPID && window.ownerPID != *frontPID)) {
            continue;
        }
        const Rect& w = window.bounds;
        const double topOffset = w.minY() - display.minY();
        if (std::abs(w.minX() - display.minX()) <= 1 && std::abs(w.maxX() - display.maxX()) <= 1 &&
            std::abs(w.maxY() - display.maxY()) <= 1 && topOffset >= -1 && topOffset < tolerance) {
            return true;
        }
    }
    return false;
}

}  // namespace orbly
