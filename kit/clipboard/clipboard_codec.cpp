/*
 * Turns clipboard items into the history's JSON text and back. Encoding filters the items, builds
 * a JSON object for each one that remains, serialises them together and then drops entries until
 * the text fits the byte budget. Decoding parses the bytes, checks each entry into an intermediate
 * Entry and builds items after the whole list has passed, so one malformed entry fails the
 * document instead of being skipped. Errors come back as values that name the place of the fault.
 */
#include "kit/clipboard/clipboard_codec.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/iso8601.h"
#include "kit/foundation/qstring_text.h"

namespace orbly::ClipboardCodec {
namespace {

// Rough size of an entry's JSON beside its value, for dropping enough entries per pass.
constexpr std::int64_t kEntryOverhead = 120;

// Copies by explicit length, so text holding a NUL character is kept whole.
std::string utf8(const QString& text) {
    const QByteArray bytes = clipboard_text::utf8(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Keeps the value's size and the pin flag beside the JSON, so that trimming can choose and weigh a
// victim without reading the JSON again.
struct EncodedEntry {
    nlohmann::json json;
    std::int64_t valueBytes = 0;
    bool pinned = false;
};

// Copies each entry's JSON instead of moving it, because encode calls this again with the same
// vector after a trimming pass.
std::expected<std::string, JsonError> encodeEnvelope(const std::vector<EncodedEntry>& entries) {
    nlohmann::json items = nlohmann::json::array();
    for (const EncodedEntry& entry : entries) {
        items.push_back(entry.json);
    }
    return writeJson(nlohmann::json{{"items", std::move(items)}, {"version", kVersion}});
}

DecodeError invalid(std::string detail) {
    return DecodeError{DecodeError::Kind::invalidData, 0, std::move(detail)};
}

// The index serves the error text alone, as in "items[2].id is not a UUID".
std::expected<Entry, DecodeError> decodeEntry(const nlohmann::json& object, std::size_t index) {
    const std::string where = "items[" + std::to_string(index) + "]";
    if (!object.is_object()) {
        return std::unexpected(invalid(where + " is not an object"));
    }
    const auto copiedAtText = jsonString(object, "copiedAt");
    const auto idText = jsonString(object, "id");
    const auto kindText = jsonString(object, "kind");
    const auto pinned = jsonBool(object, "pinned");
    const auto value = jsonString(object, "value");
    if (!copiedAtText || !idText || !kindText || !pinned || !value) {
        return std::unexpected(invalid(where + " lacks a required field of the right type"));
    }
    const std::optional<double> copiedAt = parseIso8601(*copiedAtText);
    if (!copiedAt) {
        return std::unexpected(invalid(where + ".copiedAt is not an ISO 8601 date"));
    }
    const std::optional<Uuid> id = Uuid::parse(*idText);
    if (!id) {
        return std::unexpected(invalid(where + ".id is not a UUID"));
    }
    const std::optional<ClipboardContent::Kind> kind = clipboardContentKindFromString(text::fromUtf8(*kindText));
    if (!kind) {
        return std::unexpected(invalid(where + ".kind is not a content kind"));
    }
    std::optional<QString> source;
    // Unlike the five fields above, the source may be missing or null; a value of another type
    // still fails the entry.
    if (const auto it = object.find("source"); it != object.end() && !it->is_null()) {
        if (!it->is_string()) {
            return std::unexpected(invalid(where + ".source is not a string"));
        }
        source = text::fromUtf8(it->get<std::string>());
    }
    // Initialised by position, so the order here must follow the members of Entry.
    return Entry{*id, *kind, text::fromUtf8(*value), *copiedAt, *pinned, std::move(source)};
}

}  // namespace

std::string DecodeError::description() const {
    switch (kind) {
    case Kind::unsupportedVersion:
        return "unsupported version " + std::to_string(version);
    case Kind::invalidData:
        return "invalid clipboard history: " + detail;
    }
    // Reached when kind holds a value outside the enumeration; both named kinds have returned
    // above.
    return detail;
}

std::expected<std::string, JsonError> encode(const QList<ClipboardItem>& items, std::int64_t maxBytes,
                                             std::int64_t maxEntryBytes) {
    std::vector<EncodedEntry> entries;
    for (const ClipboardItem& item : items) {
        // The limit is inclusive: a value of exactly maxEntryBytes is still written.
        if (!item.isPersistable() || item.content.utf8Size() > maxEntryBytes) {
            continue;
        }
        // A time no date text can hold cannot be read back; the entry stays in memory only.
        const std::optional<std::string> copiedAt = formatIso8601(item.copiedAt);
        if (!copiedAt) {
            continue;
        }
        nlohmann::json json{
            {"copiedAt", *copiedAt},
            {"id", item.id.toString()},
            {"kind", utf8(toString(item.kind()))},
            {"pinned", item.isPinned},
            {"value", utf8(item.content.string())},
        };
        if (item.sourceBundleID) {
            json["source"] = utf8(*item.sourceBundleID);
        }
        // The size is that of the raw value, without the characters JSON escaping adds, so it
        // serves as an estimate and not as a measure.
        entries.push_back({std::move(json), item.content.utf8Size(), item.isPinned});
    }

    auto encoded = encodeEnvelope(entries);
    // Each pass measures the real text, drops entries by estimate and encodes again, which avoids
    // encoding once per dropped entry. A pass removes at least one entry, so the loop ends; with
    // no entries left, the bare envelope is returned whatever its size.
    while (encoded && static_cast<std::int64_t>(encoded->size()) > maxBytes && !entries.empty()) {
        const std::int64_t excess = static_cast<std::int64_t>(encoded->size()) - maxBytes;
        std::int64_t estimate = 0;
        while (estimate < excess && !entries.empty()) {
            // Starts at the last entry, which stands as the victim when all are pinned. The search
            // from the end replaces it with the last unpinned one, so the items must come newest
            // first for the oldest to go.
            auto victim = entries.end() - 1;
            for (auto it = entries.end(); it != entries.begin();) {
                --it;
                if (!it->pinned) {
                    victim = it;
                    break;
                }
            }
            // With an excess of 1000 and victims of 300 and 500 bytes the estimate grows to 420,
            // then 1040, and the pass stops after two.
            estimate += victim->valueBytes + kEntryOverhead;
            entries.erase(victim);
        }
        encoded = encodeEnvelope(entries);
    }
    return encoded;
}

std::expected<QList<ClipboardItem>, DecodeError> decodeDocument(const nlohmann::json& document) {
    if (!document.is_object()) {
        return std::unexpected(invalid("not a JSON object"));
    }
    const std::optional<std::int64_t> version = jsonInt64(document, "version");
    if (!version) {
        return std::unexpected(invalid("no integer \"version\""));
    }
    const auto items = document.find("items");
    if (items == document.end() || !items->is_array()) {
        return std::unexpected(invalid("no \"items\" array"));
    }
    std::vector<Entry> entries;
    entries.reserve(items->size());
    for (std::size_t i = 0; i < items->size(); ++i) {
        auto entry = decodeEntry((*items)[i], i);
        if (!entry) {
            return std::unexpected(std::move(entry.error()));
        }
        entries.push_back(std::move(*entry));
    }
    // Compared after the entries are read, so a newer document whose entries do not fit this form
    // is reported as invalidData, not as unsupportedVersion.
    if (*version > kVersion) {
        return std::unexpected(DecodeError{DecodeError::Kind::unsupportedVersion, *version, {}});
    }
    QList<ClipboardItem> result;
    for (Entry& entry : entries) {
        ClipboardItem item;
        // The kind is taken from the document; the value is not put through
        // ClipboardContent::isLink again.
        switch (entry.kind) {
        case ClipboardContent::Kind::text:
            item.content = ClipboardContent::text(std::move(entry.value));
            break;
        case ClipboardContent::Kind::url:
            item.content = ClipboardContent::url(std::move(entry.value));
            break;
        case ClipboardContent::Kind::image:
        case ClipboardContent::Kind::files:
            // Continues the outer loop, so the item is never appended; a break would add one with
            // default content.
            continue;
        }
        item.id = entry.id;
        item.copiedAt = entry.copiedAt;
        item.isPinned = entry.pinned;
        item.sourceBundleID = std::move(entry.source);
        result.append(std::move(item));
    }
    return result;
}

std::expected<QList<ClipboardItem>, DecodeError> decode(std::string_view bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed) {
        // A syntax error becomes invalidData with the parser's own description as the detail.
        return std::unexpected(invalid(parsed.error().description()));
    }
    return decodeDocument(*parsed);
}

}  // namespace orbly::ClipboardCodec
