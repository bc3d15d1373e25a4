#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace orbly {

class ScratchpadTabModel;

// One note tab of the notes tab's bar, as a screen reader sees it: a page tab named after
// the note, selected or not, pressed to select it, with the named actions "Open in
// Window" and "Delete Note". The view draws it and handles the pointer.
class NoteTabItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY changed)
public:
    explicit NoteTabItem(QQuickItem* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    QString noteID() const { return noteID_; }
    void setNoteID(const QString& value);
    QString title() const { return title_; }
    void setTitle(const QString& value);
    bool selected() const { return selected_; }
    void setSelected(bool value);

    QStringList actionNames() const;
    void performAction(const QString& name);

Q_SIGNALS:
    void changed();

private:
    QPointer<ScratchpadTabModel> model_;
    QString noteID_;
    QString title_;
    bool selected_ = false;
};

// The notes views' QML types (Orbly.Productivity) and the tabs' accessibility; once.
void registerNotesQmlTypes();

}  // namespace orbly
