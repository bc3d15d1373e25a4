#pragma once

#include "app/productivity/note_actions.h"

#include <QObject>
#include <QString>

namespace orbly {

class AppScratchpadStore;

// A note window's content: the Checklist button, the status line and the "More" menu
// above the note's editor, all of one note of the store. Main thread only.
class NoteWindowModel : public QObject {
    Q_OBJECT
    // The window's title: the note's title, "New Note" once the note is gone.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString noteID READ noteID CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString editorLabel READ editorLabel NOTIFY changed)
    Q_PROPERTY(bool moreEnabled READ moreEnabled NOTIFY changed)
    Q_PROPERTY(int focusRequest READ focusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(QString checklistTitle READ checklistTitle CONSTANT)
    Q_PROPERTY(QString checklistHelp READ checklistHelp CONSTANT)
    Q_PROPERTY(QString moreHelp READ moreHelp CONSTANT)
    // The most characters a note holds: the editor takes no more.
    Q_PROPERTY(int maximumLength READ maximumLength CONSTANT)
public:
    static constexpr int titleLimit = 40;

    NoteWindowModel(Uuid noteID, NoteActions::Environment actions, QObject* parent = nullptr);

    // The note's title; none once the book no longer holds the note.
    std::optional<QString> noteTitle() const;
    QString title() const;
    QString noteID() const;
    QString text() const;
    QString statusText() const;
    QString editorLabel() const;
    bool moreEnabled() const;
    int focusRequest() const { return focusRequest_; }
    static QString checklistTitle();
    static QString checklistHelp();
    static QString moreHelp();
    static int maximumLength();

    Q_INVOKABLE void writeText(const QString& text);
    // The editor took back text past the limit: the status line says why.
    Q_INVOKABLE void limitReached();
    // The focused editor's caret line, else the note's last line and a focus request.
    Q_INVOKABLE void toggleChecklist(QObject* editor);
    Q_INVOKABLE void showMoreMenu(double globalX, double globalY);
    QList<NoteMenuEntry> moreMenu() const { return actions_.windowMenu(id_); }
    void trigger(const QString& action) { actions_.trigger(id_, action); }

    const Uuid& id() const { return id_; }
    AppScratchpadStore& store() const { return actions_.store(); }

Q_SIGNALS:
    void changed();
    void focusRequestChanged();

private:
    Uuid id_;
    NoteActions actions_;
    int focusRequest_ = 0;
};

}  // namespace orbly
