/*
 * Presents the shelf to the tab's view and turns the view's gestures into calls on the store, the
 * runner and the interaction. Signals from the store, the notch, the runner and the settings come
 * in through the constructor's connections and go out again as this model's own. The store's
 * selection and the notch's shelf focus are kept in step by `syncFocus` and `followSelection`,
 * which each write only when the other side differs. Hover marks for the jar and the wells are
 * kept here and mirrored into the store, so they have to be released when the view goes, which
 * `disappear` does.
 */
#include "app/shelf/shelf_tab_model.h"

#include "app/shelf/shelf_action_column_model.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_items_model.h"
#include "app/shelf/shelf_quick_look.h"
#include "app/shelf/shelf_store.h"
#include "app/shelf/shelf_view_rules.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/qml_ownership.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"

#include <QDir>
#include <QVariantMap>

namespace orbly {

namespace {

QVariantMap targetMap(const DropTarget& target) {
    return {{QStringLiteral("id"), target.id},
            {QStringLiteral("title"), target.kind.title()},
            {QStringLiteral("symbol"), target.kind.symbolName()}};
}

}  // namespace

ShelfTabModel::ShelfTabModel(Environment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      store_(env_.store),
      runner_(env_.runner),
      notch_(env_.notch),
      items_(std::make_unique<ShelfItemsModel>()),
      home_(QDir::homePath()) {
    // The column is filled from `env_`, because the constructor's parameter has already been moved
    // from.
    ShelfActionColumnModel::Environment column;
    column.store = env_.store;
    column.runner = env_.runner;
    column.notch = env_.notch;
    column.airDropAvailable = env_.airDropAvailable;
    column.now = env_.now;
    column_ = std::make_unique<ShelfActionColumnModel>(std::move(column));
    if (env_.makeInteraction) {
        interaction_ = env_.makeInteraction(this);
    }
    if (store_) {
        items_->update(store_->shelf().items());
        // The starting focus is remembered, so that the first selection change reports a new focus
        // only if it really differs.
        lastFocus_ = store_->selection().focus;
        connect(store_, &AppShelfStore::shelfChanged, this, [this] {
            // The count has to be taken before the update, since the ripple depends on the
            // difference: going from 3 rows to 4 ripples, going from 4 to 3 or staying at 3 does
            // not.
            const int before = int(items_->rowCount());
            items_->update(store_->shelf().items());
            const int after = int(items_->rowCount());
            // An arrival ripples the jar; a departure or a reorder does not.
            if (after > before && !reduceMotion_) {
                ++ripple_;
                Q_EMIT rippleChanged();
            }
            Q_EMIT shelfChanged();
        });
        connect(store_, &AppShelfStore::selectionChanged, this, [this] {
            // The counter goes up before the signal, so whoever answers the signal reads the new
            // number.
            ++selectionRevision_;
            Q_EMIT selectionChanged();
            if (store_->selection().focus != lastFocus_) {
                lastFocus_ = store_->selection().focus;
                Q_EMIT focusChanged();
            }
            // This comes last, because it may change the notch's focus, and that signal leads back
            // into this model.
            followSelection();
        });
        // The payload decides which targets are visible, and the jar's outline depends on whether
        // the wells show, so both are announced.
        connect(store_, &AppShelfStore::dragPayloadChanged, this, [this] {
            Q_EMIT targetsChanged();
            Q_EMIT jarLookChanged();
        });
    }
    if (notch_) {
        // With nothing selected in the store, `isSelected` answers from the notch's focus. A
        // change of that focus can therefore alter the look of pebbles even when `syncFocus`
        // leaves the store alone.
        connect(notch_, &NotchViewModel::shelfFocusChanged, this, [this] {
            ++selectionRevision_;
            Q_EMIT selectionChanged();
            syncFocus();
        });
    }
    if (runner_) {
        connect(runner_, &ShelfActionRunner::jobsChanged, this, [this] {
            ++jobsRevision_;
            Q_EMIT jobsChanged();
        });
    }
    if (env_.settings) {
        connect(env_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
            // An empty list names no key, so it is taken as a change that may concern the drop
            // targets too.
            if (keys.isEmpty() || keys.contains(QString::fromLatin1(ShelfDefaults::dropTargetsKey))) {
                Q_EMIT targetsChanged();
                Q_EMIT jarLookChanged();
            }
        });
    }
    // The view appears: the shelf focus names what to show.
    syncFocus();
}

ShelfTabModel::~ShelfTabModel() {
    // The store can outlive this tab. Without this, a zone still hovered would stay in the store's
    // set, and the store would go on reporting a drop target.
    disappear();
}

QObject* ShelfTabModel::itemsObject() const {
    return cppOwned(items_.get());
}

int ShelfTabModel::count() const {
    return int(items_->rowCount());
}

QObject* ShelfTabModel::interactionObject() const {
    return interaction_.data();
}

QObject* ShelfTabModel::columnObject() const {
    return cppOwned(column_.get());
}

// Without settings, without a stored value or with one that does not decode, the standard list is
// used, so callers get a list in each case.
DropTargetList ShelfTabModel::storedList() const {
    if (env_.settings) {
        if (const auto text = env_.settings->stringValue(QString::fromLatin1(ShelfDefaults::dropTargetsKey))) {
            if (auto list = DropTargetList::decode(*text)) {
                return *list;
            }
        }
    }
    return DropTargetList::defaultList();
}

QList<DropTarget> ShelfTabModel::visibleTargets() const {
    return store_ ? storedList().visibleTargets(store_->dragPayload(), env_.airDropAvailable) : QList<DropTarget>{};
}

QVariantList ShelfTabModel::visibleTargetsList() const {
    QVariantList list;
    for (const DropTarget& target : visibleTargets()) {
        list.append(targetMap(target));
    }
    return list;
}

void ShelfTabModel::setJarTargeted(bool targeted) {
    if (targeted == jarTargeted_) {
        return;
    }
    jarTargeted_ = targeted;
    if (store_) {
        store_->setTargeted(QStringLiteral("jar"), targeted);
    }
    Q_EMIT jarTargetedChanged();
    Q_EMIT jarLookChanged();
}

double ShelfTabModel::jarOutlineOpacity() const {
    return wellsShowing() && jarTargeted_ ? 0.85 : 0;
}

void ShelfTabModel::setReduceMotion(bool value) {
    if (value != reduceMotion_) {
        reduceMotion_ = value;
        Q_EMIT reduceMotionChanged();
    }
}

QUuid ShelfTabModel::focus() const {
    return store_ && store_->selection().focus ? AppShelfStore::toQUuid(*store_->selection().focus) : QUuid();
}

// Turns an id from the view into the store's own, if the item is still on the shelf. A result also
// proves that `store_` is there, which is why the callers use `store_` without testing it again.
std::optional<Uuid> ShelfTabModel::known(const QUuid& id) const {
    if (!store_ || id.isNull()) {
        return std::nullopt;
    }
    for (const ShelfItem& item : store_->shelf().items()) {
        if (AppShelfStore::toQUuid(item.id) == id) {
            return item.id;
        }
    }
    return std::nullopt;
}

// The position is the one in the store's order, and -1 stands for an unknown id or no store.
int ShelfTabModel::indexOf(const QUuid& id) const {
    if (!store_) {
        return -1;
    }
    const QList<ShelfItem>& items = store_->shelf().items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (AppShelfStore::toQUuid(items[i].id) == id) {
            return int(i);
        }
    }
    return -1;
}

