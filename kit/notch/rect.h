#pragma once

#include <algorithm>
#include <optional>

// Points, sizes and rectangles in global screen points, origin at the bottom-left of the
// primary display, y growing upward. Union and intersection follow the usual platform
// rectangle rules: a rectangle with a negative size is read as the standardised one, an
// empty intersection is absent, and an absent rectangle drops out of a union.
namespace orbly {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double midX() const { return (minX() + maxX()) / 2; }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }
    double midY() const { return (minY() + maxY()) / 2; }
    Size size() const { return {width, height}; }

    // The same area with a non-negative width and height.
    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }

    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    // The smallest rectangle holding both.
    Rect united(const Rect& other) const {
        const double x0 = std::min(minX(), other.minX());
        const double y0 = std::min(minY(), other.minY());
        return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
    }

    // The common part; rectangles that only touch give a zero-width (or zero-height) one,
    // rectangles apart give nothing.
    std::optional<Rect> intersected(const Rect& other) const {
        const double x0 = std::max(minX(), other.minX());
        const double x1 = std::min(maxX(), other.maxX());
        const double y0 = std::max(minY(), other.minY());
        const double y1 = std::min(maxY(), other.maxY());
        if (!(x0 <= x1) || !(y0 <= y1)) {
            return std::nullopt;
        }
        return Rect{x0, y0, x1 - x0, y1 - y0};
    }

    // Rectangles are equal when they cover the same area, whichever way their sizes point.
    bool operator==(const Rect& other) const {
        const Rect a = standardized();
        const Rect b = other.standardized();
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

// Whether a point lies in a rectangle of the notch surface: minX ≤ x < maxX and
// minY ≤ y ≤ maxY (a pointer pressed against the top of the display still counts).
inline bool holds(const Rect& rect, Point point) {
    return rect.minX() <= point.x && point.x < rect.maxX() && rect.minY() <= point.y && point.y <= rect.maxY();
}

// A union where an absent rectangle contributes nothing.
inline std::optional<Rect> united(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return a->united(*b);
}

}  // namespace orbly
