/*
 * Loads and saves JSON files so that a file which could not be used isn't lost to the next save. A
 * load ends in one status, and corrupt files are moved aside or left in place as the policy says.
 * The load is then recorded in an OverwriteGuard, whose check has to come before a save, because
 * saveJsonFile does not consult the guard itself. Failures come back as values: the status and
 * texts of a load, or the error of a save.
 */
#include "kit/foundation/versioned_json_file.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace orbly {

namespace fs = std::filesystem;

namespace {

std::string asideNameFor(const fs::path& path, const JsonFilePolicy& policy) {
    return policy.asideName.empty() ? path.filename().string() + ".corrupt" : policy.asideName;
}

// Scalars such as 0, false or "" are not empty here, so deleteWhenEmpty still writes them.
bool isEmptyValue(const nlohmann::json& value) {
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

}  // namespace

bool JsonFileLoad::mayOverwrite() const {
    switch (status) {
    case JsonFileStatus::loaded:
    case JsonFileStatus::missing:
        return true;
    case JsonFileStatus::corrupt:
        // Without a new place the file is still at the path, either because the policy leaves it
        // there or because the move failed, so a save would destroy it.
        return movedTo.has_value();
    case JsonFileStatus::newerVersion:
        return false;
    case JsonFileStatus::unreadable:
        return movedTo.has_value();
    }
    return false;
}

std::string JsonFileLoad::description() const {
    switch (status) {
    case JsonFileStatus::loaded:
        return "loaded";
    case JsonFileStatus::missing:
        return "no file";
    case JsonFileStatus::corrupt:
        if (movedTo) {
            return problem + "; moved aside as " + movedTo->filename().string();
        }
        if (fileError) {
            return problem + "; could not move it aside: " + fileError->description();
        }
        return problem + "; left in place";
    case JsonFileStatus::newerVersion:
        return problem + "; left in place";
    case JsonFileStatus::unreadable: {
        std::string text = fileError ? fileError->description() : std::string("unreadable");
        if (movedTo) {
            text += "; moved aside as " + movedTo->filename().string();
        }
        return text;
    }
    }
    return problem;
}

std::string JsonFileSaveError::description() const {
    // The variant has just two alternatives, so when it holds no JsonError the std::get below
    // cannot throw for a cause that was set normally.
    if (const auto* json = std::get_if<JsonError>(&cause)) {
        return json->description();
    }
    return std::get<FileError>(cause).description();
}

std::expected<fs::path, FileError> setAside(const fs::path& path, const JsonFilePolicy& policy, const FileOps& ops) {
    // A stamped count above 0 takes precedence over asideName. The clock is replaceable, and a
    // null one falls back to the system clock.
    if (policy.stampedAsideCopies > 0) {
        const double now = policy.clock ? policy.clock->now() : SystemClock::shared()->now();
        return moveAsideStamped(path, now, policy.stampedAsideCopies, ops);
    }
    return moveAside(path, asideNameFor(path, policy), ops);
}

std::expected<void, FileError> OverwriteGuard::check(const fs::path& path) const {
    // The flag is shared by all copies of the guard, so what one copy records or clears holds for
    // the others too.
    if (!blocked_->load()) {
        return {};
    }
    // lstat looks at the path itself, so a dangling symlink still counts as present. Only ENOENT
    // lifts the block; any other failure, such as a folder that may not be searched, leaves open
    // whether the file is there and keeps it.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        blocked_->store(false);
        return {};
    }
    return std::unexpected(
        FileError{"save", 0, path.string(), "the file there could not be loaded and is kept; move it away to save again"});
}

JsonFileLoad markCorrupt(const fs::path& path, const JsonFilePolicy& policy, std::string problem,
                         const FileOps& ops) {
    // Starts from a fresh load, so value stays null and version unset even when the caller had
    // already read them.
    JsonFileLoad load;
    load.status = JsonFileStatus::corrupt;
    load.problem = std::move(problem);
    if (policy.onCorrupt == JsonFilePolicy::OnCorrupt::moveAside) {
        auto moved = setAside(path, policy, ops);
        if (moved) {
            load.movedTo = std::move(*moved);
        } else {
            // With movedTo unset, mayOverwrite() answers false, and description() adds this error
            // to the problem.
            load.fileError = std::move(moved.error());
        }
    }
    return load;
}

