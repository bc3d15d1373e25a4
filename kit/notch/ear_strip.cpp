/*
 * Works out how wide the ears beside the notch are and places them inside the window. withEars
 * gets a side width from earStrip, which feeds EarStrip::fit with the activity count, the layout's
 * base width and sideRoom, and returns a changed copy of the geometry. widenedEarsRect then
 * stretches whatever earsRect the geometry holds, to the right only.
 */
#include "kit/notch/ear_strip.h"

#include "kit/activities/ear_layout.h"
#include "kit/notch/notch_geometry.h"

#include <algorithm>
#include <cmath>

namespace orbly {

EarStrip EarStrip::fit(int count, double baseWidth, double availableRoom) {
    const int n = std::clamp(count, 0, maxChips);
    if (count < 2) {
        return {n, 0, baseWidth};
    }
    // NaN is caught first because std::clamp would hand it back and the width tests below would
    // then fail.
    const double room = std::isnan(availableRoom) ? maxSideWidth : std::clamp(availableRoom, 0.0, maxSideWidth);

    const double allFull = (n - 1) * chipStep + baseWidth;
    if (room >= allFull) {
        return {n, 0, allFull};
    }
    if (count != 2) {
        const double oneGlyph = (n - 2) * chipStep + baseWidth + glyphStep;
        if (room >= oneGlyph) {
            return {n - 1, 1, oneGlyph};
        }
    }
    // Three chips on a base of 40 need 96 when all are full and 82 with one glyph; with less room,
    // one full chip and two glyphs take at most 54. Two chips come straight here, since one full
    // and one glyph is already this layout.
    return {1, n - 1, std::min(std::max(baseWidth, room), (n - 2) * glyphStep + baseWidth)};
}

Rect NotchGeometry::widenedEarsRect(double extraWidth) const {
    const double extra = extraWidth > 0 ? extraWidth : 0.0;
    Rect candidate = earsRect;
    candidate.width += extra;
    if (candidate.maxX() > windowFrame.maxX()) {
        // Grows only up to the window's right edge, and never shrinks below the ears.
        candidate.width = std::max(earsRect.width, windowFrame.maxX() - earsRect.minX());
    }
    return candidate;
}

double NotchGeometry::sideRoom() const {
    // Both ears have the same width, so the tighter side sets the limit.
    const double room = std::min(windowFrame.maxX() - notchRect.maxX(), notchRect.minX() - windowFrame.minX());
    return std::max(room, 0.0);
}

EarStrip NotchGeometry::earStrip(const EarLayout& ears, const NotchLayout& layout) const {
    return EarStrip::fit(int(ears.activities().size()), layout.earWidth, sideRoom());
}

NotchGeometry NotchGeometry::withEars(const EarLayout& ears, const NotchLayout& layout) const {
    const double side = earStrip(ears, layout).sideWidth;
    // fit never returns less than the base width, even when the room is smaller, so this rectangle
    // can start out past a window edge.
    Rect rect{notchRect.minX() - side, notchRect.minY(), notchRect.width + 2 * side, notchRect.height};
    // Kept inside the window, not the display: the window is all there is to draw in.
    if (rect.minX() < windowFrame.minX()) {
        rect.x = windowFrame.minX();
    }
    if (rect.maxX() > windowFrame.maxX()) {
        rect.x = windowFrame.maxX() - rect.width;
    }
    NotchGeometry result = *this;
    result.earsRect = rect;
    return result;
}

}  // namespace orbly
