#pragma once

#include "kit/notch/rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orbly {

// One on-screen window as the window list reports it. Unlike every other rectangle of the
// notch model, `bounds` is in global display coordinates: origin at the top-left of the
// primary display, y growing downward.
struct WindowSnapshot {
    std::int32_t ownerPID = 0;
    std::int64_t layer = 0;  // 0 is the normal application layer
    double alpha = 0;
    Rect bounds;

    bool operator==(const WindowSnapshot&) const = default;
};

// Whether the front app covers a display with a full-screen window.
namespace FullScreenDetector {

// `frame` is the display in screen coordinates (origin bottom-left, y up). A window counts
// when it lies within 1 point of the display's sides and bottom and starts at its top, or
// (on a display with a camera housing) just below the housing.
bool isFullScreen(const std::vector<WindowSnapshot>& windows, std::int32_t ownPID,
                  std::optional<std::int32_t> frontPID, const Rect& frame, double primaryHeight,
                  double safeAreaTop, double menuBarHeight);

// A screen rectangle in global display coordinates (origin top-left, y down).
Rect quartzRect(const Rect& screenRect, double primaryHeight);

}  // namespace FullScreenDetector

}  // namespace orbly
