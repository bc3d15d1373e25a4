/*
 * Turns what the user does to shelf items (clicks, drags, drops, menu choices) into calls on a
 * store and a runner that other interactions may share. The selection and the item order live in
 * the store and are read afresh for each gesture; only the drop marker, the key view and the
 * preview helper are kept here. Menu entries work on the items captured when the menu was built,
 * not on whatever is selected when they fire.
 */
#include "app/shelf/shelf_interaction.h"

#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_file_helpers.h"
#include "app/shelf/shelf_quick_look.h"
#include "app/shell/notch_look.h"
#include "kit/foundation/l10n.h"
#include "kit/shelf/shelf_action.h"

#include <QKeySequence>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>

namespace orbly {

namespace {

// Returns a copy, so the result stays usable after the shelf changes; empty when no item has this
// id.
std::optional<ShelfItem> findItem(const Shelf& shelf, const Uuid& id) {
    for (const ShelfItem& item : shelf.items()) {
        if (item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

// Walks the shelf rather than the selection, so the result is in shelf order and leaves out
// selected ids that are no longer on the shelf.
QList<ShelfItem> selectedItems(const AppShelfStore& store) {
    QList<ShelfItem> items;
    for (const ShelfItem& item : store.shelf().items()) {
        if (store.selection().contains(item.id)) {
            items.append(item);
        }
    }
    return items;
}

// Actions that only hand files on, never busy with a job.
bool alwaysAvailable(ShelfAction action) {
    return action == ShelfAction::copyPath || action == ShelfAction::reveal || action == ShelfAction::airDrop ||
           action == ShelfAction::share;
}

}  // namespace

// A store and a runner are required, though the assertion checks this only in builds that keep
// assertions. A missing clock or beep gets a default here, so the rest need not test for them; the
// other callbacks may stay empty and are tested or passed on where they are used.
ShelfInteraction::ShelfInteraction(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    Q_ASSERT(env_.store && env_.runner);
    // liveRunner() and previewPanel() test these guards before they give out the raw pointers in
    // the environment.
    runnerGuard_ = env_.runner;
    previewGuard_ = env_.preview;
    if (!env_.clock) {
        env_.clock = SystemClock::shared();
    }
    if (!env_.beep) {
        env_.beep = [] {};
    }
}

// Defined here, where ShelfQuickLook is a complete type, as destroying the object held in
// `quickLook_` requires.
ShelfInteraction::~ShelfInteraction() = default;

// Edits a copy and writes it back only if it differs, so a gesture that changes nothing never
// reaches setSelection().
void ShelfInteraction::changeSelection(const std::function<void(ShelfSelection&)>& change) {
    ShelfSelection selection = store().selection();
    change(selection);
    if (selection != store().selection()) {
        store().setSelection(selection);
    }
}

// A plain click on an item that is already selected changes nothing: with A, B and C selected,
// pressing B keeps all three, so that dragItems() can still carry them together. A plain click on
// any other item selects just that one.
void ShelfInteraction::click(const Uuid& id, ShelfClickModifiers modifiers) {
    const QList<Uuid> order = store().ids();
    changeSelection([&](ShelfSelection& selection) {
        if (modifiers) {
            selection.click(id, modifiers, order);
        } else if (!selection.contains(id)) {
            selection.selectOnly(id);
        }
    });
}

void ShelfInteraction::selectOnly(const Uuid& id) {
    changeSelection([&](ShelfSelection& selection) { selection.selectOnly(id); });
}

// For an item held by a job, this cancels the job and leaves the item on the shelf. Otherwise,
// with A and B selected, removing A takes both, while removing an unselected C takes only C and
// leaves the other two.
void ShelfInteraction::remove(const Uuid& id) {
    if (ShelfJob* job = runner().job(id)) {
        job->cancel();
        return;
    }
    const ShelfSelection& selection = store().selection();
    if (selection.contains(id) && selection.selected.size() >= 2) {
        store().remove(selection.selected);
    } else {
        store().remove(std::set<Uuid>{id});
    }
}

// A selected item brings the whole selection, in shelf order; an unselected one goes alone and the
// selection stays as it is. The list is empty if the item has left the shelf.
QList<ShelfItem> ShelfInteraction::dragItems(const Uuid& id) const {
    if (store().selection().contains(id)) {
        const QList<ShelfItem> selected = selectedItems(store());
        if (!selected.isEmpty()) {
            return selected;
        }
    }
    if (const auto item = findItem(store().shelf(), id)) {
        return {*item};
    }
    return {};
}

// An item outside the selection becomes the only selected one first, so the menu covers what is
// shown as selected. Returns null when none of the selected ids is on the shelf; otherwise the
// caller owns the menu.
std::unique_ptr<QMenu> ShelfInteraction::menu(const Uuid& id) {
    if (!store().selection().contains(id)) {
        selectOnly(id);
    }
    const QList<ShelfItem> items = selectedItems(store());
    if (items.isEmpty()) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>();
    QPointer<ShelfInteraction> self(this);
    const auto count = static_cast<qlonglong>(items.size());

    QAction* open = menu->addAction(count == 1 ? L10n::string(QStringLiteral("Open"))
                                               : L10n::format(QStringLiteral("Open %lld Items"), {count}));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, [self, items] {
        if (self) {
            self->openItems(items);
        }
    });
    QAction* preview = menu->addAction(L10n::string(QStringLiteral("Preview")));
    preview->setShortcut(QKeySequence(Qt::Key_Space));
    connect(preview, &QAction::triggered, this, [self] {
        if (self) {
            self->quickLook().toggle();
        }
    });
    menu->addSeparator();

    const std::set<Uuid> busy = runner().busyItemIDs();
    // One busy item is enough: with three items listed and one converting, every action but the
    // hand-on ones is disabled for all three. The state is read once and does not follow jobs that
    // start or end while the menu is open.
    const bool anyBusy = std::any_of(items.begin(), items.end(), [&](const ShelfItem& item) { return busy.contains(item.id); });
    for (const ShelfAction action : runner().menuActions(items)) {
        if (action == ShelfAction::copyPath) {
            menu->addSeparator();
        }
        QAction* entry = menu->addAction(ShelfActions::title(action));
        entry->setEnabled(alwaysAvailable(action) || !anyBusy);
        connect(entry, &QAction::triggered, this, [self, action, items] {
            if (self) {
                self->runner().perform(action, items);
            }
        });
    }

    // Per listed item, the newest job holding it; a token cancelled twice stays cancelled.
    QList<std::shared_ptr<ShelfCancelToken>> tokens;
    const QList<ShelfJob*> jobs = runner().jobs();
    for (const ShelfItem& item : items) {
        // Walks backwards because newer jobs stand later in the list, and stops at the first
        // match, so each item adds at most one token.
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
            if ((*it)->itemIDs().contains(item.id)) {
                tokens.append((*it)->sharedToken());
                break;
            }
        }
    }
    if (!tokens.isEmpty()) {
        menu->addSeparator();
        QAction* cancel = menu->addAction(L10n::string(QStringLiteral("Cancel Conversion")));
        // The entry holds shared tokens rather than job pointers, so choosing it after a job has
        // gone is still valid.
        connect(cancel, &QAction::triggered, this, [self, tokens] {
            if (!self) {
                return;
            }
            for (const auto& token : tokens) {
                token->cancel();
            }
        });
    }

    menu->addSeparator();
    QAction* remove = menu->addAction(count == 1 ? L10n::string(QStringLiteral("Remove from Shelf"))
                                                 : L10n::format(QStringLiteral("Remove %lld Items from Shelf"), {count}));
    remove->setShortcut(QKeySequence(Qt::Key_Backspace));
    std::set<Uuid> ids;
    for (const ShelfItem& item : items) {
        ids.insert(item.id);
    }
    // Hands the whole set of ids to the store, without the job check that remove() makes first.
    connect(remove, &QAction::triggered, this, [self, ids] {
        if (self) {
            self->store().remove(ids);
        }
    });
    // The shortcuts are shown, never listened for: the shelf's keys do the same.
    for (QAction* action : menu->actions()) {
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    runner().watchMenu(*menu);
    return menu;
}

// Signals only a real change, so repeated drag moves over the same side of one item emit nothing.
void ShelfInteraction::setDropMarker(const std::optional<DropMarker>& marker) {
    if (dropMarker_ == marker) {
        return;
    }
    dropMarker_ = marker;
    Q_EMIT dropMarkerChanged();
}

// A drag from the shelf itself is a move, one from elsewhere a copy. Each targeting set here needs
// a clearDropMarker() later, or the zone stays marked as targeted.
Qt::DropAction ShelfInteraction::updateDropMarker(const Uuid& id, bool after, bool internal) {
    setDropMarker(DropMarker{id, after});
    // While a zone is targeted the notch stays open, as for a drag inside the notch.
    store().setTargeted(QStringLiteral("pebbles"), true);
    return internal ? Qt::MoveAction : Qt::CopyAction;
}

void ShelfInteraction::clearDropMarker() {
    setDropMarker(std::nullopt);
    store().setTargeted(QStringLiteral("pebbles"), false);
}

bool ShelfInteraction::performDrop(const Uuid& id, bool after, const ShelfPasteboard& pasteboard) {
    const QList<Uuid> order = store().ids();
    const qsizetype index = order.indexOf(id);
    // The item under the pointer may have left the shelf during the drag; the drop is then
    // refused.
    if (index < 0) {
        clearDropMarker();
        return false;
    }
    std::optional<Uuid> anchor = id;
    // The anchor is the item that the drop goes in front of. With the order A, B, C, dropping
    // after B gives C; dropping after C gives no anchor, as nothing follows it.
    if (after) {
        anchor = index + 1 < order.size() ? std::optional<Uuid>(order[index + 1]) : std::nullopt;
    }
    bool accepted = false;
    const QList<Uuid> dragging = store().draggingIDs();
    // Ids in drag mean that the shelf's own items are being reordered, so the pasteboard is not
    // read and nothing is added.
    if (!dragging.isEmpty()) {
        Shelf shelf = store().shelf();
        shelf.move(dragging, anchor);
        store().setShelf(shelf);
        store().save();
        haptic(platform::HapticPattern::alignment);
        accepted = true;
    } else {
        haptic(platform::HapticPattern::levelChange);
        accepted = store().acceptPasteboard(pasteboard, anchor, std::nullopt);
    }
    clearDropMarker();
    return accepted;
}

void ShelfInteraction::setKeyView(QQuickItem* view) { keyView_ = view; }

// Activates the window before focusing the item, since an item has active focus only while its
// window is active. Does nothing if the view is gone or not in a window.
void ShelfInteraction::focusKeyView() {
    QQuickItem* view = keyView_.data();
    if (!view || !view->window()) {
        return;
    }
    QQuickWindow* window = view->window();
    if (!window->isActive()) {
        if (env_.makeKey) {
            env_.makeKey(window);
        } else {
            window->requestActivate();
        }
    }
    if (!view->hasActiveFocus()) {
        view->forceActiveFocus(Qt::OtherFocusReason);
    }
}

ShelfActionRunner* ShelfInteraction::liveRunner() const { return runnerGuard_ ? env_.runner : nullptr; }

ShelfPreviewPanel* ShelfInteraction::previewPanel() const { return previewGuard_ ? env_.preview : nullptr; }

// Made at first use and kept, so later calls toggle the same preview helper.
ShelfQuickLook& ShelfInteraction::quickLook() {
    if (!quickLook_) {
        quickLook_ = std::make_unique<ShelfQuickLook>(*this);
    }
    return *quickLook_;
}

// Falls back to the shared look when the environment brings no haptic of its own.
void ShelfInteraction::haptic(platform::HapticPattern pattern) const {
    if (env_.haptic) {
        env_.haptic(pattern);
    } else {
        NotchLook::shared().performHaptic(pattern);
    }
}

void ShelfInteraction::openItems(const QList<ShelfItem>& items) const { ShelfFiles::openShelfItems(items, env_.open); }

}  // namespace orbly
