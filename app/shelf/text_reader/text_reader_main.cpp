// orbly-shelf-text-reader: prints the text in one picture file (UTF-8, tesseract's lines in
// its reading order joined by line feeds, untrimmed; nothing when none is found). A program
// of its own so that libtesseract and what it links stay out of the resident app.
//
// The accurate setting: the LSTM engine with its dictionaries, every installed language
// but "osd" (script detection, not a language) joined, since tesseract cannot tell the
// language itself.
//
// Exit status: 0 read (the text may be empty), 2 usage, 3 no picture, 4 no recogniser.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: orbly-shelf-text-reader <picture>\n", stderr);
        return 2;
    }
    QImageReader reader(arguments[1]);
    reader.setAutoTransform(true);
    const QImage read = reader.read();
    if (read.isNull()) {
        return 3;
    }
    const QImage image = read.convertToFormat(QImage::Format_RGB888);
    // One thread: tesseract's OpenMP team spins on busy cores.
    omp_set_num_threads(1);

    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    std::string languages;
    {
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
    }
    if (languages.empty()) {
        languages = "eng";
    }
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
        std::fputs("orbly-shelf-text-reader: no language model loaded\n", stderr);
        return 4;
    }
    api.SetImage(image.constBits(), image.width(), image.height(), 3, static_cast<int>(image.bytesPerLine()));
    QStringList lines;
    if (api.Recognize(nullptr) != 0) {
        return 4;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (line) {
                QString text = QString::fromUtf8(line.get());
                // tesseract ends each line with its own line feed.
                while (text.endsWith(QLatin1Char('\n'))) {
                    text.chop(1);
                }
                if (!text.isEmpty()) {
                    lines.append(text);
                }
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.End();
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    if (std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) !=
            static_cast<std::size_t>(text.size()) ||
        std::fflush(stdout) != 0) {
        return 1;
    }
    return 0;
}
