/*
 * Draws a card's picture into whatever size the view gives the item. The setters store a value,
 * announce it and ask for a repaint; paint then prefers the image and falls back to the theme
 * icon.
 */
#include "app/clipboard/clipboard_image_item.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace orbly {

ClipboardImageItem::ClipboardImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

// Has no equality check, unlike the other setters: comparing two QImages can mean going through
// their pixels. Each call therefore notifies and repaints.
void ClipboardImageItem::setImage(const QImage& value) {
    image_ = value;
    Q_EMIT changed();
    update();
}

void ClipboardImageItem::setIconName(const QString& value) {
    if (value != iconName_) {
        iconName_ = value;
        Q_EMIT changed();
        update();
    }
}

void ClipboardImageItem::setRadius(double value) {
    if (value != radius_) {
        radius_ = value;
        Q_EMIT changed();
        update();
    }
}

void ClipboardImageItem::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    if (!image_.isNull()) {
        // Fits the image inside the bounds, enlarging small ones too: 400x200 in a 100x100 item
        // becomes 100x50, placed at y = 25.
        QSizeF size = image_.size();
        size.scale(bounds.size(), Qt::KeepAspectRatio);
        const QRectF target(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                            size.width(), size.height());
        QPainterPath clip;
        // The clip follows the fitted picture and not the item's bounds; otherwise the empty
        // margins would take the rounding and the picture's corners stay square.
        clip.addRoundedRect(target, radius_, radius_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setClipPath(clip);
        painter->drawImage(target, image_);
        return;
    }
    const QIcon icon = themeIcon();
    if (!icon.isNull()) {
        icon.paint(painter, bounds.toRect(), Qt::AlignCenter);
    }
}

QIcon ClipboardImageItem::themeIcon() const {
    // QIcon::fromTheme answers with a non-null icon that draws nothing when the theme lacks it.
    for (const QString& name : {iconName_, QStringLiteral("text-x-generic")}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return {};
}

}  // namespace orbly
