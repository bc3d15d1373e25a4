#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace orbly {

// The place `offset` away from `index` in a list of `count` items, when it lies inside the
// list. Compared before adding, so no offset can overflow.
inline std::optional<qsizetype> offsetIndex(qsizetype index, std::int64_t offset, qsizetype count) {
    const std::int64_t at = index;
    if (offset < -at || offset > std::int64_t{count} - 1 - at) {
        return std::nullopt;
    }
    return static_cast<qsizetype>(at + offset);
}

}  // namespace orbly
