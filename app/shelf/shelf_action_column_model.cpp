/*
 * Derives the quick-actions column from the shelf store, the action runner and the notch's shelf
 * focus, and keeps no results between calls. Signals from all three are forwarded as the single
 * changed signal, after which the view's getters compute their answers anew. targets is the root:
 * the offered actions, the busy state and the tiles follow from it, and the heading too while
 * there are targets. Chosen actions go to the runner, while clearing works on the store. A missing
 * store, runner or notch model leads to empty answers or no action.
 */
#include "app/shelf/shelf_action_column_model.h"

#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_store.h"
#include "app/shelf/shelf_view_rules.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/l10n.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QMenu>
#include <QQuickItem>
#include <QVariantMap>

namespace orbly {

// store_, runner_ and notch_ are read from env_, which works because env_ is declared before them.
// Use these guarded pointers afterwards: they turn null when their object is destroyed, the raw
// ones in env_ do not.
ShelfActionColumnModel::ShelfActionColumnModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), store_(env_.store), runner_(env_.runner), notch_(env_.notch) {
    if (store_) {
        connect(store_, &AppShelfStore::shelfChanged, this, &ShelfActionColumnModel::changed);
        connect(store_, &AppShelfStore::selectionChanged, this, &ShelfActionColumnModel::changed);
    }
    if (runner_) {
        connect(runner_, &ShelfActionRunner::jobsChanged, this, &ShelfActionColumnModel::changed);
        connect(runner_, &ShelfActionRunner::toastChanged, this, &ShelfActionColumnModel::changed);
        connect(runner_, &ShelfActionRunner::lastTransferChanged, this, &ShelfActionColumnModel::changed);
    }
    if (notch_) {
        connect(notch_, &NotchViewModel::shelfFocusChanged, this, &ShelfActionColumnModel::changed);
    }
}

// Walking the shelf instead of the selection gives the targets in shelf order and drops selected
// ids that are no longer on it. The focus counts only when no selected item is found.
QList<ShelfItem> ShelfActionColumnModel::targets() const {
    if (!store_) {
        return {};
    }
    QList<ShelfItem> selected;
    for (const ShelfItem& item : store_->shelf().items()) {
        if (store_->selection().contains(item.id)) {
            selected.append(item);
        }
    }
    if (!selected.isEmpty() || !notch_ || !notch_->shelfFocus()) {
        return selected;
    }
    for (const ShelfItem& item : store_->shelf().items()) {
        if (AppShelfStore::toQUuid(item.id) == *notch_->shelfFocus()) {
            return {item};
        }
    }
    return {};
}

QList<ShelfAction> ShelfActionColumnModel::offeredActions() const {
    const QList<ShelfItem> items = targets();
    return items.isEmpty() || !runner_ ? QList<ShelfAction>{} : runner_->menuActions(items);
}

// One target being worked on is enough: with three selected and one in a job, conversions are
// disabled for all three, while other actions stay enabled.
bool ShelfActionColumnModel::busy() const {
    if (!runner_) {
        return false;
    }
    const std::set<Uuid> working = runner_->busyItemIDs();
    for (const ShelfItem& item : targets()) {
        if (working.contains(item.id)) {
            return true;
        }
    }
    return false;
}

QList<ShelfActionColumnModel::Tile> ShelfActionColumnModel::tileList() const {
    const bool working = busy();
    QList<Tile> tiles;
    // With eight actions offered, the first six become tiles and moreList takes the other two.
    // With six or fewer, moreList is empty and no More menu opens.
    for (const ShelfAction action : offeredActions().mid(0, tileCount)) {
        tiles.append({action, !(working && ShelfActions::isConversion(action))});
    }
    return tiles;
}

QList<ShelfActionColumnModel::Tile> ShelfActionColumnModel::moreList() const {
    const bool working = busy();
    QList<Tile> more;
    const QList<ShelfAction> offered = offeredActions();
    for (qsizetype i = tileCount; i < offered.size(); ++i) {
        more.append({offered[i], !(working && ShelfActions::isConversion(offered[i]))});
    }
    return more;
}

// Targets come before the shelf's total: one target gives its name, three give "3 selected".
// Without targets, five items give "5 files" and an empty shelf "Quick Actions".
QString ShelfActionColumnModel::heading() const {
    const QList<ShelfItem> items = targets();
    if (items.size() == 1) {
        return items.first().name();
    }
    if (items.size() > 1) {
        return L10n::format(QStringLiteral("%lld selected"), {qint64(items.size())});
    }
    const qsizetype n = store_ ? store_->shelf().items().size() : 0;
    if (n == 1) {
        return L10n::string(QStringLiteral("1 file"));
    }
    return n > 0 ? L10n::format(QStringLiteral("%lld files"), {qint64(n)}) : L10n::string(QStringLiteral("Quick Actions"));
}

QString ShelfActionColumnModel::headingHelp() const {
    const QList<ShelfItem> items = targets();
    return items.size() == 1 ? items.first().name() : QString();
}

QString ShelfActionColumnModel::subtitle() const {
    if (hasTargets()) {
        return {};
    }
    // Nothing here sends files to other devices or shares them, so the texts promise neither.
    const bool empty = !store_ || store_->shelf().items().isEmpty();
    return empty ? L10n::string(QStringLiteral("Convert or zip what you drop."))
                 : L10n::string(QStringLiteral("Select files to convert or zip."));
}

