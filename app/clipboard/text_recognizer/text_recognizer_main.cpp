// orbly-text-recognizer: reads one image's bytes from standard input and writes the text
// in it to standard output (UTF-8, its lines joined by line feeds, trimmed; nothing when
// none is found). A program of its own so that libtesseract, its language data and what
// they pull in (libcurl, TLS, libarchive) are mapped only while an image is read, never in
// the resident app.
//
// Exit status: 0 read (the text may be empty), 3 the bytes are no image, 4 the recogniser
// did not start (its language data missing).
#include "app/clipboard/clipboard_images.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRecognitionSide = 3072;
constexpr int kNoImage = 3;
constexpr int kNoRecognizer = 4;

}  // namespace

int main(int argc, char** argv) {
    // Image format plugins (JPEG, GIF, WebP) are found through the application's paths.
    QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return kNoImage;
    }
    const QByteArray bytes = input.readAll();
    const std::optional<QImage> scaled = orbly::makeImageThumbnail(bytes, kRecognitionSide);
    if (!scaled) {
        return kNoImage;
    }
    const QImage image = scaled->convertToFormat(QImage::Format_RGB888);
    // One thread: tesseract's OpenMP team spins on busy cores and made a small image take
    // tens of seconds on a loaded machine.
    omp_set_num_threads(1);
    tesseract::TessBaseAPI api;
    // Dictionaries off: what the image shows, not what a word list expects.
    std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg", "debug_file"};
    std::vector<std::string> values = {"0", "0", "/dev/null"};
    if (api.Init(nullptr, "eng", tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0) {
        std::fputs("orbly-text-recognizer: the English model did not load\n", stderr);
        return kNoRecognizer;
    }
    api.SetImage(image.constBits(), image.width(), image.height(), 3, static_cast<int>(image.bytesPerLine()));
    QStringList lines;
    if (api.Recognize(nullptr) == 0) {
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
    }
    api.End();
    const QByteArray text = lines.join(QLatin1Char('\n')).trimmed().toUtf8();
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) !=
            static_cast<std::size_t>(text.size()) ||
        std::fflush(stdout) != 0) {
        return 1;
    }
    return 0;
}
