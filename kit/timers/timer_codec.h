#pragma once

#include "kit/foundation/json.h"
#include "kit/timers/timer_snapshot.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace orbly {

// The bytes of "timers.json": compact JSON with sorted keys, "version" 1.
namespace TimerCodec {

struct CodecError {
    enum class Kind {
        invalidData,         // not JSON, a missing key, a wrong type, a bad UUID, a bad status
        unsupportedVersion,  // any version but 1
    };
    Kind kind = Kind::invalidData;
    std::int64_t version = 0;  // unsupportedVersion
    std::string detail;        // invalidData: what was wrong

    std::string description() const;
    bool operator==(const CodecError&) const = default;
};

// Fails only on a number that is not finite.
std::expected<std::string, JsonError> encode(const TimerSnapshot& snapshot);
std::expected<TimerSnapshot, CodecError> decode(std::string_view bytes);
// The same on a parsed document.
std::expected<TimerSnapshot, CodecError> decodeDocument(const nlohmann::json& document);

}  // namespace TimerCodec

}  // namespace orbly
