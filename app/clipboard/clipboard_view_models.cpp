#include "app/clipboard/clipboard_view_models.h"

#include "app/clipboard/clipboard_accessible.h"
#include "app/clipboard/clipboard_service.h"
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

ClipboardViewModel::MenuPresenter& menuPresenter() {
    static ClipboardViewModel::MenuPresenter presenter;
    return presenter;
}

bool altHeld(int modifiers) {
    return (modifiers & Qt::AltModifier) != 0;
}

std::optional<ClipboardSmartAction> smartActionOf(const QString& id) {
    if (!id.startsWith(R::kSmartPrefix)) {
        return std::nullopt;
    }
    return clipboardSmartActionFromString(QStringView(id).mid(R::kSmartPrefix.size()));
}

}  // namespace

// --- Look ---------------------------------------------------------------------------------

ClipboardLook::ClipboardLook(QObject* parent) : QObject(parent) {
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
    auto* clipboard = qobject_cast<AppClipboardService*>(service);
    if (clipboard != service_) {
        attach(clipboard);
    }
}

void ClipboardViewModel::attach(AppClipboardService* service) {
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
        connections_ << connect(service_, &AppClipboardService::historyChanged, this, redraw)
                     << connect(service_, &AppClipboardService::filterChanged, this, redraw)
                     << connect(service_, &AppClipboardService::thumbnailsChanged, this, redraw)
                     << connect(service_, &AppClipboardService::justCopiedIDChanged, this, redraw)
                     << connect(service_, &AppClipboardService::historyEnabledChanged, this, redraw)
                     << connect(service_, &AppClipboardService::canPasteChanged, this, redraw)
                     << connect(&service_->settings(), &SettingsStore::changed, this, redraw);
    }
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const R::MenuEntry& entry : entries) {
        if (entry.id.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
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
        const qsizetype from = rows_.indexOf(target.at(i), i);
        if (from > i) {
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
    rebuild();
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
    ClipboardFilter filter = service()->filter();
    filter.query = query;
    service()->setFilter(filter);
}

QString ClipboardTabModel::scope() const {
    return toString(service() ? service()->filter().scope : ClipboardScope::all);
}

void ClipboardTabModel::setScope(const QString& scope) {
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
        service()->settings().setValue(OrblyDefaults::clipboardHistoryEnabled, true);
    }
}

void ClipboardTabModel::submitSearch() {
    if (!service()) {
        return;
    }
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

// --- Card ---------------------------------------------------------------------------------

ClipboardCardModel::ClipboardCardModel(QObject* parent) : ClipboardViewModel(parent) {}

void ClipboardCardModel::setItemId(const QString& id) {
    if (id == itemId_) {
        return;
    }
    itemId_ = id;
    rebuild();
    Q_EMIT changed();
}

void ClipboardCardModel::rebuild() {
    item_ = findItem(itemId_);
    // What the card draws, for the end-to-end tests: the preview's kind, and a swatch's
    // colour; never the copied text.
    QString description = previewKind();
    if (description == u"swatch") {
        description += u' ' + swatchColor().name(QColor::HexArgb);
    }
    if (description != described_) {
        described_ = description;
        if (!description.isEmpty()) {
            qCDebug(lcClipboard).noquote() << "clipboard card:" << description;
        }
    }
}

QString ClipboardCardModel::previewKind() const {
    if (!item_) {
        return {};
    }
    switch (R::previewKind(*item_)) {
    case R::PreviewKind::swatch:
        return QStringLiteral("swatch");
    case R::PreviewKind::text:
        return QStringLiteral("text");
    case R::PreviewKind::link:
        return QStringLiteral("link");
    case R::PreviewKind::image:
        return QStringLiteral("image");
    case R::PreviewKind::files:
        return QStringLiteral("files");
    }
    return {};
}

QString ClipboardCardModel::text() const {
    if (!item_) {
        return {};
    }
    // Links show their whole string; the view cuts it in the middle.
    return item_->kind() == ClipboardContent::Kind::url ? item_->content.string()
                                                         : R::previewText(item_->content.string());
}

QString ClipboardCardModel::textStyle() const {
    return item_ ? R::textStyle(*item_).style : QString();
}

double ClipboardCardModel::textScale() const {
    return item_ ? R::textStyle(*item_).scale : 1;
}

int ClipboardCardModel::maxLines() const {
    return item_ ? R::textStyle(*item_).maxLines : 1;
}

QString ClipboardCardModel::linkLabel() const {
    return item_ && item_->kind() == ClipboardContent::Kind::url ? R::linkLabel(item_->content.string()) : QString();
}

QString ClipboardCardModel::fittedLink(const QFont& font, double width, int maxLines) const {
    return R::middleElided(text(), font, width, maxLines);
}

QColor ClipboardCardModel::swatchColor() const {
    if (!item_ || !item_->smart || !item_->smart->isColor()) {
        return {};
    }
    const ClipboardColor& color = std::get<ClipboardSmart::Color>(item_->smart->value).color;
    QColor result(color.red, color.green, color.blue);
    result.setAlphaF(static_cast<float>(color.alpha));
    return result;
}

QString ClipboardCardModel::swatchText() const {
    if (!item_ || !item_->smart || !item_->smart->isColor()) {
        return {};
    }
    const ClipboardColor& color = std::get<ClipboardSmart::Color>(item_->smart->value).color;
    return color.formatted(color.source);
}

bool ClipboardCardModel::hasThumbnail() const {
    return item_ && service() && service()->thumbnails().contains(item_->id);
}

QImage ClipboardCardModel::thumbnail() const {
    if (!hasThumbnail()) {
        return {};
    }
    return service()->thumbnails().at(item_->id);
}

QString ClipboardCardModel::fileIcon() const {
    if (!item_ || item_->kind() != ClipboardContent::Kind::files) {
        return {};
    }
    const QStringList& paths = item_->content.paths();
    return R::fileIconName(paths.isEmpty() ? QString() : paths.front());
}

QString ClipboardCardModel::summary() const {
    return item_ ? item_->content.summary() : QString();
}

QString ClipboardCardModel::folderLine() const {
    return item_ ? R::folderLine(item_->content) : QString();
}

QString ClipboardCardModel::footerSymbol() const {
    return item_ ? R::footerSymbol(*item_) : QString();
}

QString ClipboardCardModel::relativeTime() const {
    if (!item_ || !service()) {
        return {};
    }
    const QDateTime snapshot = NotchLook::shared().snapshotDate();
    const QDateTime now = snapshot.isValid()
                              ? snapshot
                              : QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(service()->wallNow() * 1000));
    return R::relativeTime(item_->copiedAt, now);
}

bool ClipboardCardModel::pinned() const {
    return item_ && item_->isPinned;
}

QString ClipboardCardModel::pinSymbol() const {
    return R::pinSymbol(pinned());
}

QString ClipboardCardModel::pinLabel() const {
    return R::pinLabel(pinned());
}

QString ClipboardCardModel::help() const {
    if (item_ && item_->kind() == ClipboardContent::Kind::image) {
        return R::imageHelp(item_->content.imageInfo());
    }
    return R::pickHelp(canPaste());
}

bool ClipboardCardModel::copied() const {
    return item_ && service() && service()->justCopiedID() == item_->id;
}

QString ClipboardCardModel::chipShortTitle() const {
    const std::optional<ClipboardSmartAction> action = item_ ? R::chipAction(*item_) : std::nullopt;
    return action ? shortTitle(*action) : QString();
}

QString ClipboardCardModel::chipTitle() const {
    const std::optional<ClipboardSmartAction> action = item_ ? R::chipAction(*item_) : std::nullopt;
    return action ? title(*action) : QString();
}

QString ClipboardCardModel::accessibleHint() {
    return L10n::string(QStringLiteral("Copies to the clipboard"));
}

QList<R::MenuEntry> ClipboardCardModel::menuEntries() const {
    return item_ ? R::cardMenu(*item_, canPaste()) : QList<R::MenuEntry>{};
}

QList<R::MenuEntry> ClipboardCardModel::actionEntries() const {
    return item_ ? R::cardActions(*item_, canPaste()) : QList<R::MenuEntry>{};
}

void ClipboardCardModel::pick(int modifiers) {
    if (item_ && service()) {
        service()->choose(*item_, altHeld(modifiers), false);
    }
}

void ClipboardCardModel::togglePin() {
    if (item_ && service()) {
        service()->togglePin(item_->id);
    }
}

void ClipboardCardModel::performChip() {
    const std::optional<ClipboardSmartAction> action = item_ ? R::chipAction(*item_) : std::nullopt;
    if (action && service()) {
        service()->performSmartAction(*action, *item_);
    }
}

void ClipboardCardModel::copyBack() {
    if (item_ && service()) {
        service()->copyBack(*item_);
    }
}

void ClipboardCardModel::trigger(const QString& id) {
    if (!item_ || !service()) {
        return;
    }
    // A copy: the service may change the history while acting.
    const ClipboardItem item = *item_;
    if (id == u"copy") {
        service()->copyBack(item);
    } else if (id == u"paste") {
        paste(item);
    } else if (id == u"open") {
        service()->open(item);
    } else if (id == u"pin") {
        service()->togglePin(item.id);
    } else if (id == u"delete") {
        service()->remove(item.id);
    } else if (const std::optional<ClipboardSmartAction> action = smartActionOf(id)) {
        service()->performSmartAction(*action, item);
    }
}

// --- Secret card --------------------------------------------------------------------------

ClipboardSecretCardModel::ClipboardSecretCardModel(QObject* parent) : ClipboardViewModel(parent) {}

void ClipboardSecretCardModel::setItemId(const QString& id) {
    if (id == itemId_) {
        return;
    }
    itemId_ = id;
    rebuild();
    Q_EMIT changed();
}

void ClipboardSecretCardModel::rebuild() {
    item_ = findItem(itemId_);
}

bool ClipboardSecretCardModel::kept() const {
    return exists() && item_->secret->kept;
}

QString ClipboardSecretCardModel::masked() const {
    return exists() ? item_->secret->masked : QString();
}

QString ClipboardSecretCardModel::kindName() const {
    return exists() ? displayName(item_->secret->kind) : QString();
}

QString ClipboardSecretCardModel::help() const {
    return exists() ? R::secretHelp(*item_->secret, canPaste()) : QString();
}

QString ClipboardSecretCardModel::accessibleLabel() const {
    return exists() ? R::secretAccessibleLabel(*item_->secret) : QString();
}

bool ClipboardSecretCardModel::copied() const {
    return item_ && service() && service()->justCopiedID() == item_->id;
}

QList<R::MenuEntry> ClipboardSecretCardModel::menuEntries() const {
    return exists() ? R::secretMenu(*item_->secret, canPaste()) : QList<R::MenuEntry>{};
}

QList<R::MenuEntry> ClipboardSecretCardModel::actionEntries() const {
    return exists() ? R::secretActions(*item_->secret) : QList<R::MenuEntry>{};
}

void ClipboardSecretCardModel::click(int modifiers) {
    if (kept() && service()) {
        service()->choose(*item_, altHeld(modifiers), false);
    }
}

void ClipboardSecretCardModel::clearSecret() {
    trigger(QStringLiteral("clearSecret"));
}

void ClipboardSecretCardModel::keep() {
    trigger(QStringLiteral("keep"));
}

void ClipboardSecretCardModel::trigger(const QString& id) {
    if (!exists() || !service()) {
        return;
    }
    const ClipboardItem item = *item_;
    const bool isKept = item.secret->kept;
    if (id == u"clearSecret") {
        service()->clearSecret(item.id);
    } else if (id == u"keep" && !isKept) {
        service()->keepSecret(item.id);
    } else if (id == u"copy" && isKept) {
        service()->copyBack(item);
    } else if (id == u"paste" && isKept) {
        paste(item);
    } else if (id == u"delete") {
        service()->remove(item.id);
    }
}

// --- Settings rows ------------------------------------------------------------------------

ClipboardSettingsRowsModel::ClipboardSettingsRowsModel(QObject* parent) : ClipboardViewModel(parent) {
    // A permission granted elsewhere shows once the app is active again.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                refresh();
            }
        });
    }
    refresh();
}

