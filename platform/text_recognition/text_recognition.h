#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Text in pictures, read by the helper program orbly-text-recognizer (libtesseract and what
// it links are never mapped into the app). Both calls block until the helper ends; run them
// off the main thread.
namespace orbly::platform {

struct TextRecognitionOptions {
    enum class Level {
        // English, dictionaries off, the picture scaled to at most 3072 px; each line and
        // the whole text trimmed.
        fast,
        // The LSTM engine with its dictionaries, every installed language but "osd", the
        // picture at its own size; lines in reading order joined by one line feed, untrimmed.
        accurate,
    };
    Level level = Level::fast;
};

// The helper installed beside the app: libexec/orbly/ next to the executable's bin/.
QString installedTextRecognizerPath();

// The text in the picture's bytes (handed to the helper on its standard input), or in the
// picture file at `path`. Empty when the picture holds none; nothing when the input is no
// picture, the helper is missing or fails.
std::optional<QString> recognizeImageBytes(const QByteArray& bytes, const TextRecognitionOptions& options,
                                           const QString& helper = installedTextRecognizerPath());
std::optional<QString> recognizeImageFile(const QString& path, const TextRecognitionOptions& options,
                                          const QString& helper = installedTextRecognizerPath());

}  // namespace orbly::platform
