// Text recognition of copied images through the platform's recognition helper; declared in
// clipboard_images.h.
#include "app/clipboard/clipboard_images.h"

#include "platform/text_recognition/text_recognition.h"

namespace orbly {

std::optional<QString> runTextRecognizer(const QString& helper, const QByteArray& bytes) {
    std::optional<QString> text = platform::recognizeImageBytes(bytes, {}, helper);
    // A card shows recognised text only when there is some.
    if (text && text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> recognizeImageText(const QByteArray& bytes) {
    return runTextRecognizer(platform::installedTextRecognizerPath(), bytes);
}

}  // namespace orbly