void ClipboardSettingsRowsModel::setHistoryEnabled(bool on) {
    if (on != historyEnabled_) {
        historyEnabled_ = on;
        Q_EMIT changed();
    }
}

QVariantList ClipboardSettingsRowsModel::sizes() {
    QVariantList list;
    for (const ClipboardHistorySize size : kAllClipboardHistorySizes) {
        list.append(QVariantMap{{QStringLiteral("raw"), QString::number(static_cast<int>(size))},
                                {QStringLiteral("title"), title(size)}});
    }
    return list;
}

int ClipboardSettingsRowsModel::size() const {
    if (!service()) {
        return static_cast<int>(ClipboardHistorySize::small);
    }
    return static_cast<int>(loadClipboardHistorySize(service()->settings()));
}

void ClipboardSettingsRowsModel::setSize(int count) {
    const std::optional<ClipboardHistorySize> size = clipboardHistorySizeFromRawValue(count);
    if (service() && size) {
        service()->settings().setValue(QString::fromLatin1(kClipboardHistorySizeKey),
                                       QVariant::fromValue<qint64>(static_cast<qint64>(*size)));
    }
}

bool ClipboardSettingsRowsModel::detectSecrets() const {
    const QString key = QString::fromLatin1(ClipboardIntake::detectSecretsKey);
    // A missing switch counts as on.
    return !service() || !service()->settings().value(key).isValid() || service()->settings().boolValue(key);
}

