/*
 * Maps the notch's presentation and geometry to what the root view draws: outline, hairline, kind
 * of content, and the room around the notch. The functions keep no state, so a result follows from
 * the arguments, plus the font metrics when a message is measured. Pill and notch forms take
 * separate values throughout the outline. Rectangles leave here in view coordinates, with y
 * growing downwards.
 */
#include "app/shell/notch_root_layout.h"

#include "corvana/ui/corvana_type.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace orbly::NotchRootLayout {

MorphShape outline(NotchPresentation presentation, bool isPill, bool earsVisible, double surfaceHeight) {
    switch (presentation) {
    case NotchPresentation::collapsed:
        if (isPill) {
            // Follows the surface height, so a collapsed pill 32 high gets {0, 16, 16}; the other
            // outlines use fixed values.
            return {0, surfaceHeight / 2, surfaceHeight / 2};
        }
        return {6, 0, earsVisible ? 12.0 : 10.0};
    case NotchPresentation::liveActivity:
    case NotchPresentation::earPeek:
        return isPill ? MorphShape{0, 20, 20} : MorphShape{8, 0, 18};
    case NotchPresentation::expanded:
        return isPill ? MorphShape{0, 24, 28} : MorphShape{10, 0, 26};
    }
    // Reached only by a value outside the enum, as the switch covers the four presentations.
    return {};
}

bool showsHairline(NotchPresentation presentation, bool isPill) {
    // The one case without a hairline is a collapsed notch that is not a pill.
    return presentation != NotchPresentation::collapsed || isPill;
}

double hairlineOpacity(bool highContrast, bool isPill) {
    if (highContrast) {
        return 0.3;
    }
    return isPill ? 0.1 : 0.08;
}

double hairlineWidth(bool highContrast) {
    return highContrast ? 1 : 0.5;
}

Content content(NotchPresentation presentation, bool earsVisible, bool hasMessage) {
    switch (presentation) {
    case NotchPresentation::expanded:
        return Content::expanded;
    case NotchPresentation::liveActivity:
        // A message replaces the peek only; while the panel is expanded, collapsed or in an ear
        // peek, hasMessage has no effect on the choice.
        return hasMessage ? Content::message : Content::peek;
    case NotchPresentation::earPeek:
        return Content::earPeek;
    case NotchPresentation::collapsed:
        return earsVisible ? Content::ears : Content::none;
    }
    return Content::none;
}

QString toString(Content content) {
    switch (content) {
    case Content::none:
        return QStringLiteral("none");
    case Content::expanded:
        return QStringLiteral("expanded");
    case Content::message:
        return QStringLiteral("message");
    case Content::peek:
        return QStringLiteral("peek");
    case Content::earPeek:
        return QStringLiteral("earPeek");
    case Content::ears:
        return QStringLiteral("ears");
    }
    return {};
}

QRectF notchInView(const std::optional<NotchGeometry>& geometry, double viewHeight) {
    if (!geometry) {
        return {};
    }
    const Rect r = geometry->toWindow(geometry->notchRect);
    // Geometry counts y from the bottom and the view from the top, so the rectangle's upper edge
    // becomes its y: in a view 200 high, a maxY of 200 gives 0 and a maxY of 195 gives 5.
    return {r.minX(), viewHeight - r.maxY(), r.width, r.height};
}

double messageWidth(const NotchMessage& message) {
    using corvana::CorvanaType::Style;
    // The message view's fonts: the title in callout semibold, the subtitle in
    // subheadline medium, 6 points apart, in a row with 18 points each side.
    const QFontMetricsF title(
        corvana::CorvanaType::spec(Style::callout).withWeight(corvana::CorvanaFontWeight::semibold).font());
    double width = title.horizontalAdvance(message.title());
    if (message.subtitle()) {
        const QFontMetricsF subtitle(
            corvana::CorvanaType::spec(Style::subheadline).withWeight(corvana::CorvanaFontWeight::medium).font());
        width += 6 + subtitle.horizontalAdvance(*message.subtitle());
    }
    // Only the text width is rounded up, then the margins and 2 more are added. A title of 80.3
    // with a subtitle of 40.2 makes 126.5, rounded to 127, and 165 in all. The fonts and gaps must
    // change together with the message view, or the width no longer fits its text.
    return std::ceil(width) + 2 * 18 + 2;
}

double leftSpace(const QRectF& notch, const QRectF& surface) {
    // A notch starting at 300 over a surface starting at 260 leaves 40. When the surface starts
    // further right than the notch, the difference is negative and becomes 0.
    return std::max(0.0, notch.left() - surface.left());
}

double rightSpace(const QRectF& notch, const QRectF& surface) {
    return std::max(0.0, surface.right() - notch.right());
}

}  // namespace orbly::NotchRootLayout
