/*
 * Connects the clipboard service to the QML views. The base model holds the service and answers
 * its signals with a rebuild followed by a change signal, after which bound views read the
 * properties again. Input takes the opposite path: the models call the service or write its
 * settings, and the views follow once the service signals back. The tab model works out most
 * values on demand from the service's filter and history, but its card list keeps rows of its own
 * and is edited step by step towards each new result.
 */
#include "app/clipboard/clipboard_view_models.h"

#include "app/clipboard/clipboard_image_item.h"
#include "app/clipboard/clipboard_service.h"
#include "app/shell/accessible_element.h"
#include "app/shell/notch_look.h"
#include "kit/clipboard/clipboard_intake.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QGuiApplication>
#include <QMenu>
#include <QQmlEngine>

namespace orbly {

namespace R = ClipboardViewRules;

namespace {

QString idText(const Uuid& id) {
    return QString::fromStdString(id.toString());
}

// One presenter shared by all models and created on first use. It starts out empty, which makes
// showMenu open a real popup.
ClipboardViewModel::MenuPresenter& menuPresenter() {
    static ClipboardViewModel::MenuPresenter presenter;
    return presenter;
}

}  // namespace

// --- Look ---------------------------------------------------------------------------------

ClipboardLook::ClipboardLook(QObject* parent) : QObject(parent) {
    // Forwarding the signal is enough, because the opacity getters ask for the contrast setting on
    // each read and nothing is cached here.
    connect(&NotchLook::shared(), &NotchLook::increaseContrastChanged, this, &ClipboardLook::changed);
}

QColor ClipboardLook::accent() {
    return NotchLook::accent();
}

double ClipboardLook::secondary() const {
    return R::secondaryOpacity(NotchLook::shared().increaseContrast());
}

double ClipboardLook::emptySymbol() const {
    return R::emptySymbolOpacity(NotchLook::shared().increaseContrast());
}

// --- Shared -------------------------------------------------------------------------------

// Without a service the model shows nothing and every action does nothing.
ClipboardViewModel::ClipboardViewModel(QObject* parent) : QObject(parent) {
    // The copy times are measured against a snapshot's date when one is set.
    connect(&NotchLook::shared(), &NotchLook::snapshotDateChanged, this, [this] {
        rebuild();
        Q_EMIT changed();
    });
}

AppClipboardService* ClipboardViewModel::service() const {
    return service_;
}

QObject* ClipboardViewModel::serviceObject() const {
    return service_;
}

void ClipboardViewModel::setServiceObject(QObject* service) {
    // The cast gives null for an object of another type, so handing in a wrong object detaches the
    // model just as null does. Handing in the current service again keeps its connections.
    auto* clipboard = qobject_cast<AppClipboardService*>(service);
    if (clipboard != service_) {
        attach(clipboard);
    }
}

void ClipboardViewModel::attach(AppClipboardService* service) {
    // The old service's connections go first. Otherwise a replaced service that is still alive
    // would keep redrawing this model.
    for (const QMetaObject::Connection& connection : std::as_const(connections_)) {
        disconnect(connection);
    }
    connections_.clear();
    service_ = service;
    if (service_) {
        const auto redraw = [this] {
            rebuild();
            Q_EMIT changed();
        };
        // A service that goes leaves the model empty rather than showing what it last read.
        connections_ << connect(service_, &QObject::destroyed, this, [this] { attach(nullptr); });
        // The settings store is a separate sender, so it needs its own connection for values read
        // straight from it. One action may set off several of these signals; the repeated rebuilds
        // cost time but end in the same state.
        connections_ << connect(service_, &AppClipboardService::historyChanged, this, redraw)
                     << connect(service_, &AppClipboardService::filterChanged, this, redraw)
                     << connect(service_, &AppClipboardService::thumbnailsChanged, this, redraw)
                     << connect(service_, &AppClipboardService::justCopiedIDChanged, this, redraw)
                     << connect(service_, &AppClipboardService::historyEnabledChanged, this, redraw)
                     << connect(service_, &AppClipboardService::canPasteChanged, this, redraw)
                     << connect(&service_->settings(), &SettingsStore::changed, this, redraw);
    }
    // Runs for a null service too, which is what empties the model. It precedes both signals so
    // that a view reading in response finds the new state.
    rebuild();
    Q_EMIT serviceChanged();
    Q_EMIT changed();
}

bool ClipboardViewModel::canPaste() const {
    return service_ && service_->canPaste();
}

void ClipboardViewModel::setMenuPresenter(MenuPresenter presenter) {
    menuPresenter() = std::move(presenter);
}

// Accessibility actions arrive by title, so the title is mapped back to an id here. The first
// match wins, and an unknown title does nothing.
void ClipboardViewModel::triggerAction(const QString& title) {
    for (const R::MenuEntry& entry : actionEntries()) {
        if (entry.title == title) {
            trigger(entry.id);
            return;
        }
    }
}

void ClipboardViewModel::showMenu(QPointF globalPosition) {
    const QList<R::MenuEntry> entries = menuEntries();
    if (entries.isEmpty()) {
        return;
    }
    if (menuPresenter()) {
        menuPresenter()(entries);
        return;
    }
    auto* menu = new QMenu;
    // The menu has no parent, so closing it is what frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const R::MenuEntry& entry : entries) {
        if (entry.id.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        // The action needs its own copy of the id: popup returns at once, and the entries are gone
        // by the time the user chooses. With the model as the connection's context, a choice made
        // after the model is destroyed does nothing.
        const QString id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { trigger(id); });
    }
    menu->popup(globalPosition.toPoint());
}

