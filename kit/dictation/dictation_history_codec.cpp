/*
 * Turns a dictation history into a JSON document and back. Writing builds the whole document in
 * memory and then serialises it; reading parses the bytes, checks the document's outer shape and
 * decodes the entries one after another. Reading is all or nothing: the first bad entry ends it
 * with an error, and no partial history is returned. The set of ids already used is the one piece
 * of state passed from entry to entry, and ordering and the size limit are left to the history's
 * own constructor.
 */
#include "kit/dictation/dictation_history_codec.h"

#include <cmath>
#include <set>
#include <utility>

namespace orbly::DictationHistoryCodec {

namespace {

using Fail = std::unexpected<DecodeError>;

// The result converts to any std::expected whose error is DecodeError, so functions with different
// value types can all return it directly.
Fail notAHistory(std::string detail) {
    return Fail(DecodeError{DecodeError::Kind::notAHistory, {}, std::move(detail)});
}

// An optional member: absent or null is none; `read` gives none for a wrong value.
template <class T, class Read>
std::expected<std::optional<T>, DecodeError> optionalMember(const nlohmann::json& object, const char* key,
                                                            Read read) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::optional<T>{};
    }
    // A present value that is not a string fails just like text that `read` rejects: "category": 3
    // gives bad "category", while "category": null gives none.
    std::optional<T> value = it->is_string() ? read(QString::fromStdString(it->get<std::string>())) : std::nullopt;
    if (!value) {
        return notAHistory(std::string("bad \"") + key + "\"");
    }
    return value;
}

// Decodes one entry and records its final id in `takenIds`, which the caller must share across all
// entries of one document. A failed entry leaves the set unchanged.
std::expected<DictationHistoryEntry, DecodeError> decodeEntry(const nlohmann::json& object, std::set<Uuid>& takenIds) {
    if (!object.is_object()) {
        return notAHistory("an entry is not an object");
    }
    const std::optional<double> date = jsonDouble(object, "date");
    // Entries are sorted by date, and a NaN would have no place in that order, so a date that is
    // not finite is refused.
    if (!date || !std::isfinite(*date)) {
        return notAHistory("bad \"date\"");
    }
    // Only presence and type matter here, since the entry's constructor stores a negative or
    // non-finite duration as 0: -2 is read as 0, not refused.
    const std::optional<double> duration = jsonDouble(object, "duration");
    if (!duration) {
        return notAHistory("bad \"duration\"");
    }
    const std::optional<std::string> idText = jsonString(object, "id");
    std::optional<Uuid> id = idText ? Uuid::parse(*idText) : std::nullopt;
    if (!id) {
        return notAHistory("bad \"id\"");
    }
    const std::optional<std::string> rawText = jsonString(object, "rawText");
    const std::optional<std::string> text = jsonString(object, "text");
    if (!rawText || !text) {
        return notAHistory(rawText ? "bad \"text\"" : "bad \"rawText\"");
    }
    const auto anyText = [](QString value) { return std::optional<QString>(std::move(value)); };
    auto appName = optionalMember<QString>(object, "appName", anyText);
    auto bundleID = optionalMember<QString>(object, "bundleID", anyText);
    auto category = optionalMember<AppCategory>(object, "category",
                                                [](const QString& value) { return appCategoryFromString(value); });
    auto destination = optionalMember<VoiceNoteDestination>(
        object, "destination", [](const QString& value) { return voiceNoteDestinationFromString(value); });
    // Reports the first failure in member order. The four results are dereferenced below without a
    // further check, so this loop must come first.
    for (const DecodeError* error : {appName ? nullptr : &appName.error(), bundleID ? nullptr : &bundleID.error(),
                                     category ? nullptr : &category.error(),
                                     destination ? nullptr : &destination.error()}) {
        if (error) {
            return Fail(*error);
        }
    }
    // Ids must stay unique: removing one entry must never remove another.
    if (takenIds.contains(*id)) {
        id = Uuid::random();
    }
    // Inserted after any replacement, so a random id is recorded too: ids A, A, B become A, a new
    // one, B.
    takenIds.insert(*id);
    return DictationHistoryEntry(*id, *date, QString::fromStdString(*rawText), QString::fromStdString(*text),
                                 std::move(*appName), std::move(*bundleID), *category, *duration, *destination);
}

}  // namespace

std::string DecodeError::description() const {
    if (kind == Kind::json) {
        return json.description();
    }
    return "not a dictation history: " + detail;
}

nlohmann::json fileJson(const DictationHistory& history) {
    nlohmann::json list = nlohmann::json::array();
    for (const DictationHistoryEntry& entry : history.entries) {
        nlohmann::json object{{"date", entry.date},
                              {"duration", entry.duration},
                              {"id", entry.id.toString()},
                              {"rawText", entry.rawText.toStdString()},
                              {"text", entry.text.toStdString()}};
        // Unset optional members are left out instead of written as null; the decoder reads both
        // as none.
        if (entry.appName) {
            object["appName"] = entry.appName->toStdString();
        }
        if (entry.bundleID) {
            object["bundleID"] = entry.bundleID->toStdString();
        }
        if (entry.category) {
            object["category"] = toString(*entry.category).toStdString();
        }
        if (entry.destination) {
            object["destination"] = toString(*entry.destination).toStdString();
        }
        list.push_back(std::move(object));
    }
    return nlohmann::json{{"entries", std::move(list)}, {"version", currentVersion}};
}

std::expected<std::string, JsonError> encode(const DictationHistory& history) {
    return writeJson(fileJson(history));
}

std::expected<DictationHistory, DecodeError> decode(std::string_view bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed) {
        return Fail(DecodeError{DecodeError::Kind::json, parsed.error(), {}});
    }
    return decodeDocument(*parsed);
}

std::expected<DictationHistory, DecodeError> decodeDocument(const nlohmann::json& document) {
    if (!document.is_object()) {
        return notAHistory("not an object");
    }
    // Only the presence of an integer is required; its value is not compared with
    // `currentVersion`.
    if (!jsonInt64(document, "version")) {
        return notAHistory("no integer \"version\"");
    }
    const auto elements = document.find("entries");
    if (elements == document.end() || !elements->is_array()) {
        return notAHistory("no array \"entries\"");
    }
    QList<DictationHistoryEntry> entries;
    entries.reserve(static_cast<qsizetype>(elements->size()));
    std::set<Uuid> takenIds;
    for (const nlohmann::json& element : *elements) {
        auto entry = decodeEntry(element, takenIds);
        if (!entry) {
            return Fail(std::move(entry.error()));
        }
        entries.append(std::move(*entry));
    }
    // The constructor sorts newest first and cuts to 500, so the file may list entries in any
    // order and hold more: of 510, the 10 oldest are dropped. Every entry must still decode, even
    // those dropped here.
    return DictationHistory(std::move(entries));
}

}  // namespace orbly::DictationHistoryCodec
