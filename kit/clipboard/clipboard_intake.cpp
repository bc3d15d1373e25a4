/*
 * Turns a fresh copy into what the history stores beside it: for text a secret or else a smart
 * match, for images their size and fingerprint.
 */
#include "kit/clipboard/clipboard_intake.h"

#include "kit/clipboard/secret_detector.h"
#include "kit/foundation/settings_store.h"

namespace orbly {

ClipboardAnnotation ClipboardIntake::annotate(const ClipboardContent& content) const {
    if (content.kind() != ClipboardContent::Kind::text) {
        return {};
    }
    if (detectSecrets) {
        if (std::optional<ClipboardSecret> secret = SecretDetector::detect(content.string())) {
            return {std::nullopt, std::move(secret)};
        }
    }
    return {detector.detect(content.string()), std::nullopt};
}

ClipboardImageInfo ClipboardIntake::imageInfo(QByteArrayView data, std::int64_t pixelWidth,
                                              std::int64_t pixelHeight) {
    const std::int64_t byteCount = data.size();
    return {pixelWidth, pixelHeight, byteCount, ClipboardFingerprint::hash(data, byteCount)};
}

bool ClipboardIntake::loadDetectSecrets(const SettingsStore& settings) {
    const QVariant value = settings.value(QString::fromLatin1(detectSecretsKey));
    // The type is checked first because QVariant would convert other types too: a stored integer 0
    // would become false, whereas here it leaves detection on.
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    return true;
}

}  // namespace orbly
