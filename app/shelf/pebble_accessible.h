#pragma once

#include <QQuickItem>
#include <QStringList>

namespace orbly {

// A pebble as one accessibility element with named actions, which QML's Accessible cannot
// give: a selectable button with a name and a description, the press action, and one action
// per entry of `actionNames`. Choosing an action emits `actionRequested` (the press
// `pressed`). Main thread only.
class PebbleAccessible : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(QStringList actionNames READ actionNames WRITE setActionNames NOTIFY changed)

public:
    explicit PebbleAccessible(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& value);
    QString description() const { return description_; }
    void setDescription(const QString& value);
    bool selected() const { return selected_; }
    void setSelected(bool value);
    QStringList actionNames() const { return actionNames_; }
    void setActionNames(const QStringList& value);

    // Makes the interface of every PebbleAccessible (once per process).
    static void installFactory();

Q_SIGNALS:
    void changed();
    void pressed();
    void actionRequested(const QString& name);

private:
    QString name_;
    QString description_;
    bool selected_ = false;
    QStringList actionNames_;
};

}  // namespace orbly
