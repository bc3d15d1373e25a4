#pragma once

#include <QPainterPath>
#include <QRectF>

namespace orbly {

// The one outline of the notch surface: a notch that flares into the top edge of the
// screen (concave fillets at the top corners, rounded bottom corners), or, with a flare of
// 0.5 pt or less, a rectangle with separate top and bottom radii (a capsule when both are
// half the height). Values in points; the rectangle's y grows downward.
struct MorphShape {
    double flare = 0;
    double topRadius = 0;
    double bottomRadius = 0;

    // Radii are asked for in the design's units; the drawn corner is this much larger, so
    // that the continuous corner curve looks as round as a circular one of the asked size.
    static constexpr double radiusScale = 1.28;
    // The corner curve's control points lie this far along each edge towards the corner.
    static constexpr double cornerControl = 0.66;

    QPainterPath path(const QRectF& rect) const;
    // Component by component, as the outline animates.
    static MorphShape interpolated(const MorphShape& from, const MorphShape& to, double fraction);

    bool operator==(const MorphShape&) const = default;
};

}  // namespace orbly
