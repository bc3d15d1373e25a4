#pragma once

#include "kit/foundation/uuid.h"

#include <QFlags>
#include <QList>

#include <cstdint>
#include <optional>
#include <set>

namespace orbly {

// The modifier keys held during a click on a pebble.
enum class ShelfClickModifier { command = 1, shift = 2 };
Q_DECLARE_FLAGS(ShelfClickModifiers, ShelfClickModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShelfClickModifiers)

// Which pebbles are selected, which has the keyboard focus and where a Shift range
// starts. Operations that need the shelf order take it as the items' ids in order; ids
// of items that left the shelf stay until `prune`.
struct ShelfSelection {
    std::set<Uuid> selected;
    std::optional<Uuid> focus;
    std::optional<Uuid> anchor;

    bool contains(const Uuid& id) const { return selected.contains(id); }
    bool isEmpty() const { return selected.empty(); }
    // The selected ids in shelf order.
    QList<Uuid> selectedIDs(const QList<Uuid>& order) const;

    // Plain click selects only the item; Command toggles it; Shift selects the range
    // from the anchor (added to the selection with Command too) and keeps the anchor.
    void click(const Uuid& id, ShelfClickModifiers modifiers, const QList<Uuid>& order);
    void selectOnly(const Uuid& id);
    // The ids as the selection, focus on the last and anchor on the first.
    void selectAdded(const QList<Uuid>& ids);
    void selectAll(const QList<Uuid>& order);
    // Empties the selection; the focus stays and becomes the anchor.
    void clear();
    // The arrow keys: moves the focus by `offset` (held at the ends); with `extend`, a
    // Shift range from the anchor.
    void moveFocus(std::int64_t offset, bool extend, const QList<Uuid>& order);
    // Forgets ids that are no longer in the order.
    void prune(const QList<Uuid>& order);

    bool operator==(const ShelfSelection&) const = default;

private:
    // Shift-click with a usable anchor; false when there is none.
    bool selectRange(const Uuid& id, bool addToSelection, const QList<Uuid>& order);
};

}  // namespace orbly
