#pragma once

#include "app/clipboard/clipboard_view_rules.h"
#include "app/shell/qml_ownership.h"
#include "kit/clipboard/clipboard_item.h"

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orbly {

class AppClipboardService;

// The clipboard views' colours and opacities; the secondary ones follow Increase Contrast.
class ClipboardLook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor tint READ tint CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor yellow READ yellow CONSTANT)
    Q_PROPERTY(double secondary READ secondary NOTIFY changed)
    Q_PROPERTY(double emptySymbol READ emptySymbol NOTIFY changed)
public:
    explicit ClipboardLook(QObject* parent = nullptr);
    // The secret card's warning colour.
    static QColor tint() { return QColor::fromRgbF(1.0f, 0.36f, 0.33f); }
    static QColor accent();
    static QColor yellow() { return QColor(255, 204, 0); }
    double secondary() const;
    double emptySymbol() const;
    Q_INVOKABLE static double secretFill(bool hovering, bool kept) {
        return ClipboardViewRules::secretFill(hovering, kept);
    }

Q_SIGNALS:
    void changed();
};

// What every clipboard view model shares: the service it reads (handed in; none shows
// nothing and does nothing), a redraw signal, the card's Paste and the context menu.
class ClipboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* service READ serviceObject WRITE setServiceObject NOTIFY serviceChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY changed)
public:
    explicit ClipboardViewModel(QObject* parent = nullptr);

    AppClipboardService* service() const;
    QObject* serviceObject() const;
    void setServiceObject(QObject* service);
    bool canPaste() const;

    // Where a menu's choice goes instead of a popup (tests): the entries shown.
    using MenuPresenter = std::function<void(const QList<ClipboardViewRules::MenuEntry>& entries)>;
    static void setMenuPresenter(MenuPresenter presenter);

    // Runs an entry of the menu or an action by its id.
    Q_INVOKABLE virtual void trigger(const QString& id) = 0;
    // Runs the named accessibility action with this title.
    Q_INVOKABLE void triggerAction(const QString& title);
    // Pops the context menu up at a global point.
    Q_INVOKABLE void showMenu(QPointF globalPosition);

Q_SIGNALS:
    void serviceChanged();
    void changed();

protected:
    virtual void rebuild() {}
    virtual QList<ClipboardViewRules::MenuEntry> menuEntries() const = 0;
    virtual QList<ClipboardViewRules::MenuEntry> actionEntries() const = 0;
    static QVariantList forView(const QList<ClipboardViewRules::MenuEntry>& entries);
    static QStringList titles(const QList<ClipboardViewRules::MenuEntry>& entries);
    // Copies back, and only with trust and a successful copy collapses and pastes.
    void paste(const ClipboardItem& item) const;
    // The item of this id in the service's history.
    std::optional<ClipboardItem> findItem(const QString& id) const;

private:
    void attach(AppClipboardService* service);

    QPointer<AppClipboardService> service_;
    QList<QMetaObject::Connection> connections_;
};

// The shown items as a list model (roles "itemId" and "secret") that moves, inserts and
// removes rows instead of resetting, so the row's cards keep their state and animate.
class ClipboardShownList : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        QString id;
        bool secret = false;
        bool operator==(const Row&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row>& rows() const { return rows_; }
    void update(const QList<Row>& rows);

private:
    QList<Row> rows_;
};