QVariantList ClipboardViewModel::forView(const QList<R::MenuEntry>& entries) {
    QVariantList list;
    for (const R::MenuEntry& entry : entries) {
        list.append(QVariantMap{{QStringLiteral("id"), entry.id}, {QStringLiteral("title"), entry.title}});
    }
    return list;
}

QStringList ClipboardViewModel::titles(const QList<R::MenuEntry>& entries) {
    QStringList list;
    for (const R::MenuEntry& entry : entries) {
        list.append(entry.title);
    }
    return list;
}

void ClipboardViewModel::paste(const ClipboardItem& item) const {
    if (!service_) {
        return;
    }
    // Checks the permission again first, so the decision below doesn't rest on an old answer. The
    // copy is attempted even without permission, which still lets the user paste by hand; only the
    // collapse and the paste depend on both results.
    service_->refreshCanPaste();
    const bool allowed = service_->canPaste();
    const bool copied = service_->copyBack(item);
    if (!allowed || !copied) {
        return;
    }
    if (service_->onRequestCollapse) {
        service_->onRequestCollapse();
    }
    if (ClipboardPaster* paster = service_->paster()) {
        paster->paste();
    }
}

// Compares ids in the same text form that the views receive. The result is a copy, so it stays
// valid when the history changes afterwards.
std::optional<ClipboardItem> ClipboardViewModel::findItem(const QString& id) const {
    if (!service_ || id.isEmpty()) {
        return std::nullopt;
    }
    for (const ClipboardItem& item : service_->history().items()) {
        if (idText(item.id) == id) {
            return item;
        }
    }
    return std::nullopt;
}

// --- Tab ----------------------------------------------------------------------------------

int ClipboardShownList::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ClipboardShownList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) {
        return {};
    }
    const Row& row = rows_.at(index.row());
    return role == Qt::UserRole ? QVariant(row.id) : role == Qt::UserRole + 1 ? QVariant(row.secret) : QVariant();
}

QHash<int, QByteArray> ClipboardShownList::roleNames() const {
    return {{Qt::UserRole, "itemId"}, {Qt::UserRole + 1, "secret"}};
}

