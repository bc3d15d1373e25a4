#pragma once

#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <optional>

// Reordering steps the shelf and the drop-well list share.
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

// `rest` with `moving` inserted at `at` (0 … rest.size()).
template <class T>
QList<T> insertedAt(const QList<T>& rest, qsizetype at, const QList<T>& moving) {
    QList<T> result = rest.first(at);
    result.append(moving);
    result.append(rest.sliced(at));
    return result;
}

}  // namespace orbly
