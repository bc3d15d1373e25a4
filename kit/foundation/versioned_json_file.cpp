#include "kit/foundation/versioned_json_file.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"

#include <cerrno>

namespace orbly {

namespace fs = std::filesystem;

namespace {

std::string asideNameFor(const fs::path& path, const JsonFilePolicy& policy) {
    return policy.asideName.empty() ? path.filename().string() + ".corrupt" : policy.asideName;
}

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
        return movedTo.has_value();
    case JsonFileStatus::newerVersion:
    case JsonFileStatus::unreadable:
        return false;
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
    case JsonFileStatus::unreadable:
        return fileError ? fileError->description() : std::string("unreadable");
    }
    return problem;
}

std::string JsonFileSaveError::description() const {
    if (const auto* json = std::get_if<JsonError>(&cause)) {
        return json->description();
    }
    return std::get<FileError>(cause).description();
}

JsonFileLoad markCorrupt(const fs::path& path, const JsonFilePolicy& policy, std::string problem,
                         const FileOps& ops) {
    JsonFileLoad load;
    load.status = JsonFileStatus::corrupt;
    load.problem = std::move(problem);
    if (policy.onCorrupt == JsonFilePolicy::OnCorrupt::moveAside) {
        auto moved = moveAside(path, asideNameFor(path, policy), ops);
        if (moved) {
            load.movedTo = std::move(*moved);
        } else {
            load.fileError = std::move(moved.error());
        }
    }
    return load;
}

JsonFileLoad loadJsonFile(const fs::path& path, const JsonFilePolicy& policy, const FileOps& ops) {
    auto bytes = readFile(path, policy.maxBytes, ops);
    if (!bytes) {
        JsonFileLoad load;
        if (bytes.error().isMissing()) {
            load.status = JsonFileStatus::missing;
        } else if (bytes.error().errnum == EFBIG && bytes.error().call == "read") {
            return markCorrupt(path, policy, "file is larger than " + std::to_string(policy.maxBytes) + " bytes", ops);
        } else {
            load.status = JsonFileStatus::unreadable;
            load.fileError = std::move(bytes.error());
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
    if (policy.deleteWhenEmpty && isEmptyValue(value)) {
        if (auto removed = removeFile(path, ops); !removed) {
            return std::unexpected(JsonFileSaveError{removed.error()});
        }
        return {};
    }
    auto text = writeJson(value, policy.writeOptions);
    if (!text) {
        return std::unexpected(JsonFileSaveError{text.error()});
    }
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
