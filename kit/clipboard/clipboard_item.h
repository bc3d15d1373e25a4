#pragma once

#include "kit/clipboard/clipboard_content.h"
#include "kit/clipboard/clipboard_secret.h"
#include "kit/clipboard/clipboard_smart.h"
#include "kit/foundation/uuid.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orbly {

// An item's search text in the form the filter searches, kept with the item so that typing
// in the search field does not fold every item again. It remembers the text it was made
// from (sharing its buffer), so a kept form whose item changed since is never used. Shared
// between copies of the item; derived from the item's other fields, so it takes no part in
// the item's equality.
class ClipboardPreparedSearch {
public:
    bool operator==(const ClipboardPreparedSearch&) const { return true; }

private:
    friend struct ClipboardItem;
    struct Folded {
        QString source;
        std::string folded;
    };
    std::shared_ptr<const Folded> folded_;
};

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

    // The search text folded for search (clipboard_text::foldedForSearch, UTF-8): the kept
    // form while it is still this item's, otherwise folded now into `scratch`.
    std::string_view foldedSearchText(std::string& scratch) const;
    // Keeps the folded search text with the item, unless the kept one is still current.
    // The history does this for every item it takes in or changes.
    void prepareSearchText();

    ClipboardPreparedSearch preparedSearch;

    bool operator==(const ClipboardItem&) const = default;
};

}  // namespace orbly
