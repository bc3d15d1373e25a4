/*
 * Loads and saves the shelf through the JSON file helpers, with ShelfCodec supplying the form of
 * the data. Each load records its result in overwriteGuard and save asks that guard first, so load
 * has to run before save for the guard to know the state of the file.
 */
#include "kit/shelf/shelf_persistence.h"

#include "kit/shelf/shelf_codec.h"

namespace orbly {

std::optional<std::filesystem::path> ShelfPersistence::defaultFileURL(const PathEnvironment& env) {
    const auto folder = appFolder(env);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / "shelf.json";
}

JsonFilePolicy ShelfPersistence::filePolicy() {
    JsonFilePolicy policy;
    // The codec checks the version itself (a bare array has none): a newer file is set
    // aside like any other the app cannot decode, so the shelf starts afresh.
    policy.versionKey.clear();
    policy.onCorrupt = JsonFilePolicy::OnCorrupt::moveAside;
    policy.mode = 0600;
    // The same options as ShelfCodec::encode uses, so both ask for the same layout.
    policy.writeOptions = ShelfCodec::writeOptions();
    return policy;
}

QList<ShelfItem> ShelfPersistence::load(JsonFileLoad* outcome) const {
    auto decoded = loadJsonFileAs<QList<ShelfItem>>(
        fileURL, filePolicy(), [](const nlohmann::json& document) -> std::expected<QList<ShelfItem>, std::string> {
            // The helper hands over parsed JSON, so decoding starts at decodeDocument; its error
            // is reduced to text because the callback's error type is a string.
            auto items = ShelfCodec::decodeDocument(document);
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
    return decoded.value.value_or(QList<ShelfItem>{});
}

std::expected<void, JsonFileSaveError> ShelfPersistence::save(const QList<ShelfItem>& items) const {
    if (auto allowed = overwriteGuard.check(fileURL); !allowed) {
        return std::unexpected(JsonFileSaveError{allowed.error()});
    }
    // The document is built in full before the file helper is called, so a date that cannot be
    // written leaves the stored file as it was.
    auto value = ShelfCodec::document(items);
    if (!value) {
        return std::unexpected(JsonFileSaveError{value.error()});
    }
    return saveJsonFile(fileURL, filePolicy(), *value, fileOps);
}

}  // namespace orbly
