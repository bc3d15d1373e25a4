/*
 * Computes where a panel hangs under the notch: anchorY gives the line, frame fits the panel
 * between that line and the screen's edges. With y pointing up, minY is a bottom edge and the
 * lower of two lines is the smaller number.
 */
#include "kit/agents/agent_overlay_layout.h"

#include <algorithm>
#include <cmath>

namespace orbly {

double AgentOverlayLayout::anchorY(const NotchGeometry& geometry, NotchPresentation presentation, bool earsVisible) {
    const Rect* chosen = &geometry.notchRect;
    switch (presentation) {
    case NotchPresentation::collapsed: chosen = earsVisible ? &geometry.earsRect : &geometry.notchRect; break;
    case NotchPresentation::liveActivity:
    case NotchPresentation::earPeek: chosen = &geometry.liveActivityRect; break;
    case NotchPresentation::expanded: chosen = &geometry.expandedRect; break;
    }
    return std::min(chosen->minY(), geometry.hoverRect.minY());
}

Rect AgentOverlayLayout::frame(Size size, double anchorX, double anchorY, const Rect& screen, double margin) {
    const double width = std::min(size.width, std::max(0.0, screen.width - 2 * margin));
    // With anchorY 900 and a height of 200, top is 896 and y becomes 696.
    const double top = anchorY - gap;
    const double height = std::min(size.height, std::max(0.0, top - screen.minY()));
    double x = anchorX - width / 2;
    x = std::max(x, screen.minX() + margin);
    // Runs after the left clamp, which is what lets the right edge win.
    x = std::min(x, screen.maxX() - margin - width);
    const double y = top - height;
    // std::round rounds halves away from zero.
    return Rect{std::round(x), std::round(y), width, height};
}

}  // namespace orbly
