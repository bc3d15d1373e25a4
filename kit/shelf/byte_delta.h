#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// How a conversion's result is reported: the size change and the count of a combined
// output. Sizes are written in the file byte-count style of the L10n locale.
namespace orbly::ByteDelta {

// "2.4 MB → 1.1 MB (−54 %)"; without the percentage when `before` is below 1; "±0 %"
// for no change. A percentage beyond the 64-bit range is held at its limit.
QString text(std::int64_t before, std::int64_t after);

// "Zipped 3 items · 1.2 MB"; without the size when there is none.
QString summary(const QString& title, std::int64_t count, std::optional<std::int64_t> bytes);

}  // namespace orbly::ByteDelta
