#pragma once

#include "kit/foundation/uuid.h"

#include <cstdint>

namespace orbly::testing {

// An id that shows which entry of a test it belongs to: its last two bytes are `n`.
inline Uuid numberedId(int n) {
    Uuid id;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    return id;
}

// The `n` of a numbered id.
inline int numberOf(const Uuid& id) {
    return id.bytes[15] | (id.bytes[14] << 8);
}

}  // namespace orbly::testing
