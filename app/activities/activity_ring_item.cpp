/*
 * Paints three Qt Quick items with QPainter: a progress ring, a themed file icon and a cropped
 * picture. Setters store the new value, emit the change signal and call update(), which schedules
 * a later paint; a value equal to the stored one returns before both, so repeated bindings cost no
 * repaint. Painting only reads the stored values and the item's current size.
 */
#include "app/activities/activity_ring_item.h"

#include "app/activities/activity_glyphs.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orbly {

ActivityRingItem::ActivityRingItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), tint_(ActivityGlyphs::Palette::accent()), track_(ActivityGlyphs::Palette::ringTrack()) {
    setAntialiasing(true);
}

void ActivityRingItem::setProgress(double value) {
    // Limited before the comparison, so different inputs that land on the same drawn fraction
    // count as no change.
    value = ActivityGlyphs::ringProgress(value);
    if (value == progress_) {
        return;
    }
    progress_ = value;
    Q_EMIT changed();
    update();
}

void ActivityRingItem::setTint(const QColor& value) {
    if (value == tint_) {
        return;
    }
    tint_ = value;
    Q_EMIT changed();
    update();
}

void ActivityRingItem::setTrackColor(const QColor& value) {
    if (value == track_) {
        return;
    }
    track_ = value;
    Q_EMIT changed();
    update();
}

void ActivityRingItem::setLineWidth(double value) {
    if (value == lineWidth_) {
        return;
    }
    lineWidth_ = value;
    Q_EMIT changed();
    update();
}

void ActivityRingItem::paint(QPainter* painter) {
    // A stroke straddles its path, so half its width is taken off each side: a 2.2 line in a 20
    // wide item leaves a 17.8 circle whose outer edge just touches the bounds.
    const double inset = lineWidth_ / 2;
    const QRectF circle = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
    if (circle.width() <= 0 || circle.height() <= 0) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    QPen track(track_, lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter->setPen(track);
    painter->drawEllipse(circle);
    // At the smallest fraction, 0.001, the span rounds to 6 sixteenths of a degree, so the round
    // caps are what makes it visible, as a dot.
    QPen arc(tint_, lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter->setPen(arc);
    // Qt's angles run counter-clockwise in 1/16 degrees from three o'clock.
    painter->drawArc(circle, 90 * 16, -int(std::lround(progress_ * 360 * 16)));
}

FileIconItem::FileIconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void FileIconItem::setPath(const QString& value) {
    if (value == path_) {
        return;
    }
    path_ = value;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path_);
    // Resolved here once rather than on each paint; the generic name covers a whole family of
    // types when the theme lacks the exact one.
    iconName_ = QIcon::hasThemeIcon(type.iconName()) ? type.iconName() : type.genericIconName();
    Q_EMIT pathChanged();
    update();
}

void FileIconItem::paint(QPainter* painter) {
    QIcon icon = QIcon::fromTheme(iconName_, QIcon::fromTheme(QStringLiteral("text-x-generic")));
    if (icon.isNull()) {
        return;
    }
    icon.paint(painter, QRect(0, 0, int(width()), int(height())), Qt::AlignCenter);
}

ArtworkImageItem::ArtworkImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ArtworkImageItem::setImage(const QImage& value) {
    // The key identifies shared pixel data, not its content: a copy of the same image is skipped,
    // while equal pixels loaded separately repaint.
    if (value.cacheKey() == image_.cacheKey()) {
        return;
    }
    image_ = value;
    Q_EMIT changed();
    update();
}

void ArtworkImageItem::setRadius(double value) {
    if (value == radius_) {
        return;
    }
    radius_ = value;
    Q_EMIT changed();
    update();
}

QRectF ArtworkImageItem::cropFor(QSizeF imageSize, QSizeF frame) {
    if (imageSize.isEmpty() || frame.isEmpty()) {
        return {};
    }
    // The larger ratio covers both sides: a 400x200 image in a 100x100 frame gives 0.25 and 0.5,
    // so 0.5 shows a 200x200 part starting at x 100, y 0.
    const double scale = std::max(frame.width() / imageSize.width(), frame.height() / imageSize.height());
    const QSizeF shown(frame.width() / scale, frame.height() / scale);
    return {(imageSize.width() - shown.width()) / 2, (imageSize.height() - shown.height()) / 2, shown.width(),
            shown.height()};
}

void ArtworkImageItem::paint(QPainter* painter) {
    const QRectF frame(0, 0, width(), height());
    // The crop is in the image's pixels, whatever its device pixel ratio.
    const QRectF source = cropFor(image_.size(), frame.size());
    if (source.isEmpty()) {
        return;
    }
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(frame, radius_, radius_);
    painter->setClipPath(clip);
    painter->drawImage(frame, image_, source);
}

}  // namespace orbly