// Turns the current rows into the target with single removals, moves and insertions. With A B C D
// and target D B E, the first pass removes C and then A, leaving B D. Place 0 wants D, found at 1,
// so it moves up to give D B; place 1 already fits; place 2 wants E, which is not found and is
// inserted. Rows must be unique, or a surplus copy would stay at the end. Equality includes the
// secret flag, so an item whose flag changes is removed and inserted anew.
void ClipboardShownList::update(const QList<Row>& target) {
    // Rows that leave, from the end so the indices stay valid.
    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        if (!target.contains(rows_.at(i))) {
            beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
            rows_.removeAt(i);
            endRemoveRows();
        }
    }
    // Then each place in order: a row further down moves up, a new one is inserted.
    for (qsizetype i = 0; i < target.size(); ++i) {
        if (i < rows_.size() && rows_.at(i) == target.at(i)) {
            continue;
        }
        // Places before i are settled, so the search starts at i. Row i itself didn't match, which
        // leaves either a later index or -1 for a new row.
        const qsizetype from = rows_.indexOf(target.at(i), i);
        if (from > i) {
            // For a move upwards the destination is the final index, so i needs no adjustment.
            // Each change must sit between its begin and end calls, or attached views lose track
            // of the rows.
            beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(i));
            rows_.move(from, i);
            endMoveRows();
        } else {
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
            rows_.insert(i, target.at(i));
            endInsertRows();
        }
    }
}

ClipboardTabModel::ClipboardTabModel(QObject* parent) : ClipboardViewModel(parent) {
    // The base constructor can't reach this class's override, so the first rebuild is made here.
    rebuild();
}

void ClipboardTabModel::setScrollOffset(double offset) {
    if (offset == scrollOffset_) {
        return;
    }
    scrollOffset_ = offset;
    // Has a signal of its own so that scrolling doesn't make the views read all the other
    // properties again.
    Q_EMIT scrollOffsetChanged();
}

bool ClipboardTabModel::historyEnabled() const {
    return service() && service()->historyEnabled();
}

QString ClipboardTabModel::query() const {
    return service() ? service()->filter().query : QString();
}

void ClipboardTabModel::setQuery(const QString& query) {
    if (!service() || service()->filter().query == query) {
        return;
    }
    // Edits a copy of the whole filter so that the chosen scope survives a new query. The equality
    // check above stops a text field bound both ways from setting the same query again.
    ClipboardFilter filter = service()->filter();
    filter.query = query;
    service()->setFilter(filter);
}

QString ClipboardTabModel::scope() const {
    return toString(service() ? service()->filter().scope : ClipboardScope::all);
}

void ClipboardTabModel::setScope(const QString& scope) {
    // Text that names no scope is ignored and the current scope stays.
    const std::optional<ClipboardScope> chosen = clipboardScopeFromString(scope);
    if (!service() || !chosen || service()->filter().scope == *chosen) {
        return;
    }
    ClipboardFilter filter = service()->filter();
    filter.scope = *chosen;
    service()->setFilter(filter);
}

QVariantList ClipboardTabModel::scopes() const {
    const ClipboardScope selected = service() ? service()->filter().scope : ClipboardScope::all;
    QVariantList list;
    for (const ClipboardScope scope : kAllClipboardScopes) {
        list.append(QVariantMap{{QStringLiteral("scope"), toString(scope)},
                                {QStringLiteral("symbol"), R::scopeSymbol(scope)},
                                {QStringLiteral("title"), title(scope)},
                                {QStringLiteral("selected"), scope == selected}});
    }
    return list;
}

// Filters the history again on each call, so callers that need the list more than once should keep
// the result.
QList<ClipboardItem> ClipboardTabModel::shownItems() const {
    if (!service()) {
        return {};
    }
    return service()->filter().apply(service()->history().items());
}

QVariantList ClipboardTabModel::shown() const {
    QVariantList list;
    for (const ClipboardItem& item : shownItems()) {
        list.append(QVariantMap{{QStringLiteral("id"), idText(item.id)},
                                {QStringLiteral("secret"), item.secret.has_value()}});
    }
    return list;
}

