/*
 * Paints a file's thumbnail, or its type's icon until the thumbnail arrives. A new path or a first
 * entry into a window asks the shared thumbnailer, whose answer is stored and triggers a repaint.
 * A generation counter ties each answer to the latest request.
 */
#include "app/shelf/pebble_thumbnail.h"

#include "app/shelf/thumbnailer.h"

#include <QPainter>
#include <QPointer>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace orbly {

PebbleThumbnail::PebbleThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void PebbleThumbnail::setPath(const QString& path) {
    if (path == path_) {
        return;
    }
    path_ = path;
    // Read before image_ is cleared, since loaded() is derived from it.
    const bool wasLoaded = loaded();
    image_ = {};
    icon_ = {};
    Q_EMIT pathChanged();
    if (wasLoaded) {
        Q_EMIT loadedChanged();
    }
    request();
    update();
}

void PebbleThumbnail::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    // Before the item has a window, requests use scale 1; joining one asks again at the real scale
    // unless a picture is already there.
    if (change == ItemSceneChange && value.window && !loaded()) {
        request();
    }
}

void PebbleThumbnail::request() {
    // Counted up even for an empty path, so that an answer still on its way for the old path is
    // dropped.
    const int generation = ++generation_;
    if (path_.isEmpty()) {
        return;
    }
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1;
    QPointer<PebbleThumbnail> self(this);
    Thumbnailer::shared().thumbnail(path_, QSizeF(requestPoints, requestPoints), scale,
                                    [self, generation](const QImage& image) {
                                        if (!self || self->generation_ != generation) {
                                            return;
                                        }
                                        self->image_ = image;
                                        Q_EMIT self->loadedChanged();
                                        self->update();
                                    });
}

void PebbleThumbnail::paint(QPainter* painter) {
    const QRectF box(0, 0, width(), height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull()) {
        QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter->drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image_);
        return;
    }
    if (icon_.isNull() && !path_.isEmpty()) {
        const double scale = window() ? window()->effectiveDevicePixelRatio() : 1;
        // 52 points at scale 1.5 give 78 pixels. The icon is kept until the path changes, and the
        // minimum of 1 covers an item without a size.
        const int pixels = std::max(1, int(std::ceil(std::max(width(), height()) * scale)));
        icon_ = Thumbnailer::fileIcon(path_, QSize(pixels, pixels));
    }
    if (!icon_.isNull()) {
        painter->drawImage(box, icon_);
    }
}

}  // namespace orbly
