#pragma once

#include "kit/notch/rect.h"

namespace orbly {

// Whether a drag has travelled far enough to count; exactly at the distance counts.
struct DragThreshold {
    double distance = 0;

    bool exceeded(Point start, Point current) const {
        const double dx = current.x - start.x;
        const double dy = current.y - start.y;
        return dx * dx + dy * dy >= distance * distance;
    }

    bool operator==(const DragThreshold&) const = default;
};

}  // namespace orbly