// Uses the same items and order as shown(), but hands them to the list as a target so that
// unchanged cards stay in place.
void ClipboardTabModel::rebuild() {
    QList<ClipboardShownList::Row> rows;
    for (const ClipboardItem& item : shownItems()) {
        rows.append({idText(item.id), item.secret.has_value()});
    }
    cards_.update(rows);
}

bool ClipboardTabModel::clearEnabled() const {
    return service() && R::clearEnabled(service()->history());
}

bool ClipboardTabModel::showsClearSearch() const {
    return R::showsClearSearch(query());
}

QString ClipboardTabModel::searchHelp() const {
    return R::searchHelp(canPaste());
}

R::EmptyState ClipboardTabModel::state() const {
    if (!service()) {
        // A missing service looks the same as a switched-off history.
        return R::EmptyState::historyOff;
    }
    return R::emptyState(service()->historyEnabled(), service()->history().items(), shownItems());
}

QString ClipboardTabModel::emptyState() const {
    switch (state()) {
    case R::EmptyState::historyOff:
        return QStringLiteral("historyOff");
    case R::EmptyState::emptyHistory:
        return QStringLiteral("emptyHistory");
    case R::EmptyState::noMatch:
        return QStringLiteral("noMatch");
    case R::EmptyState::none:
        break;
    }
    return {};
}

QString ClipboardTabModel::emptySymbol() const {
    return R::emptySymbol(state());
}

QString ClipboardTabModel::emptyTitle() const {
    return R::emptyTitle(state());
}

void ClipboardTabModel::clearSearch() {
    setQuery(QString());
}

void ClipboardTabModel::clear() {
    if (service() && clearEnabled()) {
        service()->clear();
    }
}

void ClipboardTabModel::turnOn() {
    if (service()) {
        // Only the store is written. historyEnabled() reads the service, so the tab keeps its old
        // state until the service itself reports the change.
        service()->settings().setValue(OrblyDefaults::clipboardHistoryEnabled, true);
    }
}

void ClipboardTabModel::submitSearch() {
    if (!service()) {
        return;
    }
    // The optional holds its own copy of the item, since the filtered list is a temporary that
    // ends with this condition. When nothing can be picked, a beep answers the key press.
    if (const std::optional<ClipboardItem> item = R::firstPick(shownItems())) {
        service()->choose(*item, false, true);
    } else {
        service()->beep();
    }
}

void ClipboardTabModel::refreshCanPaste() {
    if (service()) {
        service()->refreshCanPaste();
    }
}

// --- Registration -------------------------------------------------------------------------

void registerClipboardQmlTypes() {
    // A repeated call returns here, so the types and the accessibility factory are registered
    // once.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Clipboard";
    qmlRegisterType<ClipboardTabModel>(uri, 1, 0, "ClipboardTabModel");
    qmlRegisterType<ClipboardCardModel>(uri, 1, 0, "ClipboardCardModel");
    qmlRegisterType<ClipboardSecretCardModel>(uri, 1, 0, "ClipboardSecretCardModel");
    qmlRegisterType<ClipboardSettingsRowsModel>(uri, 1, 0, "ClipboardSettingsRowsModel");
    qmlRegisterType<AccessibleElementItem>(uri, 1, 0, "ClipboardAccessible");
    qmlRegisterType<ClipboardImageItem>(uri, 1, 0, "ClipboardImage");
    // The engine calls this factory when the singleton is first used and then owns the object, so
    // it must return a new one each time, never a shared instance.
    qmlRegisterSingletonType<ClipboardLook>(uri, 1, 0, "ClipboardLook",
                                            [](QQmlEngine*, QJSEngine*) -> QObject* { return new ClipboardLook; });
    AccessibleElementItem::installFactory();
}

}  // namespace orbly
