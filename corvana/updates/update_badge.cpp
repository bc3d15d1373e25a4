/*
 * Draws a small dot in an image's top-right corner to mark it. badged() works on a copy, sets its
 * pixel ratio so that drawDot() can work in points, then puts the base's ratio back.
 */
#include "corvana/updates/update_badge.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvana::CorvanaUpdateBadge {

namespace {
constexpr qreal kRingWidth = 1.25;
}

qreal dotDiameter(qreal height) {
    // Height 13 gives 4.68, rounded to 5; 16 gives 5.76, so 6; 22 gives 8, held to 6.
    return std::clamp<qreal>(std::round(height * 0.36), 5, 6);
}

QRectF dotRect(const QRectF& rect) {
    const qreal d = dotDiameter(rect.height());
    return QRectF(rect.right() - d, rect.top(), d, d);
}

void drawDot(QPainter& painter, const QRectF& rect, const QColor& color) {
    const QRectF dot = dotRect(rect);
    const auto mode = painter.compositionMode();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawEllipse(dot.adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(color);
    painter.drawEllipse(dot);
    painter.restore();
    painter.setCompositionMode(mode);
}

QImage badged(const QImage& base, qreal pointHeight, const QColor& color) {
    // The ring is cut by clearing pixels, which needs an alpha channel the base may lack.
    QImage image = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || pointHeight <= 0) {
        return image;
    }
    // An image 36 pixels high shown at 18 points has scale 2, so its 6-point dot covers 12 pixels.
    const qreal scale = image.height() / pointHeight;
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    drawDot(painter, QRectF(0, 0, image.width() / scale, pointHeight), color);
    painter.end();
    image.setDevicePixelRatio(base.devicePixelRatio());
    return image;
}

}  // namespace corvana::CorvanaUpdateBadge
