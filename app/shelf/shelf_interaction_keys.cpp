// The shelf's keys, copying and the selection by keys; declared in shelf_interaction.h.
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_file_helpers.h"
#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_quick_look.h"
#include "kit/foundation/l10n.h"

#include <QKeyEvent>

namespace orbly {

namespace {

// Walks the shelf and not the selection, so the result is in shelf order whatever order the items
// were picked in, and a selected id with no item on the shelf is dropped. Empty when nothing is
// selected.
QList<ShelfItem> selectedOf(const AppShelfStore& store) {
    QList<ShelfItem> items;
    for (const ShelfItem& item : store.shelf().items()) {
        if (store.selection().contains(item.id)) {
            items.append(item);
        }
    }
    return items;
}

}  // namespace

// The return value decides whether the key travels on, so a branch can act and still answer false:
// Ctrl+V with nothing accepted beeps and leaves the key to others. The Ctrl branch returns in
// every case, so the plain keys below never see Ctrl held.
bool ShelfInteraction::handleKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl is the desktop's stand-in for the shelf's command key: while it is held only
    // these letters count, so Ctrl+Tab, Ctrl+1…9 and Ctrl+arrows travel on.
    if (modifiers & Qt::ControlModifier) {
        switch (event.key()) {
        case Qt::Key_A:
            selectAll();
            return true;
        case Qt::Key_C:
            copySelection();
            return true;
        case Qt::Key_V: {
            const bool accepted = store().acceptClipboard();
            if (!accepted) {
                beep();
            }
            return accepted;
        }
        case Qt::Key_Z: {
            const auto& last = runner().lastTransfer();
            // The undo offer can lapse, so it is judged against the injected clock at the moment
            // of the press. With no transfer, or one past undoing, the key is left to others.
            if (last && last->first.isUndoable(env_.clock->now())) {
                runner().undoLastTransfer();
                return true;
            }
            return false;
        }
        case Qt::Key_O:
            openItems(selectedOf(store()));
            return true;
        default:
            return false;
        }
    }
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Consumed even with nothing to open.
        openItems(selectedOf(store()));
        return true;
    case Qt::Key_Space:
        quickLook().toggle();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        // A copy of the ids, so the set handed to the store stays whole while the removal changes
        // the store's own state.
        const std::set<Uuid> selected = store().selection().selected;
        if (selected.empty()) {
            return false;
        }
        store().remove(selected);
        return true;
    }
    // One layer goes per press: with a preview open over a selection, the first Escape closes the
    // preview, the second clears the selection and the third is left to others.
    case Qt::Key_Escape:
        if (previewPanel() && previewPanel()->isVisible()) {
            quickLook().close();
            return true;
        }
        if (!store().selection().isEmpty()) {
            clearSelection();
            return true;
        }
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const std::int64_t offset = event.key() == Qt::Key_Left ? -1 : 1;
        // With Alt the arrow moves the focused item itself; without it only the focus moves, and
        // the preview is synced afterwards because it has to see the new selection.
        if (modifiers & Qt::AltModifier) {
            store().moveFocused(offset);
        } else {
            moveFocus(offset, modifiers);
            quickLook().syncIndex();
        }
        return true;
    }
    default:
        return false;
    }
}

void ShelfInteraction::copySelection() {
    const QList<ShelfItem> items = selectedOf(store());
    if (items.isEmpty()) {
        beep();
        return;
    }
    if (env_.clipboard) {
        ShelfFiles::copyShelfItems(items, *env_.clipboard);
    }
    runner().showToast(items.size() == 1
                           ? L10n::format(QStringLiteral("Copied %@"), {items.front().name()})
                           : L10n::format(QStringLiteral("Copied %lld files"), {static_cast<qlonglong>(items.size())}),
                       false);
}

void ShelfInteraction::selectAll() {
    // The selection holds ids without the shelf's order, so the order is passed in with each
    // change that depends on it.
    const QList<Uuid> order = store().ids();
    changeSelection([&](ShelfSelection& selection) { selection.selectAll(order); });
}

void ShelfInteraction::clearSelection() {
    changeSelection([](ShelfSelection& selection) { selection.clear(); });
}

void ShelfInteraction::moveFocus(std::int64_t offset, Qt::KeyboardModifiers modifiers) {
    const QList<Uuid> order = store().ids();
    changeSelection([&](ShelfSelection& selection) {
        // Shift is the one modifier that counts here; the others are dropped.
        selection.moveFocus(offset, modifiers.testFlag(Qt::ShiftModifier), order);
    });
}

QList<ShelfItem> ShelfInteraction::previewItems() const {
    if (store().selection().selected.size() >= 2) {
        return selectedOf(store());
    }
    return store().shelf().items();
}

}  // namespace orbly