QVariantList ShelfActionColumnModel::listOf(const QList<Tile>& tiles) const {
    QVariantList list;
    for (const Tile& tile : tiles) {
        // The view hands this string back to perform, which parses it with shelfActionFromString,
        // so the two conversions must match.
        list.append(QVariantMap{{QStringLiteral("action"), toString(tile.action)},
                                {QStringLiteral("text"), ShelfActions::shortTitle(tile.action)},
                                {QStringLiteral("symbol"), ShelfActions::symbolName(tile.action)},
                                {QStringLiteral("help"), ShelfActions::title(tile.action)},
                                {QStringLiteral("enabled"), tile.enabled}});
    }
    return list;
}

QVariantList ShelfActionColumnModel::tiles() const {
    return listOf(tileList());
}

QVariantList ShelfActionColumnModel::moreItems() const {
    return listOf(moreList());
}

bool ShelfActionColumnModel::showsShelfTiles() const {
    return !hasTargets() && store_ && !store_->shelf().items().isEmpty();
}

ShelfJob* ShelfActionColumnModel::job() const {
    return runner_ ? runner_->shelfWideJob() : nullptr;
}

// A shelf-wide job hides the toast; the toast shows once the job is gone, if the runner still has
// one.
QString ShelfActionColumnModel::foot() const {
    if (job()) {
        return QStringLiteral("job");
    }
    return runner_ && runner_->hasToast() ? QStringLiteral("toast") : QString();
}

QObject* ShelfActionColumnModel::footJob() const {
    return job();
}

QString ShelfActionColumnModel::footJobTitle() const {
    const ShelfJob* running = job();
    return running ? ShelfViewRules::jobRowTitle(running->action(), running->title()) : QString();
}

QString ShelfActionColumnModel::cancelLabel() const {
    const ShelfJob* running = job();
    return running ? L10n::format(QStringLiteral("Cancel %@"), {ShelfActions::title(running->action())}) : QString();
}

QString ShelfActionColumnModel::toastMessage() const {
    return runner_ ? runner_->toastMessage() : QString();
}

double ShelfActionColumnModel::now() const {
    // The cast comes before the division, so fractions of a second are kept: 1500 ms gives 1.5.
    return env_.now ? env_.now() : double(QDateTime::currentMSecsSinceEpoch()) / 1000;
}

bool ShelfActionColumnModel::showsUndo() const {
    if (!runner_ || !runner_->toastUndoable() || !runner_->lastTransfer()) {
        return false;
    }
    return runner_->lastTransfer()->first.isUndoable(now());
}

// Looks the action up in the lists of this moment, so a click from an outdated view does nothing
// if the action is no longer offered or is now disabled.
void ShelfActionColumnModel::perform(const QString& action, QQuickItem* anchor) {
    const auto chosen = shelfActionFromString(action);
    if (!chosen || !runner_) {
        return;
    }
    for (const Tile& tile : tileList() + moreList()) {
        if (tile.action == *chosen) {
            if (tile.enabled) {
                runner_->perform(*chosen, targets(), anchor);
            }
            return;
        }
    }
}

std::unique_ptr<QMenu> ShelfActionColumnModel::moreMenu(QQuickItem* anchor) {
    const QList<Tile> more = moreList();
    if (more.isEmpty()) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>();
    // The items are fixed when the menu is built, so an entry acts on what the menu was opened for
    // even if the selection changes meanwhile. perform, in contrast, reads the targets at the
    // click.
    const QList<ShelfItem> items = targets();
    // The runner or the anchor may be destroyed while the menu is open, so the entries hold both
    // weakly.
    QPointer<ShelfActionRunner> runner = runner_;
    QPointer<QQuickItem> at(anchor);
    for (const Tile& tile : more) {
        QAction* entry = menu->addAction(ShelfActions::title(tile.action));
        entry->setEnabled(tile.enabled);
        const ShelfAction action = tile.action;
        connect(entry, &QAction::triggered, this, [runner, action, items, at] {
            if (runner) {
                runner->perform(action, items, at.data());
            }
        });
    }
    if (runner_) {
        runner_->watchMenu(*menu);
    }
    return menu;
}

void ShelfActionColumnModel::showMore(QQuickItem* anchor) {
    std::unique_ptr<QMenu> menu = moreMenu(anchor);
    if (!menu) {
        return;
    }
    const QPoint at = anchor ? anchor->mapToGlobal(QPointF(0, anchor->height())).toPoint() : QCursor::pos();
    if (env_.popMenu) {
        env_.popMenu(std::move(menu), at);
        return;
    }
    // popup returns at once, so the menu must outlive this function and is released from its
    // owner. deleteLater puts the deletion off to the event loop, as the menu is still running its
    // own code when it signals that it hides.
    QMenu* shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    connect(shown, &QMenu::aboutToHide, shown, &QObject::deleteLater);
    shown->popup(at);
}

void ShelfActionColumnModel::airDropAll() {
    if (!env_.airDropAvailable || !store_ || !env_.airDropFiles) {
        return;
    }
    QStringList paths;
    for (const ShelfItem& item : store_->shelf().items()) {
        paths.append(item.path);
    }
    env_.airDropFiles(paths);
}

void ShelfActionColumnModel::clearShelf() {
    // The focus goes first, so that listeners to the store's change do not find it naming a
    // removed item.
    if (notch_) {
        notch_->setShelfFocus(std::nullopt);
    }
    if (store_) {
        store_->removeAllItems();
        store_->save();
    }
}

void ShelfActionColumnModel::undo() {
    // Checked again at the click, because the undo window may have closed since the button was
    // shown.
    if (runner_ && showsUndo()) {
        runner_->undoLastTransfer();
    }
}

void ShelfActionColumnModel::cancelJob() {
    if (ShelfJob* running = job()) {
        running->cancel();
    }
}

}  // namespace orbly
