/*
 * Keeps the clipboard history in one JSON file, leaving the document's format to ClipboardCodec. A
 * load records its outcome in overwriteGuard and a save asks that guard first, so load has to run
 * before save for the guard to know of a file that must not be replaced. A save then readies the
 * folder, encodes, writes and sets the mode; a failure in one of these ends it with that step's
 * error.
 */
#include "kit/clipboard/clipboard_persistence.h"

#include "kit/clipboard/clipboard_codec.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/backup_exclusion.h"

#include <sys/stat.h>

#include <cerrno>

namespace orbly {
namespace fs = std::filesystem;

namespace {

std::expected<void, FileError> setMode(const fs::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) {
        // The braces evaluate left to right, so errno is read before path.string() can allocate
        // and change it.
        return std::unexpected(FileError{"chmod", errno, path.string()});
    }
    return {};
}

fs::path folderOf(const fs::path& file) {
    // A bare name such as "clipboard.json" has an empty parent path, which chmod would refuse; "."
    // names the same folder.
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

fs::path ClipboardPersistence::defaultFileURL(const fs::path& baseFolder) {
    return baseFolder / "Orbly" / "clipboard.json";
}

JsonFilePolicy ClipboardPersistence::filePolicy() {
    JsonFilePolicy policy;
    // The codec checks the version itself: a newer file is set aside like any other file
    // the app cannot decode, so that the history starts afresh.
    policy.versionKey.clear();
    policy.onCorrupt = JsonFilePolicy::OnCorrupt::moveAside;
    policy.mode = 0600;
    return policy;
}

QList<ClipboardItem> ClipboardPersistence::load(JsonFileLoad* outcome) const {
    auto decoded = loadJsonFileAs<QList<ClipboardItem>>(
        fileURL, filePolicy(),
        [](const nlohmann::json& document) -> std::expected<QList<ClipboardItem>, std::string> {
            auto items = ClipboardCodec::decodeDocument(document);
            if (!items) {
                return std::unexpected(items.error().description());
            }
            return std::move(*items);
        },
        fileOps);
    overwriteGuard.record(decoded.load);
    if (outcome) {
        *outcome = decoded.load;
    }
    // A failed load and an empty history look alike here; only `outcome` tells them apart.
    return decoded.value.value_or(QList<ClipboardItem>{});
}

std::expected<void, JsonFileSaveError> ClipboardPersistence::save(const QList<ClipboardItem>& items) const {
    if (auto allowed = overwriteGuard.check(fileURL); !allowed) {
        return std::unexpected(JsonFileSaveError{allowed.error()});
    }
    const fs::path folder = folderOf(fileURL);
    if (auto made = ensureDirectory(folder); !made) {
        return std::unexpected(JsonFileSaveError{made.error()});
    }
    if (auto moded = setMode(folder, 0700); !moded) {
        return std::unexpected(JsonFileSaveError{moded.error()});
    }
    // Encoding comes before the file is touched, so a failure here leaves the stored history as it
    // was.
    auto bytes = ClipboardCodec::encode(items, maxBytes, ClipboardCodec::kMaxEntryBytes);
    if (!bytes) {
        return std::unexpected(JsonFileSaveError{bytes.error()});
    }
    removeStaleTemporaries(fileURL, fileOps);
    if (auto written = writeFileAtomically(fileURL, *bytes, 0600, fileOps); !written) {
        return std::unexpected(JsonFileSaveError{written.error()});
    }
    // chmod ignores the umask, so the mode ends as exactly 0600. An error here is reported
    // although the new content is already in place.
    if (auto moded = setMode(fileURL, 0600); !moded) {
        return std::unexpected(JsonFileSaveError{moded.error()});
    }
    backup_exclusion::exclude(fileURL);
    return {};
}

void ClipboardPersistence::hardenExistingFile() const {
    std::error_code error;
    // With an error code passed, exists does not throw; a failed lookup counts as no file.
    if (!fs::exists(fileURL, error)) {
        return;
    }
    (void)setMode(folderOf(fileURL), 0700);
    (void)setMode(fileURL, 0600);
    backup_exclusion::exclude(fileURL);
}

void ClipboardPersistence::remove() const {
    (void)removeFile(fileURL);
}

std::optional<bool> ClipboardPersistence::isExcludedFromBackup() const {
    struct stat info {};
    if (::stat(fileURL.c_str(), &info) != 0) {
        return false;
    }
    return backup_exclusion::isExcluded(fileURL);
}

}  // namespace orbly
