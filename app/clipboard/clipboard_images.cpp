#include "app/clipboard/clipboard_images.h"

#include <QBuffer>
#include <QImageReader>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <vector>

namespace orbly {

namespace {

constexpr int kRecognitionSide = 3072;

}  // namespace

std::optional<QSize> imagePixelSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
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
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    if (image.width() > longestSide || image.height() > longestSide) {
        image = image.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

std::optional<QString> recognizeImageText(const QByteArray& bytes) {
    const std::optional<QImage> scaled = makeImageThumbnail(bytes, kRecognitionSide);
    if (!scaled) {
        return std::nullopt;
    }
    const QImage image = scaled->convertToFormat(QImage::Format_RGB888);
    // One thread, this queue's: tesseract's OpenMP team spins on busy cores and made a
    // small image take tens of seconds on a loaded machine.
    omp_set_num_threads(1);
    tesseract::TessBaseAPI api;
    // Dictionaries off: what the image shows, not what a word list expects.
    std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg", "debug_file"};
    std::vector<std::string> values = {"0", "0", "/dev/null"};
    if (api.Init(nullptr, "eng", tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0) {
        return std::nullopt;
    }
    api.SetImage(image.constBits(), image.width(), image.height(), 3, static_cast<int>(image.bytesPerLine()));
    if (api.Recognize(nullptr) != 0) {
        api.End();
        return std::nullopt;
    }
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (line) {
                const QString text = QString::fromUtf8(line.get()).trimmed();
                if (!text.isEmpty()) {
                    lines.append(text);
                }
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.End();
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace orbly
