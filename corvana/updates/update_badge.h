#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace corvana::CorvanaUpdateBadge {

// The dot's diameter for an image of `height` points: 0.36 × height rounded, kept in 5…6.
qreal dotDiameter(qreal height);
// The dot's square in the top-right corner of `rect` (Qt's y-down coordinates).
QRectF dotRect(const QRectF& rect);
// Cuts a 1.25-point clear ring around the dot, then fills the dot; the painter's
// composition mode is left as it was.
void drawDot(QPainter& painter, const QRectF& rect, const QColor& color = Qt::black);
// `base` with the dot, the same size; `pointHeight` is the height the image is shown at
// (its pixels per point scale the dot).
QImage badged(const QImage& base, qreal pointHeight, const QColor& color = Qt::black);

}  // namespace corvana::CorvanaUpdateBadge
