/*
 * Turns shelf items into JSON text and back. Writing runs from encode through document, which
 * builds the whole envelope, to the JSON writer; reading runs from decode through the JSON parser
 * to decodeDocument, which tells a bare array from an envelope and hands the items to one shared
 * decoder. Item order is kept both ways. The first item that fails ends the run, so a caller gets
 * the full list or an error and no partial result.
 */
#include "kit/shelf/shelf_codec.h"

#include "kit/foundation/iso8601.h"

namespace orbly::ShelfCodec {
namespace {

DecodeError invalid(std::string detail) {
    return DecodeError{DecodeError::Kind::invalidData, 0, std::nullopt, std::move(detail)};
}

// The index serves only the error text, which counts from zero: a bad id in the third item reads
// "items[2].id is not a UUID".
std::expected<ShelfItem, DecodeError> decodeItem(const nlohmann::json& object, std::size_t index) {
    const std::string where = "items[" + std::to_string(index) + "]";
    if (!object.is_object()) {
        return std::unexpected(invalid(where + " is not an object"));
    }
    const auto addedAtText = jsonString(object, "addedAt");
    const auto idText = jsonString(object, "id");
    const auto path = jsonString(object, "path");
    if (!addedAtText || !idText || !path) {
        return std::unexpected(invalid(where + " lacks addedAt, id or path as a string"));
    }
    const std::optional<double> addedAt = parseIso8601(*addedAtText);
    if (!addedAt) {
        return std::unexpected(invalid(where + ".addedAt is not an ISO 8601 date with whole seconds"));
    }
    const std::optional<Uuid> id = Uuid::parse(*idText);
    if (!id) {
        return std::unexpected(invalid(where + ".id is not a UUID"));
    }
    return ShelfItem(*id, QString::fromStdString(*path), *addedAt);
}

std::expected<QList<ShelfItem>, DecodeError> decodeItems(const nlohmann::json& array) {
    QList<ShelfItem> items;
    items.reserve(static_cast<qsizetype>(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto item = decodeItem(array[i], i);
        if (!item) {
            // One bad item fails the whole list, so nothing is dropped silently from a shelf that
            // is later written back.
            return std::unexpected(item.error());
        }
        items.append(std::move(*item));
    }
    return items;
}

}  // namespace

DecodeError DecodeError::unsupportedVersion(std::int64_t version) {
    return DecodeError{Kind::unsupportedVersion, version, std::nullopt, {}};
}

std::string DecodeError::description() const {
    switch (kind) {
    case Kind::unsupportedVersion:
        return "unsupported version " + std::to_string(version);
    case Kind::invalidJson:
        // The parser's error is optional in the struct, so a value built without one still gets a
        // text.
        return json ? json->description() : "invalid JSON";
    case Kind::invalidData:
        return "invalid shelf file: " + detail;
    }
    // Reached only if kind holds a value outside the enum; each listed kind returns above.
    return detail;
}

JsonWriteOptions writeOptions() {
    JsonWriteOptions options;
    options.pretty = true;
    options.escapeSlashes = true;
    return options;
}

std::expected<nlohmann::json, JsonError> document(const QList<ShelfItem>& items) {
    nlohmann::json array = nlohmann::json::array();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ShelfItem& item = items[i];
        const std::optional<std::string> addedAt = formatIso8601(item.addedAt);
        if (!addedAt) {
            JsonError error;
            error.kind = JsonError::Kind::unsupportedValue;
            error.writing = true;
            // A JSON pointer into the document being built: the fourth item gives
            // "/items/3/addedAt".
            error.pointer = "/items/" + std::to_string(i) + "/addedAt";
            error.detail = "the date has no ISO 8601 form";
            return std::unexpected(error);
        }
        // A braced list of pairs that each start with a string becomes a JSON object. Its keys are
        // stored sorted, so the order written here does not set the order in the file.
        array.push_back(nlohmann::json{
            {"addedAt", *addedAt},
            {"id", item.id.toString()},
            {"path", item.path.toStdString()},
        });
    }
    return nlohmann::json{{"items", std::move(array)}, {"version", currentVersion}};
}

std::expected<std::string, JsonError> encode(const QList<ShelfItem>& items) {
    auto value = document(items);
    if (!value) {
        return std::unexpected(value.error());
    }
    return writeJson(*value, writeOptions());
}

std::expected<QList<ShelfItem>, DecodeError> decodeDocument(const nlohmann::json& document) {
    // The bare array first; its error is dropped in favour of the envelope's.
    if (document.is_array()) {
        // An empty array succeeds here as an empty shelf. A bare array with a bad item falls
        // through to the object check below, which it cannot pass.
        if (auto items = decodeItems(document)) {
            return items;
        }
    }
    if (!document.is_object()) {
        return std::unexpected(invalid("the top level is neither an object nor a list of items"));
    }
    const auto version = jsonInt64(document, "version");
    const auto items = jsonArray(document, "items");
    if (!version || !items) {
        return std::unexpected(invalid("the envelope lacks an integer version or an items list"));
    }
    // The items are decoded before the version is compared, so a newer file whose items do not
    // decode reports invalidData; unsupportedVersion means that the items were readable. With
    // currentVersion at 1, a version of 2 is refused here.
    auto decoded = decodeItems(*items);
    if (!decoded) {
        return decoded;
    }
    if (*version > currentVersion) {
        return std::unexpected(DecodeError::unsupportedVersion(*version));
    }
    return decoded;
}

std::expected<QList<ShelfItem>, DecodeError> decode(std::string_view bytes) {
    auto parsed = parseJson(bytes);
    if (!parsed) {
        // The parser's error travels along whole, so description can pass its text on.
        return std::unexpected(DecodeError{DecodeError::Kind::invalidJson, 0, parsed.error(), {}});
    }
    return decodeDocument(*parsed);
}

}  // namespace orbly::ShelfCodec
