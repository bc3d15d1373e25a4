/*
 * Paints two kinds of rounded rectangle on the CPU: a border line and a pair of blurred shadows.
 * In both items a changed property raises one change signal, which the constructor ties to
 * update(), so the scene graph later calls paint() again. The shadow item builds its picture in
 * render() at device resolution: each shadow is drawn on a layer of its own, blurred there and
 * laid over the result, and the shape itself is filled or cut out last. paint() then scales that
 * picture back to logical units.
 */
#include "corvana/ui/corvana_painters.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvana {

namespace {

// Caps the radius at half the shorter side: a 100 × 20 rectangle asked for radius 50 gets 10, a
// capsule.
QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

}  // namespace

CorvanaStroke::CorvanaStroke(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &CorvanaStroke::shapeChanged, this, [this] { update(); });
}

void CorvanaStroke::setCornerRadius(double value) {
    if (cornerRadius_ != value) {
        cornerRadius_ = value;
        Q_EMIT shapeChanged();
    }
}

void CorvanaStroke::setLineWidth(double value) {
    if (lineWidth_ != value) {
        lineWidth_ = value;
        Q_EMIT shapeChanged();
    }
}

void CorvanaStroke::setColor(const QColor& value) {
    if (color_ != value) {
        color_ = value;
        Q_EMIT shapeChanged();
    }
}

void CorvanaStroke::paint(QPainter* painter) {
    if (lineWidth_ <= 0 || color_.alpha() == 0 || width() <= 0 || height() <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // Inset by half the line width so the line lies inside the outline.
    const double half = lineWidth_ / 2;
    const QRectF rect = QRectF(0, 0, width(), height()).adjusted(half, half, -half, -half);
    QPen pen(color_, lineWidth_);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The radius shrinks with the inset to stay concentric: for an outline radius of 10 and a line
    // of 2, the path runs 1 inside with radius 9, and the line's outer edge has radius 10 again.
    painter->drawPath(roundedRect(rect, std::max(0.0, cornerRadius_ - half)));
}

CorvanaShadow::CorvanaShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The properties declared with MEMBER have no setter here, but their generated write code
    // emits shadowChanged too, so this one connection repaints for them as well.
    connect(this, &CorvanaShadow::shadowChanged, this, [this] { update(); });
}

void CorvanaShadow::setCornerRadius(double value) {
    if (cornerRadius_ != value) {
        cornerRadius_ = value;
        Q_EMIT shadowChanged();
    }
}

void CorvanaShadow::setFillColor(const QColor& value) {
    if (fillColor_ != value) {
        fillColor_ = value;
        Q_EMIT shadowChanged();
    }
}

void CorvanaShadow::setCutout(bool value) {
    if (cutout_ != value) {
        cutout_ = value;
        Q_EMIT shadowChanged();
    }
}

// render() blurs with a sigma of half the radius, so three radii leave six sigmas of room. With an
// ambient y of 8 and radius of 20 the margin is 8 + 60 + 4 = 72.
double CorvanaShadow::margin() const {
    return std::abs(ambientY_) + 3 * ambientRadius_ + 4;
}

// Pixels are read as 32-bit QRgb, so the image must have such a format. Three boxes of width b
// have a variance of (b² − 1) / 4, and setting that equal to sigma² gives the width used below.
void blurImage(QImage& image, double sigma) {
    if (sigma <= 0.25 || image.isNull()) {
        return;
    }
    // Box width for three passes approximating a Gaussian of this sigma.
    const int box = std::max(1, int(std::lround(std::sqrt(4.0 * sigma * sigma + 1))));
    // The window spans half on both sides plus the centre, so it is odd: sigma 2 gives √17 ≈ 4.12,
    // box 4, half 2 and a divisor of 5.
    const int half = box / 2;
    const int w = image.width();
    const int h = image.height();
    std::vector<quint32> line(std::size_t(std::max(w, h)));
    const auto pass = [&](bool horizontal) {
        const int count = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int index = 0; index < count; ++index) {
            const auto at = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(index))[i]
                                  : reinterpret_cast<QRgb*>(image.scanLine(i))[index];
            };
            // The line is copied first because results overwrite the image in place, while the
            // sliding window still has to subtract the old values.
            for (int i = 0; i < length; ++i) {
                line[std::size_t(i)] = at(i);
            }
            int sum[4] = {0, 0, 0, 0};
            const auto add = [&](int i, int sign) {
                // Pixels beyond the edge count as transparent and the divisor stays the same, so
                // the blur fades out towards the image's border.
                if (i < 0 || i >= length) {
                    return;
                }
                const quint32 p = line[std::size_t(i)];
                sum[0] += sign * int(qAlpha(p));
                sum[1] += sign * int(qRed(p));
                sum[2] += sign * int(qGreen(p));
                sum[3] += sign * int(qBlue(p));
            };
            for (int i = -half; i <= half; ++i) {
                add(i, 1);
            }
            const int divisor = 2 * half + 1;
            for (int i = 0; i < length; ++i) {
                at(i) = qRgba(sum[1] / divisor, sum[2] / divisor, sum[3] / divisor,
                              sum[0] / divisor);
                add(i - half, -1);
                add(i + half + 1, 1);
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

QImage CorvanaShadow::render(double dpr) const {
    const double m = margin();
    const QSizeF logical(width(), height());
    QImage image(QSize(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF shape(m, m, width() - 2 * m, height() - 2 * m);
    // Margins that use up the item leave no shape; returning here also keeps a negative size away
    // from roundedRect().
    if (shape.width() <= 0 || shape.height() <= 0) {
        return image;
    }
    const auto drawLayer = [&](double opacity, double radius, double x, double y) {
        if (opacity <= 0) {
            return;
        }
        QImage layer(image.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // This painter's scope closes before the blur, so the drawing is finished when
            // blurImage() rewrites the layer's pixels.
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.fillPath(roundedRect(shape.translated(x, y), cornerRadius_),
                       QColor::fromRgbF(0, 0, 0, float(std::min(1.0, opacity))));
        }
        // A shadow's radius is its blur radius; the Gaussian's sigma is half of it.
        blurImage(layer, radius * dpr / 2);
        QPainter p(&image);
        p.drawImage(0, 0, layer);
    };
    drawLayer(contactOpacity_, contactRadius_, contactX_, contactY_);
    drawLayer(ambientOpacity_, ambientRadius_, ambientX_, ambientY_);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    if (cutout_) {
        // DestinationOut erases by the source's alpha, so the opaque black only removes the shadow
        // inside the shape; the fill colour is not used in this case.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.fillPath(roundedRect(shape, cornerRadius_), Qt::black);
    } else if (fillColor_.alpha() > 0) {
        p.fillPath(roundedRect(shape, cornerRadius_), fillColor_);
    }
    return image;
}

void CorvanaShadow::paint(QPainter* painter) {
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1;
    const QImage image = render(dpr);
    // Dividing by the ratio undoes the scaling in render(), so image pixels match device pixels;
    // without a window the ratio is 1.
    painter->drawImage(QRectF(0, 0, image.width() / dpr, image.height() / dpr), image);
}

}  // namespace corvana
