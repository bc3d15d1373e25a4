#pragma once

#include "kit/clipboard/clipboard_content.h"
#include "kit/clipboard/clipboard_detector.h"
#include "kit/clipboard/clipboard_secret.h"
#include "kit/clipboard/clipboard_smart.h"

#include <cstdint>
#include <optional>

namespace orbly {

class SettingsStore;

// What the intake found in a copy; never both.
struct ClipboardAnnotation {
    std::optional<ClipboardSmart> smart;
    std::optional<ClipboardSecret> secret;

    bool operator==(const ClipboardAnnotation&) const = default;
};

// Examines copied text once, as it enters the history: a secret wins over smart
// recognition, so no smart action is ever offered on a credential.
struct ClipboardIntake {
    static constexpr const char* detectSecretsKey = "clipboardDetectSecrets";

    bool detectSecrets = true;
    ClipboardDetector detector;

    // Links, images and files get an empty annotation; text is checked for a secret (when
    // the switch is on), else recognised.
    ClipboardAnnotation annotate(const ClipboardContent& content) const;

    // The info of captured image data. The fingerprint takes every byte: a sample of a
    // large image would let two screenshots a cursor apart count as one image, and the
    // newer copy would be lost into the older item.
    static ClipboardImageInfo imageInfo(QByteArrayView data, std::int64_t pixelWidth,
                                        std::int64_t pixelHeight);

    // The stored switch: a stored bool as it is, anything else (or nothing) on.
    static bool loadDetectSecrets(const SettingsStore& settings);
};

}  // namespace orbly
