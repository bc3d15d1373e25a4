/*
 * Turns dictionary entries into JSON and back, with two readers of different strictness. The
 * writers build each entry through entryJson, so all forms share one entry layout. Bytes from a
 * file go through decode to decodeDocument, which has lenientEntry repair what it can and then
 * builds a PersonalDictionary from the list. The keyed readers instead stop at the first fault and
 * return a text naming it. Nothing is kept between calls; the set of taken ids lives for one
 * decodeDocument call.
 */
#include "kit/dictation/personal_dictionary_codec.h"

#include "kit/foundation/clock.h"

#include <cmath>
#include <set>
#include <utility>

namespace orbly::PersonalDictionaryCodec {

namespace {

QString qtext(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// An array whose elements are all strings.
std::optional<QStringList> stringArray(const nlohmann::json& object, std::string_view key) {
    const std::optional<nlohmann::json> array = jsonArray(object, key);
    if (!array) {
        return std::nullopt;
    }
    QStringList list;
    for (const nlohmann::json& element : *array) {
        if (!element.is_string()) {
            // One element of another type rejects the whole array, so ["a", 1] yields nothing and
            // not ["a"]. lenientEntry then falls back to an empty list, while keyedEntry reports
            // an error.
            return std::nullopt;
        }
        // get_ref reads the string in place and throws on any other type, so the is_string test
        // has to come first.
        list.append(qtext(element.get_ref<const std::string&>()));
    }
    return list;
}

// A number as seconds since 1970; one that is not finite counts as no number.
std::optional<double> finiteNumber(const nlohmann::json& object, std::string_view key) {
    const std::optional<double> value = jsonDouble(object, key);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The caller has already made sure of the written form; each other member has a fallback: a random
// id, no spoken forms, enabled, and time 0. That last one differs from keyedEntry, where a missing
// "added" becomes kReferenceDateOffset.
DictionaryEntry lenientEntry(const nlohmann::json& element, const QString& written, std::set<Uuid>& takenIds) {
    std::optional<Uuid> id;
    if (const std::optional<std::string> text = jsonString(element, "id")) {
        id = Uuid::parse(*text);
    }
    // Ids must stay unique: removing or editing one entry must never hit another.
    if (!id || takenIds.contains(*id)) {
        id = Uuid::random();
    }
    // Recorded after the choice, so random ids are reserved too. When two elements carry the same
    // id, the first keeps it and the second gets a new one.
    takenIds.insert(*id);
    bool enabled = true;
    if (const std::optional<bool> flag = jsonBool(element, "enabled")) {
        // A boolean is taken as it is and a number counts as off just when it is 0, so 1 means on.
        // A value that reads as neither leaves the entry enabled.
        enabled = *flag;
    } else if (const std::optional<double> number = jsonDouble(element, "enabled")) {
        enabled = *number != 0;
    }
    return DictionaryEntry(*id, written, stringArray(element, "spoken").value_or(QStringList{}), enabled,
                           finiteNumber(element, "added").value_or(0));
}

}  // namespace

// The json member carries a reason just for Kind::json; the other kind has a fixed text.
std::string DecodeError::description() const {
    if (kind == Kind::json) {
        return json.description();
    }
    return "not a dictionary";
}

nlohmann::json entryJson(const DictionaryEntry& entry) {
    // Starts as an explicit array because a default json value is null: an entry without spoken
    // forms must write [] for stringArray to accept it again.
    nlohmann::json spoken = nlohmann::json::array();
    for (const QString& form : entry.spokenForms) {
        spoken.push_back(form.toStdString());
    }
    return nlohmann::json{{"added", entry.addedAt},
                          {"enabled", entry.isEnabled},
                          {"id", entry.id.toString()},
                          {"spoken", std::move(spoken)},
                          {"written", entry.written.toStdString()}};
}

// Adds the version that keyedFile requires; decodeDocument does not look at it.
nlohmann::json fileJson(const QList<DictionaryEntry>& entries) {
    nlohmann::json list = nlohmann::json::array();
    for (const DictionaryEntry& entry : entries) {
        list.push_back(entryJson(entry));
    }
    return nlohmann::json{{"entries", std::move(list)}, {"version", currentVersion}};
}

std::expected<std::string, JsonError> encode(const QList<DictionaryEntry>& entries) {
    return writeJson(fileJson(entries));
}

std::expected<PersonalDictionary, DecodeError> decode(std::string_view bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed) {
        return std::unexpected(DecodeError{DecodeError::Kind::json, parsed.error()});
    }
    // A bare value such as 42 parses well but is reported as a syntax error, not as
    // notADictionary. An array passes this test and is left to decodeDocument to judge.
    if (!parsed->is_object() && !parsed->is_array()) {
        // Only an object or an array is a JSON document here.
        return std::unexpected(DecodeError{DecodeError::Kind::json,
                                           JsonError{JsonError::Kind::syntax, false, 1, {}, "not an object or array"}});
    }
    return decodeDocument(*parsed);
}

std::expected<PersonalDictionary, DecodeError> decodeDocument(const nlohmann::json& document) {
    const std::optional<nlohmann::json> elements = jsonArray(document, "entries");
    if (!elements) {
        // A default DecodeError already has the kind notADictionary.
        return std::unexpected(DecodeError{});
    }
    // Checked in a pass of its own before anything is built: {"entries":[{"written":"a"},3]} fails
    // as a whole, whereas an object without a string "written" merely gets skipped in the second
    // pass.
    for (const nlohmann::json& element : *elements) {
        if (!element.is_object()) {
            return std::unexpected(DecodeError{});
        }
    }
    QList<DictionaryEntry> entries;
    entries.reserve(static_cast<qsizetype>(elements->size()));
    std::set<Uuid> takenIds;
    for (const nlohmann::json& element : *elements) {
        // A skipped element does not reach lenientEntry, so its id is not taken and a later
        // element may still keep it.
        if (const std::optional<std::string> written = jsonString(element, "written")) {
            entries.append(lenientEntry(element, qtext(*written), takenIds));
        }
    }
    return PersonalDictionary(entries);
}

// Tells an absent member from a wrong one: an absent one gets its default, a present one of the
// wrong type ends the reading with an error.
std::expected<DictionaryEntry, std::string> keyedEntry(const nlohmann::json& object) {
    const std::optional<std::string> written = jsonString(object, "written");
    if (!written) {
        return std::unexpected(std::string("no string \"written\""));
    }
    // contains also answers true for a key whose value is null, so null goes to the type check and
    // not to the default.
    const auto has = [&](const char* key) { return object.contains(key); };
    std::optional<Uuid> id = Uuid::random();
    if (has("id")) {
        const std::optional<std::string> text = jsonString(object, "id");
        id = text ? Uuid::parse(*text) : std::nullopt;
        if (!id) {
            return std::unexpected(std::string("\"id\" is not a UUID"));
        }
    }
    QStringList spoken;
    if (has("spoken")) {
        const std::optional<QStringList> forms = stringArray(object, "spoken");
        if (!forms) {
            return std::unexpected(std::string("\"spoken\" is not a list of strings"));
        }
        spoken = *forms;
    }
    bool enabled = true;
    if (has("enabled")) {
        const std::optional<bool> flag = jsonBool(object, "enabled");
        if (!flag) {
            return std::unexpected(std::string("\"enabled\" is not a boolean"));
        }
        enabled = *flag;
    }
    double added = kReferenceDateOffset;
    if (has("added")) {
        const std::optional<double> number = finiteNumber(object, "added");
        if (!number) {
            return std::unexpected(std::string("\"added\" is not a date"));
        }
        added = *number;
    }
    return DictionaryEntry(*id, qtext(*written), spoken, enabled, added);
}

// Writes no version, so the result suits keyedDictionary, while keyedFile would turn it down.
nlohmann::json dictionaryJson(const PersonalDictionary& dictionary) {
    nlohmann::json list = nlohmann::json::array();
    for (const DictionaryEntry& entry : dictionary.entries) {
        list.push_back(entryJson(entry));
    }
    return nlohmann::json{{"entries", std::move(list)}};
}

namespace {

// The first bad entry discards those already read and its message is returned unchanged, without
// its position. Ids are not compared with one another, so duplicates come through.
std::expected<QList<DictionaryEntry>, std::string> keyedEntries(const nlohmann::json& object) {
    const std::optional<nlohmann::json> elements = jsonArray(object, "entries");
    if (!elements) {
        return std::unexpected(std::string("no array \"entries\""));
    }
    QList<DictionaryEntry> entries;
    for (const nlohmann::json& element : *elements) {
        auto entry = keyedEntry(element);
        if (!entry) {
            return std::unexpected(std::move(entry.error()));
        }
        entries.append(std::move(*entry));
    }
    return entries;
}

}  // namespace

std::expected<PersonalDictionary, std::string> keyedDictionary(const nlohmann::json& object) {
    auto entries = keyedEntries(object);
    if (!entries) {
        return std::unexpected(std::move(entries.error()));
    }
    // Default construction followed by assignment avoids the constructor decodeDocument uses,
    // which would merge entries.
    PersonalDictionary dictionary;
    dictionary.entries = std::move(*entries);  // as they come: no merging, no limit
    return dictionary;
}

// The version is checked first, so an object lacking both members is reported for its version. The
// number is passed on as read and not compared with currentVersion: 7 with an empty list gives
// File{7, {}}.
std::expected<File, std::string> keyedFile(const nlohmann::json& object) {
    const std::optional<std::int64_t> version = jsonInt64(object, "version");
    if (!version) {
        return std::unexpected(std::string("no integer \"version\""));
    }
    auto entries = keyedEntries(object);
    if (!entries) {
        return std::unexpected(std::move(entries.error()));
    }
    return File{*version, std::move(*entries)};
}

}  // namespace orbly::PersonalDictionaryCodec
