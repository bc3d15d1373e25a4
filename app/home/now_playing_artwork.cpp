/*
 * Turns encoded artwork into a small thumbnail and an accent tint. The size is worked out from the
 * header first, so a large picture can be reduced while it is read; the decoded image is then
 * drawn into a tiny sample from which the tint is taken.
 */
#include "app/home/now_playing_artwork.h"

#include "kit/media/dominant_color.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace orbly {

NowPlayingArtwork NowPlayingArtwork::decode(const QByteArray& bytes) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Scaled while reading where the format allows it; Qt's allocation limit still guards
    // against a header claiming a giant image.
    QSize size = reader.size();
    // The reader reports and scales the stored size, before rotation. A stored 4000 × 3000 picture
    // turned by 90 degrees is measured as 3000 × 4000, fitted to 192 × 256, and turned back to 256
    // × 192 for the reader. The flag is also set for 270 degrees.
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
        size.transpose();
    }
    if (size.isValid() && std::max(size.width(), size.height()) > maxPixelSize) {
        QSize scaled = size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) {
            scaled.transpose();
        }
        // A 10000 × 10 strip would round to a height of 0, so each side is kept at 1 or more.
        reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    // Catches images whose size was not known before decoding.
    if (std::max(image.width(), image.height()) > maxPixelSize) {
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    // The kit reads R, G, B, A in memory, alpha premultiplied.
    QImage sample(sampleSize, sampleSize, QImage::Format_RGBA8888_Premultiplied);
    RGBColor tint = DominantColor::fallback;
    if (!sample.isNull()) {
        // A new QImage holds uninitialised memory, which would otherwise show through transparent
        // artwork.
        sample.fill(Qt::transparent);
        QPainter painter(&sample);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, sampleSize, sampleSize), image);
        painter.end();
        const QByteArrayView pixels(reinterpret_cast<const char*>(sample.constBits()), sample.sizeInBytes());
        tint = DominantColor::tint(DominantColor::dominant(pixels, sampleSize, sampleSize, sample.bytesPerLine()));
    }
    image.setDevicePixelRatio(2);
    return {image, tint};
}

}  // namespace orbly
