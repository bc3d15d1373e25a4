#pragma once

#include "kit/clipboard/clipboard_content.h"
#include "kit/clipboard/clipboard_secret.h"
#include "kit/clipboard/clipboard_smart.h"
#include "kit/foundation/uuid.h"

#include <QString>

#include <optional>

namespace orbly {

// One entry of the clipboard history. Times are wall-clock seconds since 1970.
struct ClipboardItem {
    Uuid id;
    ClipboardContent content;
    // The last time this content was copied (renewed by copying it again or back).
    double copiedAt = 0;
    bool isPinned = false;
    // The app in front when the copy was captured.
    std::optional<QString> sourceBundleID;
    std::optional<ClipboardSmart> smart;
    std::optional<ClipboardSecret> secret;
    // When the item leaves the history; set for items that hold a secret.
    std::optional<double> expiresAt;
    // Text recognised in an image, trimmed and never empty.
    std::optional<QString> recognizedText;

    ClipboardContent::Kind kind() const { return content.kind(); }

    // Only text and links without a secret are written to the history file.
    bool isPersistable() const;

    // What the search matches: the masked preview of a secret (never the secret itself),
    // else the plain text with any recognised text on the next line.
    QString searchText() const;

    bool operator==(const ClipboardItem&) const = default;
};

}  // namespace orbly
