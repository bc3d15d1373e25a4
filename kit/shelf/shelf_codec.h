#pragma once

#include "kit/foundation/json.h"
#include "kit/shelf/shelf.h"

#include <QList>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The bytes of "shelf.json": a pretty envelope {"items": [...], "version": 1} with sorted
// keys, escaped slashes, upper-case ids and whole-second UTC dates. A bare array of items
// (the first form) is read too.
namespace orbly::ShelfCodec {

inline constexpr std::int64_t currentVersion = 1;

struct Envelope {
    std::int64_t version = currentVersion;
    QList<ShelfItem> items;

    bool operator==(const Envelope&) const = default;
};

struct DecodeError {
    enum class Kind {
        unsupportedVersion,  // `version` holds the file's version
        invalidJson,         // not JSON: `json` says where
        invalidData,         // not the file's form: `detail` says what
    };
    Kind kind = Kind::invalidData;
    std::int64_t version = 0;
    std::optional<JsonError> json;
    std::string detail;

    static DecodeError unsupportedVersion(std::int64_t version);

    std::string description() const;
    bool operator==(const DecodeError&) const = default;
};

// The writer's options: pretty, slashes escaped.
JsonWriteOptions writeOptions();

// The envelope as a JSON value; fails only for a date no ISO 8601 text can hold.
std::expected<nlohmann::json, JsonError> document(const QList<ShelfItem>& items);
std::expected<std::string, JsonError> encode(const QList<ShelfItem>& items);

std::expected<QList<ShelfItem>, DecodeError> decode(std::string_view bytes);
std::expected<QList<ShelfItem>, DecodeError> decodeDocument(const nlohmann::json& document);

}  // namespace orbly::ShelfCodec
