#pragma once

#include "kit/foundation/app_paths.h"
#include "kit/foundation/versioned_json_file.h"
#include "kit/shelf/shelf.h"

#include <QList>

#include <expected>
#include <filesystem>
#include <optional>

namespace orbly {

// "shelf.json" in the app's folder: loaded once at start, replaced whole by each save.
// A file that cannot be decoded, a newer one included, or that cannot be read is moved
// aside as "shelf.json.corrupt" (replacing an older aside copy) and the shelf starts empty.
struct ShelfPersistence {
    std::filesystem::path fileURL;
    // The file calls, replaceable so tests can make one fail.
    FileOps fileOps = FileOps::system();
    // Shared by copies: what the last load found about replacing the file.
    OverwriteGuard overwriteGuard{};

    // <app folder>/shelf.json ($XDG_DATA_HOME/Orbly); nothing when no home is known.
    static std::optional<std::filesystem::path> defaultFileURL(const PathEnvironment& env = PathEnvironment::system());

    // The stored items in file order; none when the file is missing, undecodable or
    // unreadable (both moved aside). `outcome`, when given, receives what happened, for
    // the log.
    QList<ShelfItem> load(JsonFileLoad* outcome = nullptr) const;
    // Writes the items atomically (folder 0700, file 0600); an empty shelf is written too.
    // Refused while the last load left a file it could not use in place.
    std::expected<void, JsonFileSaveError> save(const QList<ShelfItem>& items) const;

    // The policy the file is read and written under.
    static JsonFilePolicy filePolicy();
};

}  // namespace orbly