// The clipboard tab: header, scope chips, empty states and the shown items.
class ClipboardTabModel : public ClipboardViewModel {
    Q_OBJECT
    Q_PROPERTY(bool historyEnabled READ historyEnabled NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY changed)
    // [{scope, symbol, title, selected}] in declaration order.
    Q_PROPERTY(QVariantList scopes READ scopes NOTIFY changed)
    // [{id, secret}] of the shown items, in order.
    Q_PROPERTY(QVariantList shown READ shown NOTIFY changed)
    // The same as a list model, for the card row.
    Q_PROPERTY(QAbstractListModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool clearEnabled READ clearEnabled NOTIFY changed)
    Q_PROPERTY(bool showsClearSearch READ showsClearSearch NOTIFY changed)
    Q_PROPERTY(QString searchHelp READ searchHelp NOTIFY changed)
    // "", "historyOff", "emptyHistory" or "noMatch".
    Q_PROPERTY(QString emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    // How far the card row is scrolled from its start, in pixels: the view's, kept here so a
    // view made again shows the row where it was.
    Q_PROPERTY(double scrollOffset READ scrollOffset WRITE setScrollOffset NOTIFY scrollOffsetChanged)
public:
    explicit ClipboardTabModel(QObject* parent = nullptr);

    bool historyEnabled() const;
    QString query() const;
    void setQuery(const QString& query);
    QString scope() const;
    void setScope(const QString& scope);
    QVariantList scopes() const;
    QVariantList shown() const;
    QList<ClipboardItem> shownItems() const;
    QAbstractListModel* cards() { return cppOwned(&cards_); }
    bool clearEnabled() const;
    bool showsClearSearch() const;
    QString searchHelp() const;
    QString emptyState() const;
    QString emptySymbol() const;
    QString emptyTitle() const;
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);

    // The search field's clear button: the query only.
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void clear();
    // Stores the history switch on; the shell applies it.
    Q_INVOKABLE void turnOn();
    // Return in the search field.
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void refreshCanPaste();
    void trigger(const QString&) override {}

Q_SIGNALS:
    void scrollOffsetChanged();

protected:
    QList<ClipboardViewRules::MenuEntry> menuEntries() const override { return {}; }
    QList<ClipboardViewRules::MenuEntry> actionEntries() const override { return {}; }

    void rebuild() override;

private:
    ClipboardViewRules::EmptyState state() const;

    ClipboardShownList cards_;
    double scrollOffset_ = 0;
};

