/*
 * Keeps a selected set, a focus and an anchor in step while clicks, arrow keys and shelf changes
 * alter them. The shelf order is passed in by the caller and not stored, so ranges and result
 * order follow the list given in that call. Clicks and arrow keys try a range first when
 * extending, and fall back to a plain selection or toggle if no usable anchor exists. A range
 * moves the focus but leaves the anchor, so the next range starts from the same item.
 */
#include "kit/shelf/shelf_selection.h"

#include <algorithm>

namespace orbly {

QList<Uuid> ShelfSelection::selectedIDs(const QList<Uuid>& order) const {
    QList<Uuid> ids;
    for (const Uuid& id : order) {
        if (selected.contains(id)) {
            ids.append(id);
        }
    }
    return ids;
}

bool ShelfSelection::selectRange(const Uuid& id, bool addToSelection, const QList<Uuid>& order) {
    if (!anchor) {
        return false;
    }
    // The anchor may have left the shelf since it was set. Both lookups come before the clear
    // below, so a failed range leaves the selection untouched.
    const qsizetype from = order.indexOf(*anchor);
    const qsizetype to = order.indexOf(id);
    if (from < 0 || to < 0) {
        return false;
    }
    if (!addToSelection) {
        selected.clear();
    }
    // Works in either direction with both ends included: anchor at 4 and id at 1 insert items 1 to
    // 4.
    for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i) {
        selected.insert(order[i]);
    }
    focus = id;
    return true;
}

void ShelfSelection::click(const Uuid& id, ShelfClickModifiers modifiers, const QList<Uuid>& order) {
    if (!order.contains(id)) {
        return;
    }
    const bool command = modifiers.testFlag(ShelfClickModifier::command);
    if (modifiers.testFlag(ShelfClickModifier::shift) && selectRange(id, command, order)) {
        return;
    }
    if (command) {
        // erase returns the number removed, so 0 means the id was not selected. An id toggled off
        // still becomes focus and anchor.
        if (!selected.erase(id)) {
            selected.insert(id);
        }
        focus = id;
        anchor = id;
        return;
    }
    selectOnly(id);
}

void ShelfSelection::selectOnly(const Uuid& id) {
    selected = {id};
    focus = id;
    anchor = id;
}

void ShelfSelection::selectAdded(const QList<Uuid>& ids) {
    if (ids.isEmpty()) {
        return;
    }
    selected = std::set<Uuid>(ids.cbegin(), ids.cend());
    focus = ids.last();
    anchor = ids.first();
}

void ShelfSelection::selectAll(const QList<Uuid>& order) {
    selected = std::set<Uuid>(order.cbegin(), order.cend());
    // A focus still on the shelf is kept, while the anchor moves to the first item regardless.
    if (!focus || !order.contains(*focus)) {
        focus = order.isEmpty() ? std::nullopt : std::optional<Uuid>(order.first());
    }
    anchor = order.isEmpty() ? std::nullopt : std::optional<Uuid>(order.first());
}

void ShelfSelection::clear() {
    selected.clear();
    anchor = focus;
}

void ShelfSelection::moveFocus(std::int64_t offset, bool extend, const QList<Uuid>& order) {
    if (order.isEmpty()) {
        return;
    }
    const std::int64_t last = order.size() - 1;
    const qsizetype at = focus ? order.indexOf(*focus) : -1;
    std::int64_t target = 0;
    if (at < 0) {
        // Without a usable focus, a backward move enters at the last item and any other move at
        // the first.
        target = offset < 0 ? last : 0;
    } else if (offset < -std::int64_t{at}) {  // compared before adding: no overflow
        target = 0;
    } else if (offset > last - at) {
        // With 5 items and the focus at 3, an offset of 4 exceeds the 1 step left and lands on 4.
        target = last;
    } else {
        target = at + offset;
    }
    const Uuid& id = order[static_cast<qsizetype>(target)];
    if (extend && selectRange(id, false, order)) {
        return;
    }
    selectOnly(id);
}

void ShelfSelection::prune(const QList<Uuid>& order) {
    std::erase_if(selected, [&](const Uuid& id) { return !order.contains(id); });
    if (focus && !order.contains(*focus)) {
        focus.reset();
    }
    if (anchor && !order.contains(*anchor)) {
        anchor.reset();
    }
}

}  // namespace orbly
