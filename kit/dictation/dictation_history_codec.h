#pragma once

#include "kit/dictation/dictation_history.h"
#include "kit/foundation/json.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// The form of history.json: {"entries":[…],"version":1}, compact with sorted keys,
// dates as seconds since 1970, absent fields left out. The reader is strict: one bad
// entry makes the whole file unreadable. "version" must be an integer but is not
// compared, so a later file whose entries read is used.
namespace orbly::DictationHistoryCodec {

inline constexpr std::int64_t currentVersion = 1;

struct DecodeError {
    enum class Kind {
        json,       // the bytes are not JSON (`json` says why)
        notAHistory // JSON of another shape (`detail` says where)
    };
    Kind kind = Kind::notAHistory;
    JsonError json;
    std::string detail;

    std::string description() const;
    bool operator==(const DecodeError&) const = default;
};

nlohmann::json fileJson(const DictationHistory& history);
std::expected<std::string, JsonError> encode(const DictationHistory& history);

// The history read (sorted newest first, cut to 500). An id already taken by an earlier
// entry gets a new one, so that removing one entry never removes another.
std::expected<DictationHistory, DecodeError> decode(std::string_view bytes);
std::expected<DictationHistory, DecodeError> decodeDocument(const nlohmann::json& document);

}  // namespace orbly::DictationHistoryCodec
