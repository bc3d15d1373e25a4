/*
 * Computes where the notch or pill, its panel, its peek and its ears lie on a display, and which
 * of them a pointer is over. build picks a style; that builder places the base shape first and
 * derives the other rectangles from it, with panel, peek and ears shifted sideways to fit the
 * display. Vertical positions grow upwards, so maxY is the top edge. For pointer tests, zone
 * relies on contains, which takes its rectangle from activeRect, while toWindow converts display
 * positions to ones relative to the window.
 */
#include "kit/notch/notch_geometry.h"

#include <algorithm>

namespace orbly {

namespace {

// Moves a rectangle horizontally into [minX, maxX]; the right edge wins when it is wider.
Rect clampedX(Rect rect, double minX, double maxX) {
    if (rect.minX() < minX) {
        rect.x = minX;
    }
    if (rect.maxX() > maxX) {
        rect.x = maxX - rect.width;
    }
    return rect;
}

}  // namespace

const NotchLayout NotchLayout::standard{};

bool ScreenMetrics::hasNotch() const {
    // The two top areas must leave a strip between them: a display 1500 wide with 650 on either
    // side leaves 200, whereas two areas of 750 leave no notch.
    return safeAreaTop > 0 && auxiliaryTopLeft && auxiliaryTopRight &&
           frame.width - auxiliaryTopLeft->width > auxiliaryTopRight->width;
}

QString toString(NotchStyle style) {
    return style == NotchStyle::pill ? QStringLiteral("pill") : QStringLiteral("notch");
}

std::optional<NotchStyle> notchStyleFromString(QStringView text) {
    if (text == u"notch") {
        return NotchStyle::notch;
    }
    if (text == u"pill") {
        return NotchStyle::pill;
    }
    return std::nullopt;
}

std::optional<NotchGeometry> NotchGeometry::build(const ScreenMetrics& metrics, NotchStyle style,
                                                  const NotchLayout& layout) {
    if (style == NotchStyle::pill) {
        return pillStyle(metrics, layout);
    }
    return notchStyle(metrics, true, layout);
}

std::optional<NotchGeometry> NotchGeometry::notchStyle(const ScreenMetrics& metrics, bool allowVirtual,
                                                       const NotchLayout& layout) {
    const Rect& f = metrics.frame;
    NotchGeometry g;
    Rect n;
    if (metrics.hasNotch()) {
        n.x = f.minX() + metrics.auxiliaryTopLeft->width;
        n.width = f.width - metrics.auxiliaryTopLeft->width - metrics.auxiliaryTopRight->width;
        n.height = metrics.safeAreaTop;
        g.isVirtual = false;
    } else {
        if (!allowVirtual) {
            return std::nullopt;
        }
        n.width = layout.virtualNotchSize.width;
        n.height = layout.virtualNotchSize.height;
        n.x = f.midX() - n.width / 2;
        g.isVirtual = true;
    }
    n.y = f.maxY() - n.height;

    // The inner max keeps the panel at least as wide as the notch, and the outer min then limits
    // it to the display, so the display wins when both cannot hold.
    const double expandedWidth = std::min(f.width, std::max(layout.expandedSize.width, n.width));
    const double expandedHeight = std::min(f.height, std::max(layout.expandedSize.height, n.height));
    const Rect e = clampedX({n.midX() - expandedWidth / 2, f.maxY() - expandedHeight, expandedWidth, expandedHeight},
                            f.minX(), f.maxX());

    // Capped by the panel's height, so a peek is never taller than the opened panel on a low
    // display.
    const double peekHeight = std::min(e.height, n.height + layout.peekExtraHeight);
    const Rect l = clampedX({n.minX() - layout.liveActivityWing, n.maxY() - peekHeight,
                             n.width + 2 * layout.liveActivityWing, peekHeight},
                            f.minX(), f.maxX());
    const Rect r = clampedX({n.minX() - layout.earWidth, n.minY(), n.width + 2 * layout.earWidth, n.height},
                            f.minX(), f.maxX());

    g.style = NotchStyle::notch;
    g.notchRect = n;
    g.expandedRect = e;
    g.liveActivityRect = l;
    g.earsRect = r;
    g.windowFrame = e.united(l).united(n).united(r);
    // The slop goes on both sides and below. Nothing is added above, because the notch already
    // touches the top edge.
    g.hoverRect = {n.minX() - layout.hoverSlop, n.minY() - layout.hoverSlop, n.width + 2 * layout.hoverSlop,
                   n.height + layout.hoverSlop};
    return g;
}

std::optional<NotchGeometry> NotchGeometry::pillStyle(const ScreenMetrics& metrics, const NotchLayout& layout) {
    const Rect& f = metrics.frame;
    // The negated tests also reject NaN, which a plain `<= 0` would let through.
    if (!(f.width > 0) || !(f.height > 0)) {
        return std::nullopt;
    }
    const double gap = layout.pillTopGap;
    const double preferredHeight = metrics.menuBarHeight > 0 ? metrics.menuBarHeight + 6 : 30;
    // The floor is applied last and so wins: a menu bar of 24 asks for 30, a pill height of 28
    // cuts that to 28, and one of 20 would still give 22.
    const double height = std::max(std::min(preferredHeight, layout.pillSize.height), 22.0);
    const double width = std::min(layout.pillSize.width, f.width);
    const Rect p{f.midX() - width / 2, f.maxY() - gap - height, width, height};

    const double expandedWidth = std::min(f.width, std::max(layout.expandedSize.width, p.width));
    const double expandedHeight = std::min(f.height - gap, std::max(layout.expandedSize.height, p.height));
    const Rect e = clampedX({p.midX() - expandedWidth / 2, f.maxY() - gap - expandedHeight, expandedWidth,
                             expandedHeight},
                            f.minX(), f.maxX());

    const double peekHeight = p.height + layout.peekExtraHeight;
    const Rect l = clampedX({p.minX() - layout.liveActivityWing, f.maxY() - gap - peekHeight,
                             p.width + 2 * layout.liveActivityWing, peekHeight},
                            f.minX(), f.maxX());
    const Rect r = clampedX({p.minX() - layout.earWidth, p.minY(), p.width + 2 * layout.earWidth, p.height},
                            f.minX(), f.maxX());
    // Reaches up across the gap to the top edge, so the pointer at the very top still hovers.
    const Rect h{p.minX() - layout.hoverSlop, p.minY() - layout.hoverSlop, p.width + 2 * layout.hoverSlop,
                 f.maxY() - p.minY() + layout.hoverSlop};

    NotchGeometry g;
    g.isVirtual = true;
    g.style = NotchStyle::pill;
    g.notchRect = p;
    g.expandedRect = e;
    g.liveActivityRect = l;
    g.earsRect = r;
    g.hoverRect = h;
    // The hover area is trimmed to the display before it widens the window, since its slop can
    // pass the display's edges.
    g.windowFrame = *united(e.united(l).united(r), h.intersected(f));
    return g;
}

Rect NotchGeometry::activeRect(NotchPresentation presentation, bool earsVisible) const {
    switch (presentation) {
    case NotchPresentation::collapsed:
        // The ears matter only here; the other presentations ignore `earsVisible`.
        return earsVisible ? hoverRect.united(earsRect) : hoverRect;
    case NotchPresentation::liveActivity:
    case NotchPresentation::earPeek:
        return liveActivityRect.united(hoverRect);
    case NotchPresentation::expanded:
        return expandedRect;
    }
    return hoverRect;
}

bool NotchGeometry::contains(Point point, NotchPresentation presentation, bool earsVisible) const {
    Rect rect = activeRect(presentation, earsVisible);
    // A collapsed pill needs no extra strip, since hoverRect already reaches the top edge of the
    // display.
    if (isPill() && presentation != NotchPresentation::collapsed) {
        // Keeps the gap between a pill-style panel and the display's top edge on the surface.
        const Rect gap{rect.minX(), rect.maxY(), rect.maxX() - rect.minX(),
                       std::max(0.0, hoverRect.maxY() - rect.maxY())};
        rect = rect.united(gap);
    }
    return holds(rect, point);
}

Rect NotchGeometry::toWindow(const Rect& rect) const {
    return rect.offsetBy(-windowFrame.minX(), -windowFrame.minY());
}

HoverZone NotchGeometry::zone(Point point, NotchPresentation presentation, bool earsVisible) const {
    switch (presentation) {
    case NotchPresentation::collapsed:
        // Tested without the ears, or a point over them would count as the centre. Where hoverRect
        // and an ear overlap, the centre wins because it is asked first.
        if (contains(point, NotchPresentation::collapsed, false)) {
            return HoverZone::centre;
        }
        return earsVisible && holds(earsRect, point) ? HoverZone::ear : HoverZone::none;
    case NotchPresentation::earPeek:
        if (contains(point, NotchPresentation::collapsed, false)) {
            return HoverZone::centre;
        }
        // The wider peek rectangle outside the centre still counts as the ear, so the pointer can
        // move down into the peek without leaving the zone.
        return contains(point, NotchPresentation::earPeek, earsVisible) ? HoverZone::ear : HoverZone::none;
    case NotchPresentation::liveActivity:
    case NotchPresentation::expanded:
        return contains(point, presentation, earsVisible) ? HoverZone::centre : HoverZone::none;
    }
    return HoverZone::none;
}

}  // namespace orbly
