/*
 * Computes the notch outline as one closed path inside a given rectangle. path() picks the flared
 * or the plain form by the limited flare, and cuts every radius down to the room available so that
 * the corners never overlap.
 */
#include "app/shell/morph_shape.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// At most `upper`, then at least 0; not-a-number gives 0.
double limited(double value, double upper) {
    // Comparisons with not-a-number are false, so min and max would let it through into the path.
    if (std::isnan(value)) {
        return 0;
    }
    return std::max(std::min(value, upper), 0.0);
}

// One cubic from the current point to `to`, its control points pulled towards `corner`.
void cornerTo(QPainterPath& path, QPointF to, QPointF corner) {
    const QPointF from = path.currentPosition();
    // For a corner at (0, 0) from (0, 10) to (10, 0), the control points are (0, 3.4) and (3.4,
    // 0).
    const QPointF c1 = from + MorphShape::cornerControl * (corner - from);
    const QPointF c2 = to + MorphShape::cornerControl * (corner - to);
    path.cubicTo(c1, c2, to);
}

}  // namespace

QPainterPath MorphShape::path(const QRectF& rect) const {
    QPainterPath path;
    const double w = rect.width();
    const double h = rect.height();
    // Written as a negation so that a not-a-number size also ends here.
    if (!(w > 1 && h > 1)) {
        path.addRect(rect);
        return path;
    }
    const double minX = rect.left();
    const double minY = rect.top();
    const double maxX = minX + w;
    const double maxY = minY + h;

    const double f = limited(flare, std::min(w / 4, h / 2));
    if (f > 0.5) {
        // The sides stand f inside the rectangle, so the bottom is w - 2f wide. With w 200, h 32,
        // f 6 and a bottomRadius of 10, r is 12.8, well under the limit of 26.
        const double r = limited(radiusScale * bottomRadius, std::min((w - 2 * f) / 2, h - f));
        path.moveTo(minX, minY);
        path.quadTo(QPointF(minX + f, minY), QPointF(minX + f, minY + f));
        path.lineTo(minX + f, maxY - r);
        cornerTo(path, {minX + f + r, maxY}, {minX + f, maxY});
        path.lineTo(maxX - f - r, maxY);
        cornerTo(path, {maxX - f, maxY - r}, {maxX - f, maxY});
        path.lineTo(maxX - f, minY + f);
        path.quadTo(QPointF(maxX - f, minY), QPointF(maxX, minY));
        path.closeSubpath();
        return path;
    }

    const double t = limited(radiusScale * topRadius, std::min(w / 2, h / 2));
    // The top radius is settled first and the bottom gets the height left. With w 200, h 32 and
    // both radii 20, each asks for 25.6 and gets 16, a capsule.
    const double b = limited(radiusScale * bottomRadius, std::min(w / 2, h - t));
    path.moveTo(minX, minY + t);
    cornerTo(path, {minX + t, minY}, {minX, minY});
    path.lineTo(maxX - t, minY);
    cornerTo(path, {maxX, minY + t}, {maxX, minY});
    path.lineTo(maxX, maxY - b);
    cornerTo(path, {maxX - b, maxY}, {maxX, maxY});
    path.lineTo(minX + b, maxY);
    cornerTo(path, {minX, maxY - b}, {minX, maxY});
    path.closeSubpath();
    return path;
}

MorphShape MorphShape::interpolated(const MorphShape& from, const MorphShape& to, double fraction) {
    // The fraction is not limited: going from 10 to 0 at 1.1 gives -1, which path() draws as 0.
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return {mix(from.flare, to.flare), mix(from.topRadius, to.topRadius), mix(from.bottomRadius, to.bottomRadius)};
}

}  // namespace orbly
