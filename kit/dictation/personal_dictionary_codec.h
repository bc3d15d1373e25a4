#pragma once

#include "kit/dictation/personal_dictionary.h"
#include "kit/foundation/json.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// The form of dictionary.json: {"entries":[{"added","enabled","id","spoken","written"}…],
// "version":1}, compact with sorted keys. The reader is lenient: it keeps what it can of
// a damaged or hand-edited file and rebuilds the dictionary's rules.
namespace orbly::PersonalDictionaryCodec {

inline constexpr std::int64_t currentVersion = 1;

struct DecodeError {
    enum class Kind {
        json,            // the bytes are not JSON (`json` says why)
        notADictionary,  // JSON without a list of entry objects
    };
    Kind kind = Kind::notADictionary;
    JsonError json;

    std::string description() const;
    bool operator==(const DecodeError&) const = default;
};

// The file object with version 1 and the entries.
nlohmann::json fileJson(const QList<DictionaryEntry>& entries);
std::expected<std::string, JsonError> encode(const QList<DictionaryEntry>& entries);

// Lenient reading: an element without a string "written" is skipped, other members
// fall back to defaults, an id already taken by an earlier element gets a new one, and
// the entries are merged as `PersonalDictionary`'s constructor does.
std::expected<PersonalDictionary, DecodeError> decode(std::string_view bytes);
std::expected<PersonalDictionary, DecodeError> decodeDocument(const nlohmann::json& document);

// Keyed coding of the same types under the same keys, strict where the file reader is
// lenient: an entry needs a string "written" (a missing "added" is 2001-01-01), a
// dictionary {"entries": […]} takes its entries as they come, and the file object needs
// an integer "version" and its entries.
nlohmann::json entryJson(const DictionaryEntry& entry);
std::expected<DictionaryEntry, std::string> keyedEntry(const nlohmann::json& object);
nlohmann::json dictionaryJson(const PersonalDictionary& dictionary);
std::expected<PersonalDictionary, std::string> keyedDictionary(const nlohmann::json& object);

struct File {
    std::int64_t version = currentVersion;
    QList<DictionaryEntry> entries;
    bool operator==(const File&) const = default;
};
std::expected<File, std::string> keyedFile(const nlohmann::json& object);

}  // namespace orbly::PersonalDictionaryCodec
