#pragma once

#include "kit/notch/notch_geometry.h"
#include "kit/notch/notch_presentation.h"
#include "kit/notch/rect.h"

// Where a small panel hangs under the notch: the agents' approval overlay and, by the same
// rule, the other small panels (mail codes, call notes and transcripts, the dictation card,
// the extras overlay). Global screen points, origin bottom-left, y up.
namespace orbly {

class AgentOverlayLayout {
public:
    AgentOverlayLayout() = delete;

    // The space between the anchor line and the top of a panel.
    static constexpr double gap = 4;

    // The line below which panels hang: the lower of the bottom of the presentation's
    // rectangle and the bottom of the hover rectangle.
    static double anchorY(const NotchGeometry& geometry, NotchPresentation presentation, bool earsVisible);

    // The panel's frame: `gap` below the anchor line, centred on anchorX, at least `margin`
    // from the screen's left and right edges (the right edge wins), never below the
    // screen's bottom (a panel taller than the room is cut to it). x and y are rounded to
    // whole points, halves away from zero.
    static Rect frame(Size size, double anchorX, double anchorY, const Rect& screen, double margin);
};

}  // namespace orbly