JsonFileLoad loadJsonFile(const fs::path& path, const JsonFilePolicy& policy, const FileOps& ops) {
    removeStaleTemporaries(path, ops);
    auto bytes = readFile(path, policy.maxBytes, ops);
    if (!bytes) {
        JsonFileLoad load;
        if (bytes.error().isMissing()) {
            load.status = JsonFileStatus::missing;
        } else if (bytes.error().errnum == EFBIG && bytes.error().call == "read") {
            // A file over the limit takes the same path as undecodable content. With the default
            // limit the text names 64 * 1024 * 1024 = 67108864 bytes.
            return markCorrupt(path, policy, "file is larger than " + std::to_string(policy.maxBytes) + " bytes", ops);
        } else {
            load.status = JsonFileStatus::unreadable;
            load.fileError = std::move(bytes.error());
            // A file the app cannot read (root's, after a run under sudo) would be replaced
            // by the next save of the empty feature: set it aside like an undecodable one.
            struct stat info {};
            // Only a regular file is moved; a directory or a symlink at the path stays where it
            // is, and saving remains blocked.
            if (policy.onCorrupt == JsonFilePolicy::OnCorrupt::moveAside && ::lstat(path.c_str(), &info) == 0 &&
                S_ISREG(info.st_mode)) {
                // If the move fails, fileError keeps the read failure, which is the cause worth
                // reporting, and the unset movedTo blocks saving.
                if (auto moved = setAside(path, policy, ops)) {
                    load.movedTo = std::move(*moved);
                }
            }
        }
        return load;
    }

    auto parsed = parseJson(*bytes);
    if (!parsed) {
        return markCorrupt(path, policy, parsed.error().description(), ops);
    }
    nlohmann::json value = std::move(*parsed);

    std::optional<std::int64_t> version;
    if (!policy.versionKey.empty()) {
        if (!value.is_object()) {
            return markCorrupt(path, policy, "not a JSON object", ops);
        }
        version = jsonInt64(value, policy.versionKey);
        if (!version) {
            return markCorrupt(path, policy, "no integer \"" + policy.versionKey + "\"", ops);
        }
        // This holds whatever onCorrupt says. With currentVersion 1, a file of version 2 stops
        // here and stays in place, while version 0 goes on to the next test and loads unless older
        // versions are refused.
        if (*version > policy.currentVersion) {
            JsonFileLoad load;
            load.status = JsonFileStatus::newerVersion;
            load.version = version;
            load.problem = "version " + std::to_string(*version) + " is newer than " +
                           std::to_string(policy.currentVersion);
            return load;
        }
        if (*version < policy.currentVersion && !policy.acceptsOlderVersions) {
            auto load = markCorrupt(path, policy, "unsupported version " + std::to_string(*version), ops);
            // markCorrupt does not know the version, so it is added afterwards.
            load.version = version;
            return load;
        }
    }

    JsonFileLoad load;
    load.status = JsonFileStatus::loaded;
    load.value = std::move(value);
    load.version = version;
    return load;
}

std::expected<void, JsonFileSaveError> saveJsonFile(const fs::path& path, const JsonFilePolicy& policy,
                                                    const nlohmann::json& value, const FileOps& ops) {
    // Comes before any writing, so an empty value creates neither a folder nor a file.
    if (policy.deleteWhenEmpty && isEmptyValue(value)) {
        if (auto removed = removeFile(path, ops); !removed) {
            return std::unexpected(JsonFileSaveError{removed.error()});
        }
        return {};
    }
    removeStaleTemporaries(path, ops);
    // The text is complete before the folder or the file is touched, so a value that cannot be
    // written as JSON leaves the existing file as it was.
    auto text = writeJson(value, policy.writeOptions);
    if (!text) {
        return std::unexpected(JsonFileSaveError{text.error()});
    }
    // A bare file name such as "shelf.json" has an empty parent path, and then there is no folder
    // to create.
    if (const fs::path folder = path.parent_path(); !folder.empty()) {
        if (auto made = ensureDirectory(folder); !made) {
            return std::unexpected(JsonFileSaveError{made.error()});
        }
    }
    if (auto written = writeFileAtomically(path, *text, policy.mode, ops); !written) {
        return std::unexpected(JsonFileSaveError{written.error()});
    }
    return {};
}

}  // namespace orbly
