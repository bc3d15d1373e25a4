#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>

// Reordering steps the shelf, the drop-well list and the snippet library share.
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

// A list view's drag reorder: the items at `offsets` (those outside the list ignored), in
// list order, go before `destination`, counted in the list as it was. Every offset below the
// destination counts, valid or not, as the list views count them. No item at a valid offset
// leaves the list as it is.
template <class T>
QList<T> movedOffsets(const QList<T>& items, const std::set<std::int64_t>& offsets, std::int64_t destination) {
    QList<T> moving;
    QList<T> rest;
    for (qsizetype i = 0; i < items.size(); ++i) {
        (offsets.contains(i) ? moving : rest).append(items[i]);
    }
    if (moving.isEmpty()) {
        return items;
    }
    const auto before = static_cast<std::int64_t>(std::distance(offsets.begin(), offsets.lower_bound(destination)));
    // No overflow: `before` distinct offsets lie below the destination, so it is at least
    // INT64_MIN + before.
    const auto insertAt = static_cast<qsizetype>(std::clamp<std::int64_t>(destination - before, 0, rest.size()));
    return insertedAt(rest, insertAt, moving);
}

}  // namespace orbly
