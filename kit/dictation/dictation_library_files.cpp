/*
 * Loads and saves the history and the personal dictionary as JSON files under one shared policy. A
 * load gives the JSON loader a decoder and turns a result without a value into an empty object, so
 * callers see no error. Both saves share one routine: an empty value leads to removal, while other
 * values have the folder prepared, the file written and the backup marks set, in that order.
 */
#include "kit/dictation/dictation_library_files.h"

#include "kit/dictation/dictation_history_codec.h"
#include "kit/dictation/personal_dictionary_codec.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/backup_exclusion.h"

namespace orbly {

namespace fs = std::filesystem;

DictationLibraryFiles DictationLibraryFiles::standard(const fs::path& applicationSupport) {
    return DictationLibraryFiles(applicationSupport / "Orbly" / "Dictation");
}

// The lambda runs once, on the first call, and its result is const, so loads and saves of both
// documents work from the same settings.
const JsonFilePolicy& DictationLibraryFiles::policy() {
    static const JsonFilePolicy shared = [] {
        JsonFilePolicy policy;
        policy.versionKey.clear();  // the decoders read what they need of it
        policy.onCorrupt = JsonFilePolicy::OnCorrupt::moveAside;
        policy.mode = 0600;
        policy.deleteWhenEmpty = true;
        // A full history (500 entries, each with two texts of 20000 characters) passes the
        // default 64 MiB in scripts of three or four bytes a character; it must still read.
        policy.maxBytes = 512u * 1024 * 1024;
        return policy;
    }();
    return shared;
}

// The codec's error is turned into its description because the lambda has to return an
// std::expected whose error is a std::string.
DictationHistory DictationLibraryFiles::loadHistory() const {
    auto loaded = loadJsonFileAs<DictationHistory>(historyURL(), policy(), [](const nlohmann::json& document) {
        auto history = DictationHistoryCodec::decodeDocument(document);
        return history ? std::expected<DictationHistory, std::string>(std::move(*history))
                       : std::unexpected(history.error().description());
    });
    return loaded.value.value_or(DictationHistory{});
}

PersonalDictionary DictationLibraryFiles::loadDictionary() const {
    auto loaded = loadJsonFileAs<PersonalDictionary>(dictionaryURL(), policy(), [](const nlohmann::json& document) {
        auto dictionary = PersonalDictionaryCodec::decodeDocument(document);
        return dictionary ? std::expected<PersonalDictionary, std::string>(std::move(*dictionary))
                          : std::unexpected(dictionary.error().description());
    });
    return loaded.value.value_or(PersonalDictionary{});
}

std::expected<void, JsonFileSaveError> DictationLibraryFiles::save(const fs::path& file,
                                                                   const nlohmann::json& document,
                                                                   bool empty) const {
    // This branch returns before the folder is prepared. The null document works together with
    // deleteWhenEmpty in the policy.
    if (empty) {
        // An empty document is never written; a file that is not there is fine.
        (void)saveJsonFile(file, policy(), nlohmann::json());
        return {};
    }
    if (auto ready = ensurePrivateDirectory(directory); !ready) {
        return std::unexpected(JsonFileSaveError{ready.error().error});
    }
    // A failed write returns here, before the backup marks, which need a file to be set on. They
    // are set again on each successful save.
    if (auto saved = saveJsonFile(file, policy(), document); !saved) {
        return saved;
    }
    // A file system without user attributes keeps no mark; that is no failure.
    backup_exclusion::exclude(file);
    backup_exclusion::exclude(directory);
    return {};
}

// The document and the flag come from the same test, so a null document is passed exactly when
// `empty` is true.
std::expected<void, JsonFileSaveError> DictationLibraryFiles::saveHistory(const DictationHistory& history) const {
    return save(historyURL(), history.entries.isEmpty() ? nlohmann::json() : DictationHistoryCodec::fileJson(history),
                history.entries.isEmpty());
}

std::expected<void, JsonFileSaveError> DictationLibraryFiles::saveDictionary(
    const PersonalDictionary& dictionary) const {
    return save(dictionaryURL(),
                dictionary.entries.isEmpty() ? nlohmann::json() : PersonalDictionaryCodec::fileJson(dictionary.entries),
                dictionary.entries.isEmpty());
}

void DictationLibraryFiles::deleteHistory() const {
    (void)removeFile(historyURL());
}

}  // namespace orbly
