#pragma once

#include "kit/notch/rect.h"
#include "platform/screens/screen_service.h"

#include <vector>

namespace orbly {

// Where the basket opens: beside the pointer, inside the work area of the pointer's screen.
// Model coordinates (bottom-left origin, y up).
struct BasketPlacement {
    static constexpr double width = 268;
    static constexpr double height = 150;
    // From the pointer to the basket's near side.
    static constexpr double gap = 28;
    // The least distance to the work area's edges.
    static constexpr double margin = 8;

    // The basket's frame for a pointer at `point`. The screen is the first whose frame holds
    // the point, else the first listed (the primary); without screens the frame sits beside
    // the pointer unclamped.
    static Rect frame(Point point, const std::vector<platform::ScreenInfo>& screens);
};

}  // namespace orbly