bool ShelfTabModel::isSelected(const QUuid& id) const {
    if (!store_) {
        return false;
    }
    const ShelfSelection& selection = store_->selection();
    if (const auto uuid = known(id); uuid && selection.contains(*uuid)) {
        return true;
    }
    // The notch's focus counts only while the store's selection is empty. If A is selected and the
    // notch names B, B is not shown as selected.
    return selection.isEmpty() && notch_ && notch_->shelfFocus() == id;
}

bool ShelfTabModel::isFocused(const QUuid& id) const {
    if (!store_) {
        return false;
    }
    const ShelfSelection& selection = store_->selection();
    // The focus is marked only among two or more selected items; with a single one, the selection
    // already shows which it is.
    return selection.focus && AppShelfStore::toQUuid(*selection.focus) == id && selection.selected.size() >= 2;
}

QObject* ShelfTabModel::job(const QUuid& id) const {
    const auto uuid = known(id);
    return uuid && runner_ ? runner_->job(*uuid) : nullptr;
}

QString ShelfTabModel::helpText(const QUuid& id) const {
    const auto uuid = known(id);
    if (!uuid) {
        return {};
    }
    for (const ShelfItem& item : store_->shelf().items()) {
        if (item.id == *uuid) {
            return ShelfViewRules::pebbleHelp(item.path, home_, job(id) != nullptr);
        }
    }
    return {};
}

QString ShelfTabModel::accessibilityValue(const QUuid& id) const {
    return ShelfViewRules::pebbleAccessibilityValue(job(id) != nullptr);
}

// An id that has left the shelf is ignored. Setting the selection emits the store's signal, and
// through `followSelection` the notch's focus moves along.
void ShelfTabModel::activate(const QUuid& id) {
    if (const auto uuid = known(id)) {
        ShelfSelection selection = store_->selection();
        selection.selectOnly(*uuid);
        store_->setSelection(selection);
    }
}

void ShelfTabModel::preview(const QUuid& id) {
    if (!known(id) || !interaction_) {
        return;
    }
    // The pebble is selected before the preview toggles, so the selection already names it at that
    // moment.
    activate(id);
    interaction_->quickLook().toggle();
}

void ShelfTabModel::removeItem(const QUuid& id) {
    if (const auto uuid = known(id)) {
        store_->remove({*uuid});
    }
}

