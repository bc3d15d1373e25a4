#pragma once

#include "kit/clipboard/clipboard_item.h"
#include "kit/foundation/versioned_json_file.h"

#include <QList>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

namespace orbly {

// The history file "clipboard.json": loaded once at start, replaced whole by each save,
// moved aside as "clipboard.json.corrupt" when it cannot be decoded.
struct ClipboardPersistence {
    std::filesystem::path fileURL;
    // Byte budget of the whole file.
    std::int64_t maxBytes = 524288;
    // The file calls, replaceable so tests can make one fail.
    FileOps fileOps = FileOps::system();
    // Shared by copies: what the last load found about replacing the file.
    OverwriteGuard overwriteGuard{};

    // <base>/Orbly/clipboard.json; the base is the user's data folder ($XDG_DATA_HOME).
    static std::filesystem::path defaultFileURL(const std::filesystem::path& baseFolder);

    // The stored items in file order; none when the file is missing, undecodable or
    // unreadable (both moved aside as "clipboard.json.corrupt", so no save replaces them).
    // `outcome`, when given, receives what happened for the log.
    QList<ClipboardItem> load(JsonFileLoad* outcome = nullptr) const;
    // Writes the persistable items atomically: folder 0700, file 0600, excluded from backups.
    // Refused while the last load left a file it could not use in place.
    std::expected<void, JsonFileSaveError> save(const QList<ClipboardItem>& items) const;
    // Re-applies the folder and file modes and the backup mark to an existing file.
    void hardenExistingFile() const;
    // Deletes the file; the folder stays.
    void remove() const;
    // The file's backup mark: nothing when it has none, false when it cannot be read.
    std::optional<bool> isExcludedFromBackup() const;

    // The policy the file is read under.
    static JsonFilePolicy filePolicy();
};

}  // namespace orbly