void ClipboardSettingsRowsModel::setDetectSecrets(bool on) {
    if (service()) {
        service()->settings().setValue(QString::fromLatin1(ClipboardIntake::detectSecretsKey), on);
    }
}

QString ClipboardSettingsRowsModel::accessHelp() {
    return L10n::string(QStringLiteral("Needs Accessibility access to send Ctrl+V to the app you're in."));
}

QString ClipboardSettingsRowsModel::detectSecretsHelp() {
    return L10n::string(QStringLiteral("Masks API keys and tokens, never saves them and removes them after 60 seconds"));
}

void ClipboardSettingsRowsModel::refresh() {
    if (service()) {
        service()->refreshCanPaste();
    }
    rebuild();
    Q_EMIT changed();
}

void ClipboardSettingsRowsModel::rebuild() {
    trusted_ = service() && service()->canPaste();
}

// --- Registration -------------------------------------------------------------------------

void registerClipboardQmlTypes() {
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
    qmlRegisterType<ClipboardAccessibleItem>(uri, 1, 0, "ClipboardAccessible");
    qmlRegisterType<ClipboardImageItem>(uri, 1, 0, "ClipboardImage");
    qmlRegisterSingletonType<ClipboardLook>(uri, 1, 0, "ClipboardLook",
                                            [](QQmlEngine*, QJSEngine*) -> QObject* { return new ClipboardLook; });
    installClipboardAccessibleFactory();
}

}  // namespace orbly
