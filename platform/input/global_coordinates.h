#pragma once

#include "kit/notch/rect.h"

#include <QRect>

#include <vector>

namespace orbly::platform {

// One display as the toolkit sees it: its frame in device-independent pixels, top-left
// origin, y down (what QScreen::geometry gives), and its device-pixel ratio. The frame's
// origin is the same in X root-window pixels; only its size is scaled.
struct DisplayArea {
    QRect geometry;
    double scale = 1;
    bool primary = false;

    bool operator==(const DisplayArea&) const = default;
};

// Turns X root-window pixels into the model's global points: origin at the bottom-left of
// the primary display, y up. The one place where input positions change their frame.
class GlobalCoordinates {
public:
    // Without displays the primary display counts as an empty one at the origin.
    GlobalCoordinates() = default;
    // The primary display is the one marked primary, else the first.
    explicit GlobalCoordinates(std::vector<DisplayArea> displays);

    // A point on no display maps through the nearest one.
    Point fromRootPixels(int x, int y) const;

    const std::vector<DisplayArea>& displays() const { return displays_; }

    // The displays of the running QGuiApplication; empty without one.
    static std::vector<DisplayArea> qtDisplays();

private:
    const DisplayArea* displayFor(int x, int y) const;

    std::vector<DisplayArea> displays_;
    // Top-left of the primary display in device-independent pixels, and its bottom edge.
    double primaryLeft_ = 0;
    double primaryBottom_ = 0;
};

}  // namespace orbly::platform