// One history card without a secret.
class ClipboardCardModel : public ClipboardViewModel {
    Q_OBJECT
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY changed)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    // "swatch", "text", "link", "image" or "files".
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString textStyle READ textStyle NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(int maxLines READ maxLines NOTIFY changed)
    Q_PROPERTY(QString linkLabel READ linkLabel NOTIFY changed)
    Q_PROPERTY(QColor swatchColor READ swatchColor NOTIFY changed)
    Q_PROPERTY(QString swatchText READ swatchText NOTIFY changed)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY changed)
    Q_PROPERTY(QImage thumbnail READ thumbnail NOTIFY changed)
    Q_PROPERTY(QString fileIcon READ fileIcon NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString folderLine READ folderLine NOTIFY changed)
    Q_PROPERTY(QString footerSymbol READ footerSymbol NOTIFY changed)
    Q_PROPERTY(QString relativeTime READ relativeTime NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(QString pinSymbol READ pinSymbol NOTIFY changed)
    Q_PROPERTY(QString pinLabel READ pinLabel NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    // The hover chip's faces; empty without one.
    Q_PROPERTY(QString chipShortTitle READ chipShortTitle NOTIFY changed)
    Q_PROPERTY(QString chipTitle READ chipTitle NOTIFY changed)
    Q_PROPERTY(QString accessibleHint READ accessibleHint CONSTANT)
    Q_PROPERTY(QStringList actionNames READ actionNames NOTIFY changed)
    // [{id, title}] of the context menu; an empty id is a divider.
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
public:
    explicit ClipboardCardModel(QObject* parent = nullptr);

    QString itemId() const { return itemId_; }
    void setItemId(const QString& id);
    bool exists() const { return item_.has_value(); }
    const std::optional<ClipboardItem>& item() const { return item_; }

    QString previewKind() const;
    QString text() const;
    QString textStyle() const;
    double textScale() const;
    int maxLines() const;
    QString linkLabel() const;
    QColor swatchColor() const;
    QString swatchText() const;
    bool hasThumbnail() const;
    QImage thumbnail() const;
    QString fileIcon() const;
    QString summary() const;
    QString folderLine() const;
    QString footerSymbol() const;
    QString relativeTime() const;
    bool pinned() const;
    QString pinSymbol() const;
    QString pinLabel() const;
    QString help() const;
    bool copied() const;
    QString chipShortTitle() const;
    QString chipTitle() const;
    static QString accessibleHint();
    QStringList actionNames() const { return titles(actionEntries()); }
    QVariantList menu() const { return forView(menuEntries()); }

    // The link's string cut in the middle to fit the preview.
    Q_INVOKABLE QString fittedLink(const QFont& font, double width, int maxLines) const;
    // A click: Alt in the click's own modifiers asks for a paste.
    Q_INVOKABLE void pick(int modifiers);
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void performChip();
    // The accessibility default action.
    Q_INVOKABLE void copyBack();
    Q_INVOKABLE void trigger(const QString& id) override;

protected:
    void rebuild() override;
    QList<ClipboardViewRules::MenuEntry> menuEntries() const override;
    QList<ClipboardViewRules::MenuEntry> actionEntries() const override;

private:
    QString itemId_;
    std::optional<ClipboardItem> item_;
    QString described_;
};

// The card of an item with a possible secret.
class ClipboardSecretCardModel : public ClipboardViewModel {
    Q_OBJECT
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY changed)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(bool kept READ kept NOTIFY changed)
    Q_PROPERTY(QString masked READ masked NOTIFY changed)
    Q_PROPERTY(QString kindName READ kindName NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    Q_PROPERTY(QStringList actionNames READ actionNames NOTIFY changed)
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
public:
    explicit ClipboardSecretCardModel(QObject* parent = nullptr);

    QString itemId() const { return itemId_; }
    void setItemId(const QString& id);
    bool exists() const { return item_ && item_->secret; }
    bool kept() const;
    QString masked() const;
    QString kindName() const;
    QString help() const;
    QString accessibleLabel() const;
    bool copied() const;
    QStringList actionNames() const { return titles(actionEntries()); }
    QVariantList menu() const { return forView(menuEntries()); }

    // A click copies a kept secret (Alt pastes it); an unkept one ignores clicks.
    Q_INVOKABLE void click(int modifiers);
    Q_INVOKABLE void clearSecret();
    Q_INVOKABLE void keep();
    Q_INVOKABLE void trigger(const QString& id) override;

protected:
    void rebuild() override;
    QList<ClipboardViewRules::MenuEntry> menuEntries() const override;
    QList<ClipboardViewRules::MenuEntry> actionEntries() const override;

private:
    QString itemId_;
    std::optional<ClipboardItem> item_;
};

// The three clipboard rows of the settings: history size, secret detection and the
// paste permission. They write the settings store the service reads.
class ClipboardSettingsRowsModel : public ClipboardViewModel {
    Q_OBJECT
    Q_PROPERTY(bool historyEnabled READ historyEnabled WRITE setHistoryEnabled NOTIFY changed)
    // [{raw, title}] of the sizes, smallest first; raw is the item count as text.
    Q_PROPERTY(QVariantList sizes READ sizes CONSTANT)
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(bool detectSecrets READ detectSecrets WRITE setDetectSecrets NOTIFY changed)
    Q_PROPERTY(bool trusted READ trusted NOTIFY changed)
    // Whether there is anything to ask for: nothing on a display without XTest.
    Q_PROPERTY(bool canAskForAccess READ canAskForAccess CONSTANT)
    Q_PROPERTY(QString accessHelp READ accessHelp CONSTANT)
    Q_PROPERTY(QString detectSecretsHelp READ detectSecretsHelp CONSTANT)
public:
    explicit ClipboardSettingsRowsModel(QObject* parent = nullptr);

    bool historyEnabled() const { return historyEnabled_; }
    void setHistoryEnabled(bool on);
    static QVariantList sizes();
    int size() const;
    void setSize(int count);
    bool detectSecrets() const;
    void setDetectSecrets(bool on);
    bool trusted() const { return trusted_; }
    static bool canAskForAccess() { return false; }
    static QString accessHelp();
    static QString detectSecretsHelp();

    // Reads the paste permission again (when the rows appear and the app becomes active).
    Q_INVOKABLE void refresh();
    void trigger(const QString&) override {}

protected:
    void rebuild() override;
    QList<ClipboardViewRules::MenuEntry> menuEntries() const override { return {}; }
    QList<ClipboardViewRules::MenuEntry> actionEntries() const override { return {}; }

private:
    bool historyEnabled_ = true;
    bool trusted_ = false;
};

// Registers the clipboard views' types under Orbly.Clipboard and the factory of their
// accessibility actions (once per process): the app at start, and tests that load the views.
void registerClipboardQmlTypes();

}  // namespace orbly
