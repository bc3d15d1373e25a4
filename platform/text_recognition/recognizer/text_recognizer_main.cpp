// orbly-text-recognizer [--accurate] [--] [picture]: writes the text in one picture to
// standard output (UTF-8). The picture is the file named, or the bytes on standard input.
// A program of its own so that libtesseract, its language data and what they pull in
// (libcurl, TLS, libarchive) are mapped only while a picture is read, never in the app.
//
// Without --accurate (the fast level): English, dictionaries off (what the picture shows,
// not what a word list expects), the picture scaled to at most 3072 px; lines and the text
// trimmed. With --accurate: the LSTM engine with its dictionaries and every installed
// language but "osd" (script detection, not a language) joined, since tesseract cannot
// tell the language itself; the picture at its own size; lines in reading order joined by
// one line feed, untrimmed.
//
// Exit status: 0 read (the text may be empty), 2 usage, 3 no picture, 4 the recogniser did
// not start (its language data missing) or failed.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFastSide = 3072;
constexpr int kUsage = 2;
constexpr int kNoImage = 3;
constexpr int kNoRecognizer = 4;

std::optional<QImage> readPicture(QIODevice& device, bool scale) {
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    if (scale && (image.width() > kFastSide || image.height() > kFastSide)) {
        image = image.scaled(kFastSide, kFastSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_RGB888);
}

// Every installed language but script detection, "+"-joined; "eng" when none is found.
std::string installedLanguages(std::vector<std::string>& names, std::vector<std::string>& values) {
    std::string languages;
    tesseract::TessBaseAPI probe;
    if (probe.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) == 0) {
        std::vector<std::string> available;
        probe.GetAvailableLanguagesAsVector(&available);
        for (const std::string& language : available) {
            if (language != "osd") {
                languages += (languages.empty() ? "" : "+") + language;
            }
        }
    }
    probe.End();
    return languages.empty() ? std::string("eng") : languages;
}

}  // namespace

int main(int argc, char** argv) {
    // Image format plugins (JPEG, GIF, WebP) are found through the application's paths.
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    bool accurate = false;
    if (!arguments.isEmpty() && arguments.front() == QLatin1String("--accurate")) {
        accurate = true;
        arguments.pop_front();
    }
    if (!arguments.isEmpty() && arguments.front() == QLatin1String("--")) {
        arguments.pop_front();
    }
    if (arguments.size() > 1) {
        std::fputs("usage: orbly-text-recognizer [--accurate] [--] [picture]\n", stderr);
        return kUsage;
    }

    std::optional<QImage> image;
    if (arguments.isEmpty()) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            return kNoImage;
        }
        QBuffer buffer;
        buffer.setData(input.readAll());
        buffer.open(QIODevice::ReadOnly);
        image = readPicture(buffer, !accurate);
    } else {
        QFile file(arguments.front());
        if (!file.open(QIODevice::ReadOnly)) {
            return kNoImage;
        }
        image = readPicture(file, !accurate);
    }
    if (!image) {
        return kNoImage;
    }

    // One thread: tesseract's OpenMP team spins on busy cores and made a small picture take
    // tens of seconds on a loaded machine.
    omp_set_num_threads(1);
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    tesseract::TessBaseAPI api;
    int started = 0;
    if (accurate) {
        const std::string languages = installedLanguages(names, values);
        started = api.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false);
    } else {
        names.insert(names.end(), {"load_system_dawg", "load_freq_dawg"});
        values.insert(values.end(), {"0", "0"});
        started = api.Init(nullptr, "eng", tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false);
    }
    if (started != 0) {
        std::fputs("orbly-text-recognizer: no language model loaded\n", stderr);
        return kNoRecognizer;
    }
    api.SetImage(image->constBits(), image->width(), image->height(), 3, static_cast<int>(image->bytesPerLine()));
    const bool recognized = api.Recognize(nullptr) == 0;
    // The fast level reads a failed run as no text; the accurate one reports it.
    if (!recognized && accurate) {
        return kNoRecognizer;
    }
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(recognized ? api.GetIterator() : nullptr);
    if (it) {
        do {
            std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (line) {
                QString text = QString::fromUtf8(line.get());
                if (accurate) {
                    // tesseract ends each line with its own line feed.
                    while (text.endsWith(QLatin1Char('\n'))) {
                        text.chop(1);
                    }
                } else {
                    text = text.trimmed();
                }
                if (!text.isEmpty()) {
                    lines.append(text);
                }
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.End();
    QString joined = lines.join(QLatin1Char('\n'));
    if (!accurate) {
        joined = joined.trimmed();
    }
    const QByteArray text = joined.toUtf8();
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) !=
            static_cast<std::size_t>(text.size()) ||
        std::fflush(stdout) != 0) {
        return 1;
    }
    return 0;
}
