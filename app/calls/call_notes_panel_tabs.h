#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orbly {

// Extra tabs other features put into the call-notes panel (the call transcript's), and
// which of them is on screen. One per app, made by the calls area's install; main thread
// only.
class CallNotesPanelTabs final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList tabs READ tabList NOTIFY tabsChanged)
    Q_PROPERTY(QString visibleTabID READ visibleTabText NOTIFY visibleTabIDChanged)
public:
    struct Tab {
        QString id;
        // The button's help and accessibility label.
        QString title;
        QString symbol;
        // The tab's view: a QML component and its initial properties.
        QUrl content;
        QVariantMap properties;

        bool operator==(const Tab&) const = default;
    };

    explicit CallNotesPanelTabs(QObject* parent = nullptr);

    const QList<Tab>& tabs() const { return tabs_; }
    const std::optional<QString>& visibleTabID() const { return visibleTabID_; }

    // Drops every tab with the id and appends this one: a replaced tab moves to the end.
    void setTab(const Tab& tab);
    // Drops every tab with the id; the visible id is cleared when it is this one.
    void removeTab(const QString& id);
    // Announces only a real change.
    void setVisibleTabID(const std::optional<QString>& id);

    // Sends the panel back to the call note; a no-op until the controller sets it.
    std::function<void()> showNotesHandler = [] {};
    Q_INVOKABLE void showNotes();

Q_SIGNALS:
    void tabsChanged();
    void visibleTabIDChanged();

private:
    QVariantList tabList() const;
    QString visibleTabText() const { return visibleTabID_.value_or(QString()); }

    QList<Tab> tabs_;
    std::optional<QString> visibleTabID_;
};

}  // namespace orbly
