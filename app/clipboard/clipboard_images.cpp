/*
 * Reads copied image bytes through Qt's image reader, either for the size alone or for a small
 * decoded picture.
 */
#include "app/clipboard/clipboard_images.h"

#include <QBuffer>
#include <QImageReader>

namespace orbly {

std::optional<QSize> imagePixelSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Also turns away a size with a zero side, so callers get positive dimensions or nothing.
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

std::optional<QImage> makeImageThumbnail(const QByteArray& bytes, int longestSide) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Must be set before read, so the sides compared below are those of the turned image.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // With a limit of 400, 4000x3000 becomes 400x300, while 300x200 stays as it is.
    if (image.width() > longestSide || image.height() > longestSide) {
        image = image.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace orbly
