#pragma once

#include "kit/dictation/dictation_history.h"
#include "kit/dictation/personal_dictionary.h"
#include "kit/foundation/versioned_json_file.h"

#include <expected>
#include <filesystem>

namespace orbly {

// The Dictation folder and its two documents, history.json and dictionary.json. Loading
// never fails: a missing document is an empty value, an unreadable one is set aside as
// "<name>.corrupt" (replacing an older copy) and an empty value takes its place. Saving
// makes the folder private (0700), writes atomically with mode 0600 and marks file and
// folder as excluded from backups; an empty value removes its document. Synchronous:
// the owner runs all saves of one folder on one serial queue.
struct DictationLibraryFiles {
    std::filesystem::path directory;

    explicit DictationLibraryFiles(std::filesystem::path directory) : directory(std::move(directory)) {}
    // "<applicationSupport>/Orbly/Dictation"; the app passes the folder above appFolder().
    static DictationLibraryFiles standard(const std::filesystem::path& applicationSupport);

    // One policy for both documents: "version" written 1 and never compared.
    static const JsonFilePolicy& policy();

    std::filesystem::path historyURL() const { return directory / "history.json"; }
    std::filesystem::path dictionaryURL() const { return directory / "dictionary.json"; }

    DictationHistory loadHistory() const;
    PersonalDictionary loadDictionary() const;
    std::expected<void, JsonFileSaveError> saveHistory(const DictationHistory& history) const;
    std::expected<void, JsonFileSaveError> saveDictionary(const PersonalDictionary& dictionary) const;
    // Removes history.json; a failure is ignored.
    void deleteHistory() const;

private:
    std::expected<void, JsonFileSaveError> save(const std::filesystem::path& file, const nlohmann::json& document,
                                                bool empty) const;
};

}  // namespace orbly
