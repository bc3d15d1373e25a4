/*
 * Maps the cursor's current global position into an item and lets the item's own contains() decide
 * whether it is hit.
 */
#include "corvana/ui/corvana_pointer.h"

#include <QCursor>
#include <QQuickItem>
#include <QQuickWindow>

namespace corvana {

bool CorvanaPointer::isOver(QQuickItem* item) const {
    if (!item || !item->isVisible() || !item->window() || !item->window()->isVisible()) {
        return false;
    }
    return item->contains(item->mapFromGlobal(QPointF(QCursor::pos(item->window()->screen()))));
}

}  // namespace corvana
