#pragma once

#include "kit/foundation/clock.h"
#include "kit/foundation/file_ops.h"
#include "kit/foundation/json.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

// Loading and saving the app's own JSON files, each under its file's policy. The
// default policy is the house rule: a top-level "version" of 1, newer files refused and
// left alone, undecodable files moved aside as "<name>.corrupt" so the feature starts
// empty without losing the user's data.
namespace orbly {

struct JsonFilePolicy {
    enum class OnCorrupt { moveAside, leaveInPlace };

    // The version written today; a file with a higher one is refused and left in place.
    std::int64_t currentVersion = 1;
    // Whether files with a lower version are read; when not, they count as corrupt.
    bool acceptsOlderVersions = true;
    // The top-level key holding the version; empty for files without a version, which
    // are then not checked (the caller's decoder may still refuse them).
    std::string versionKey = "version";
    // moveAside also applies to a file that is there but cannot be read: the feature
    // starts empty either way, and the file is then safe from the next save.
    OnCorrupt onCorrupt = OnCorrupt::moveAside;
    // The aside copy's name in the same folder; empty means "<file name>.corrupt".
    std::string asideName;
    // Above 0: each aside copy gets a name of its own with the time in it (see
    // moveAsideStamped) instead of `asideName`, and this many of the newest are kept.
    std::size_t stampedAsideCopies = 0;
    // The wall clock of those names.
    std::shared_ptr<const Clock> clock = SystemClock::shared();
    mode_t mode = 0600;
    // Saving an empty value (null, {} or []) removes the file instead.
    bool deleteWhenEmpty = false;
    JsonWriteOptions writeOptions;
    // Larger files are not read into memory; they are handled as corrupt.
    std::size_t maxBytes = 64 * 1024 * 1024;
};

enum class JsonFileStatus {
    loaded,        // `value` holds the document
    missing,       // no file: the feature starts empty; not a failure
    corrupt,       // not UTF-8 JSON, wrong version or refused by the decoder
    newerVersion,  // written by a newer version of the app; left in place
    unreadable,    // the file could not be read (permissions, I/O); left in place
};

struct JsonFileLoad {
    JsonFileStatus status = JsonFileStatus::missing;
    nlohmann::json value;
    // The version read, when the policy has a version key and the file had one.
    std::optional<std::int64_t> version;
    // What was wrong with the file (corrupt, newerVersion).
    std::string problem;
    // corrupt: where the file was moved.
    std::optional<std::filesystem::path> movedTo;
    // unreadable: the read failure; corrupt: a failed move aside.
    std::optional<FileError> fileError;

    // Whether a save may replace what is at the path: false while a file the app could
    // not use is still there, so that saving never destroys it.
    bool mayOverwrite() const;
    // Text for the log line "Orbly: failed to load <what>: <description>", e.g.
    // "invalid JSON at byte 3: …; moved aside as shelf.json.corrupt".
    std::string description() const;
};

struct JsonFileSaveError {
    std::variant<JsonError, FileError> cause;
    std::string description() const;
    static JsonFileSaveError fromException(const std::string& what) { return {FileError::fromException(what)}; }
};

// Reads and checks the file at `path`; a corrupt one is handled per the policy.
JsonFileLoad loadJsonFile(const std::filesystem::path& path, const JsonFilePolicy& policy,
                          const FileOps& ops = FileOps::system());

// For a document that loaded but that the caller's decoder refused: handles the file as
// corrupt per the policy and returns the outcome to report.
JsonFileLoad markCorrupt(const std::filesystem::path& path, const JsonFilePolicy& policy,
                         std::string problem, const FileOps& ops = FileOps::system());

// Moves the file at `path` aside under the policy's aside name (or a stamped one).
std::expected<std::filesystem::path, FileError> setAside(const std::filesystem::path& path,
                                                         const JsonFilePolicy& policy,
                                                         const FileOps& ops = FileOps::system());

// Whether saves may replace a file, as the last load of it found: shared by the copies
// of the owner that holds it (a writer's copy included), so that no save destroys a file
// that a load could not use and left in place.
class OverwriteGuard {
public:
    void record(const JsonFileLoad& load) const { blocked_->store(!load.mayOverwrite()); }
    // Nothing when a save may replace `path`; else the error to report. Once that file
    // has gone from the path, saves go ahead again.
    std::expected<void, FileError> check(const std::filesystem::path& path) const;

private:
    std::shared_ptr<std::atomic<bool>> blocked_ = std::make_shared<std::atomic<bool>>(false);
};

// Writes `value` atomically with the policy's writer options and mode, creating
// missing folders (0700); with deleteWhenEmpty an empty value removes the file.
std::expected<void, JsonFileSaveError> saveJsonFile(const std::filesystem::path& path,
                                                    const JsonFilePolicy& policy,
                                                    const nlohmann::json& value,
                                                    const FileOps& ops = FileOps::system());

template <class T>
struct DecodedJsonFile {
    JsonFileLoad load;
    std::optional<T> value;  // set when the file loaded and decoded
};

// loadJsonFile followed by the caller's decoder, a callable taking the document and
// returning std::expected<T, std::string>; a refusal goes through markCorrupt.
template <class T, class Decode>
DecodedJsonFile<T> loadJsonFileAs(const std::filesystem::path& path, const JsonFilePolicy& policy,
                                  Decode&& decode, const FileOps& ops = FileOps::system()) {
    DecodedJsonFile<T> result{loadJsonFile(path, policy, ops), std::nullopt};
    if (result.load.status == JsonFileStatus::loaded) {
        std::expected<T, std::string> decoded = std::forward<Decode>(decode)(std::as_const(result.load.value));
        if (decoded) {
            result.value = std::move(*decoded);
        } else {
            result.load = markCorrupt(path, policy, std::move(decoded.error()), ops);
        }
    }
    return result;
}

}  // namespace orbly
