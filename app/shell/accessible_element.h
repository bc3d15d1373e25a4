#pragma once

#include <QQuickItem>
#include <QStringList>

namespace orbly {

// An item that a screen reader sees as one button with named actions, which QML's
// Accessible cannot give: a name and a description, its children hidden, the press action
// when it has a default action, selectable when asked, and one action per entry of
// `actionNames`. Choosing an action emits `actionRequested` (the press `pressed`).
// Main thread only; areas register it under their own QML names.
class AccessibleElementItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(bool hasDefaultAction READ hasDefaultAction WRITE setHasDefaultAction NOTIFY changed)
    Q_PROPERTY(bool selectable READ selectable WRITE setSelectable NOTIFY changed)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(QStringList actionNames READ actionNames WRITE setActionNames NOTIFY changed)

public:
    explicit AccessibleElementItem(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& value);
    QString description() const { return description_; }
    void setDescription(const QString& value);
    bool hasDefaultAction() const { return hasDefaultAction_; }
    void setHasDefaultAction(bool value);
    bool selectable() const { return selectable_; }
    void setSelectable(bool value);
    bool selected() const { return selected_; }
    void setSelected(bool value);
    QStringList actionNames() const { return actionNames_; }
    void setActionNames(const QStringList& value);

    // Makes the interface of every such item (once per process).
    static void installFactory();

Q_SIGNALS:
    void changed();
    void pressed();
    void actionRequested(const QString& name);

private:
    QString name_;
    QString description_;
    bool hasDefaultAction_ = false;
    bool selectable_ = false;
    bool selected_ = false;
    QStringList actionNames_;
};

}  // namespace orbly