void ShelfTabModel::openItem(const QUuid& id) {
    const auto uuid = known(id);
    if (!uuid || !interaction_) {
        return;
    }
    for (const ShelfItem& item : store_->shelf().items()) {
        if (item.id == *uuid) {
            interaction_->openItem(item);
            return;
        }
    }
}

bool ShelfTabModel::acceptDroppedData(const QStringList& formats, const QVariantList& bytes) {
    haptic(platform::HapticPattern::levelChange);
    if (!store_) {
        return false;
    }
    DropData drop;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        // Formats and bytes are paired by position. With three formats and two byte entries, the
        // third format is passed on with empty data, and its index does not run past the end.
        drop.formats.append({formats[i], i < bytes.size() ? bytes[i].toByteArray() : QByteArray()});
    }
    return store_->acceptDrop(drop, std::nullopt);
}

void ShelfTabModel::backgroundTap() {
    if (store_) {
        // The selection is changed on a copy and set back, because only `setSelection` tells the
        // listeners.
        ShelfSelection selection = store_->selection();
        selection.clear();
        store_->setSelection(selection);
    }
    if (interaction_) {
        interaction_->focusKeyView();
    }
}

// Calling this twice does no harm: the jar's setter ignores an unchanged value, and the list of
// wells is empty the second time. The store's keys are released before the list is cleared, as the
// list is the only record here of which ones to release.
void ShelfTabModel::disappear() {
    setJarTargeted(false);
    for (const QString& id : std::as_const(wellsTargeted_)) {
        if (store_) {
            store_->setTargeted(ShelfViewRules::wellKey(id), false);
        }
    }
    wellsTargeted_.clear();
    if (interaction_) {
        interaction_->clearDropMarker();
    }
}

void ShelfTabModel::setWellTargeted(const QString& targetID, bool targeted) {
    // A repeated enter or leave stops here, so an id is in the list at most once and the haptic
    // plays once for each entry.
    if (targeted == wellsTargeted_.contains(targetID)) {
        return;
    }
    if (targeted) {
        wellsTargeted_.append(targetID);
        haptic(platform::HapticPattern::alignment);
    } else {
        wellsTargeted_.removeAll(targetID);
    }
    if (store_) {
        store_->setTargeted(ShelfViewRules::wellKey(targetID), targeted);
    }
}

bool ShelfTabModel::dropOnWell(const QString& targetID, const QList<QUrl>& urls, QQuickItem* anchor) {
    haptic(platform::HapticPattern::levelChange);
    // The drag has ended by the time its drop arrives, so the wells are no longer
    // "visible": the well's target is looked up in the stored list.
    std::optional<DropTarget> target;
    const DropTargetList list = storedList();
    for (const DropTarget& candidate : list.targets()) {
        // A well that was switched off in the stored list gives no target, so a drop on it is
        // refused.
        if (candidate.id == targetID && candidate.enabled) {
            target = candidate;
        }
    }
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        // Other addresses are left out without refusing the drop: of one file and one web link,
        // the file alone is passed on.
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    // No file (a source that gave no addresses, or none of a file) or no target: the
    // source hears a refusal.
    if (files.isEmpty() || !target || !runner_) {
        qCWarning(lcShelf).noquote() << "a drop on the well" << targetID << "took no file of" << urls.size();
        return false;
    }
    runner_->performDrop(files, target->kind, anchor);
    // True means that the files were handed to the runner, not that the action has finished or
    // succeeded.
    return true;
}

void ShelfTabModel::syncFocus() {
    if (!store_ || !notch_ || !notch_->shelfFocus()) {
        return;
    }
    const auto uuid = known(*notch_->shelfFocus());
    // A focus inside the selection leaves it untouched, so a selection of several survives. With A
    // and B selected, a focus on B keeps both, while a focus on C selects C alone. This test also
    // ends the round trip when `followSelection` has just set the focus.
    if (!uuid || store_->selection().contains(*uuid)) {
        return;
    }
    ShelfSelection selection = store_->selection();
    selection.selectOnly(*uuid);
    store_->setSelection(selection);
}

void ShelfTabModel::followSelection() {
    if (!store_ || !notch_) {
        return;
    }
    const ShelfSelection& selection = store_->selection();
    // With an empty selection this stays without a value, and the notch's focus is cleared.
    std::optional<QUuid> wanted;
    if (!selection.isEmpty() && selection.focus) {
        wanted = AppShelfStore::toQUuid(*selection.focus);
    }
    // Only a differing value is written, so the two directions do not keep setting each other off.
    if (notch_->shelfFocus() != wanted) {
        notch_->setShelfFocus(wanted);
    }
}

void ShelfTabModel::haptic(platform::HapticPattern pattern) const {
    // A function given in the environment takes the place of the real feedback. Otherwise the
    // notch's own look plays it, or the shared one when there is no notch.
    if (env_.haptic) {
        env_.haptic(pattern);
    } else {
        (notch_ ? notch_->look() : NotchLook::shared()).performHaptic(pattern);
    }
}

}  // namespace orbly
