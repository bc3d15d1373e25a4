#pragma once

#include "kit/notch/ear_strip.h"
#include "kit/notch/hover_zone.h"
#include "kit/notch/notch_presentation.h"
#include "kit/notch/rect.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace orbly {

struct EarLayout;

// The facts of one display, in global screen points (origin bottom-left, y up).
struct ScreenMetrics {
    Rect frame;
    // The camera housing's height; 0 on displays without one.
    double safeAreaTop = 0;
    // The usable strips left and right of the housing, as the display reports them.
    std::optional<Rect> auxiliaryTopLeft;
    std::optional<Rect> auxiliaryTopRight;
    // frame.maxY minus the visible frame's maxY, never negative.
    double menuBarHeight = 0;

    // A housing is there when the display reports its height and two strips with room
    // left between them.
    bool hasNotch() const;

    bool operator==(const ScreenMetrics&) const = default;
};

// The sizes that shape the notch surface. `NotchLayout{}` and `NotchLayout::standard` are
// the standard layout; all eight fields can be given in order.
struct NotchLayout {
    Size expandedSize{640, 190};
    Size virtualNotchSize{200, 32};
    double liveActivityWing = 64;
    double hoverSlop = 6;
    double earWidth = 46;
    double peekExtraHeight = 26;
    Size pillSize{168, 28};
    double pillTopGap = 4;

    static const NotchLayout standard;

    bool operator==(const NotchLayout&) const = default;
};

enum class NotchStyle { notch, pill };

QString toString(NotchStyle style);
// "notch" or "pill"; any other text is no style.
std::optional<NotchStyle> notchStyleFromString(QStringView text);

// Every rectangle of the notch surface on one display.
struct NotchGeometry {
    // True for a drawn strip or a pill, false when a real housing was found.
    bool isVirtual = false;
    NotchStyle style = NotchStyle::notch;
    Rect earsRect;
    Rect notchRect;
    Rect expandedRect;
    Rect liveActivityRect;
    Rect windowFrame;
    Rect hoverRect;

    Size notchSize() const { return notchRect.size(); }
    bool isPill() const { return style == NotchStyle::pill; }

    // The pill style, or the notch style with a virtual strip where there is no housing.
    static std::optional<NotchGeometry> build(const ScreenMetrics& metrics, NotchStyle style,
                                              const NotchLayout& layout = NotchLayout::standard);
    // Absent only when the display has no housing and virtual notches are not allowed.
    static std::optional<NotchGeometry> notchStyle(const ScreenMetrics& metrics, bool allowVirtual,
                                                   const NotchLayout& layout = NotchLayout::standard);
    // Absent when the display has no area.
    static std::optional<NotchGeometry> pillStyle(const ScreenMetrics& metrics,
                                                  const NotchLayout& layout = NotchLayout::standard);

    // The area that belongs to the surface in a presentation.
    Rect activeRect(NotchPresentation presentation, bool earsVisible) const;
    // Whether a screen point lies on the surface: left and bottom edges in, right edge out,
    // top edge in (a pointer pressed against the top of the display still counts).
    bool contains(Point point, NotchPresentation presentation, bool earsVisible) const;
    // A screen rectangle in the coordinates of the window placed at windowFrame.
    Rect toWindow(const Rect& rect) const;

    // Which zone the pointer is in; the notch always wins over an ear.
    HoverZone zone(Point point, NotchPresentation presentation, bool earsVisible) const;
    // The ears rectangle widened to the right by `extraWidth`, up to the window's edge.
    Rect widenedEarsRect(double extraWidth) const;
    // The room between the notch and the window frame on its tighter side, at least 0.
    double sideRoom() const;
    // The chips that fit for the activities now in the ears.
    EarStrip earStrip(const EarLayout& ears, const NotchLayout& layout) const;
    // This geometry with the ears rectangle sized for those chips.
    NotchGeometry withEars(const EarLayout& ears, const NotchLayout& layout) const;

    bool operator==(const NotchGeometry&) const = default;
};

}  // namespace orbly
