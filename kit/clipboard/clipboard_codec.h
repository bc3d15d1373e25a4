#pragma once

#include "kit/clipboard/clipboard_content.h"
#include "kit/clipboard/clipboard_item.h"
#include "kit/foundation/json.h"
#include "kit/foundation/uuid.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// The bytes of the history file: compact JSON with sorted keys, holding only text and
// links without a secret, within a byte budget.
namespace orbly::ClipboardCodec {

inline constexpr std::int64_t kVersion = 1;
// The largest value written; longer entries stay in memory only.
inline constexpr std::int64_t kMaxEntryBytes = 65536;

struct Entry {
    Uuid id;
    ClipboardContent::Kind kind = ClipboardContent::Kind::text;
    QString value;
    double copiedAt = 0;  // seconds since 1970
    bool pinned = false;
    std::optional<QString> source;

    bool operator==(const Entry&) const = default;
};

struct Envelope {
    std::int64_t version = kVersion;
    QList<Entry> items;

    bool operator==(const Envelope&) const = default;
};

struct DecodeError {
    enum class Kind {
        unsupportedVersion,  // `version` holds the file's version
        invalidData,         // not the file's JSON form; `detail` says where
    };
    Kind kind = Kind::invalidData;
    std::int64_t version = 0;
    std::string detail;

    std::string description() const;
    bool operator==(const DecodeError&) const = default;
};

// The file's bytes for the persistable items in their order: entries longer than
// `maxEntryBytes` are left out, then the oldest unpinned entries (then pinned ones) until
// the file fits `maxBytes`.
std::expected<std::string, JsonError> encode(const QList<ClipboardItem>& items, std::int64_t maxBytes,
                                             std::int64_t maxEntryBytes = kMaxEntryBytes);

// The text and link items of the file, in file order; image and file entries are skipped.
std::expected<QList<ClipboardItem>, DecodeError> decode(std::string_view bytes);
// The same on a parsed document.
std::expected<QList<ClipboardItem>, DecodeError> decodeDocument(const nlohmann::json& document);

}  // namespace orbly::ClipboardCodec
