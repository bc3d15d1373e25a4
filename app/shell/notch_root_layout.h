#pragma once

#include "app/shell/morph_shape.h"
#include "kit/notch/notch_geometry.h"
#include "kit/notch/notch_message.h"
#include "kit/notch/notch_presentation.h"

#include <QRectF>
#include <QString>

#include <optional>

// What the notch root view shows, decided from the presentation and the geometry. The
// view only draws these.
namespace orbly::NotchRootLayout {

// The outline's values for a presentation; `surfaceHeight` makes the pill a capsule.
MorphShape outline(NotchPresentation presentation, bool isPill, bool earsVisible, double surfaceHeight);

// The hairline shows on every pill, and on a notch once it is not collapsed.
bool showsHairline(NotchPresentation presentation, bool isPill);
double hairlineOpacity(bool highContrast, bool isPill);
double hairlineWidth(bool highContrast);

// The one view placed on the surface.
enum class Content { none, expanded, message, peek, earPeek, ears };
Content content(NotchPresentation presentation, bool earsVisible, bool hasMessage);
QString toString(Content content);

// The notch rectangle in a hosting view of `viewHeight` (top-left origin); the zero
// rectangle without a geometry.
QRectF notchInView(const std::optional<NotchGeometry>& geometry, double viewHeight);
// The width a message's text row needs with its title and subtitle side by side at their
// own sizes, its margins included.
double messageWidth(const NotchMessage& message);

// The room the surface has beside the notch, never negative.
double leftSpace(const QRectF& notch, const QRectF& surface);
double rightSpace(const QRectF& notch, const QRectF& surface);

}  // namespace orbly::NotchRootLayout
