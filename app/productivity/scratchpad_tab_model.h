#pragma once

#include "app/productivity/note_actions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace orbly {

class AppScratchpadStore;

// The notes tab: the selected note's editor with its placeholder, the note tabs while
// there are two or more notes, the New, Checklist and Window buttons, the status line and
// the note menus. Every decision is here; the view lays it out. Main thread only.
class ScratchpadTabModel : public QObject {
    Q_OBJECT
    // One map per note in book order: id, title, selected.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(bool showsTabs READ showsTabs NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY changed)
    Q_PROPERTY(QString editorLabel READ editorLabel NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString newHelp READ newHelp NOTIFY changed)
    Q_PROPERTY(int localFocus READ localFocus NOTIFY localFocusChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString newTitle READ newTitle CONSTANT)
    Q_PROPERTY(QString checklistTitle READ checklistTitle CONSTANT)
    Q_PROPERTY(QString checklistHelp READ checklistHelp CONSTANT)
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString windowHelp READ windowHelp CONSTANT)
    Q_PROPERTY(QString moreHelp READ moreHelp CONSTANT)
    Q_PROPERTY(QString moreAccessibleName READ moreAccessibleName CONSTANT)
    Q_PROPERTY(QString tabsAccessibleName READ tabsAccessibleName CONSTANT)
    // The most characters a note holds: the editor takes no more.
    Q_PROPERTY(int maximumLength READ maximumLength CONSTANT)
public:
    static constexpr int titleLimit = 40;

    ScratchpadTabModel(NoteActions::Environment actions, QObject* parent = nullptr);

    QVariantList tabs() const;
    bool showsTabs() const;
    int selectedIndex() const;
    QString selectedID() const;
    QString text() const;
    bool showsPlaceholder() const { return text().isEmpty(); }
    QString editorLabel() const;
    QString statusText() const;
    bool canAdd() const;
    QString newHelp() const;
    int localFocus() const { return localFocus_; }
    static QString placeholder();
    static QString newTitle();
    static QString checklistTitle();
    static QString checklistHelp();
    static QString windowTitle();
    static QString windowHelp();
    static QString moreHelp();
    static QString moreAccessibleName();
    static QString tabsAccessibleName();
    static int maximumLength();

    // The tint of the placeholder and of the status line and unselected tab titles.
    Q_INVOKABLE static double placeholderOpacity(bool highContrast) { return highContrast ? 0.6 : 0.32; }
    Q_INVOKABLE static double secondaryOpacity(bool highContrast) { return highContrast ? 0.8 : 0.56; }
    // The tab capsule's fill.
    Q_INVOKABLE static double tabFillOpacity(bool selected) { return selected ? 0.13 : 0.05; }

    // The editor's writes: into the note the editor was made for (its identity).
    Q_INVOKABLE void writeText(const QString& noteID, const QString& text);
    // The editor took back text past the limit: the status line says why.
    Q_INVOKABLE void limitReached(const QString& noteID);
    Q_INVOKABLE void select(const QString& noteID);
    Q_INVOKABLE void newNote();
    // The focused note editor's caret line when `editor` (a ChecklistTextEditor) has the
    // keyboard; otherwise the selected note's last line, and then the editor asks for it.
    Q_INVOKABLE void toggleChecklist(QObject* editor);
    Q_INVOKABLE void openWindow();
    Q_INVOKABLE void openWindowFor(const QString& noteID);
    Q_INVOKABLE void deleteNote(const QString& noteID);
    // A tab's context menu (with Open in Window) and the More menu (without).
    Q_INVOKABLE void showTabMenu(const QString& noteID, double globalX, double globalY);
    Q_INVOKABLE void showMoreMenu(double globalX, double globalY);
    QList<NoteMenuEntry> tabMenu(const Uuid& id) const { return actions_.actionsMenu(id, true); }
    QList<NoteMenuEntry> moreMenu() const;
    void trigger(const Uuid& id, const QString& action) { actions_.trigger(id, action); }
    // What a tab offers a screen reader beside pressing it.
    static QStringList tabActionNames();
    Q_INVOKABLE void performTabAction(const QString& noteID, const QString& name);

    AppScratchpadStore& store() const { return actions_.store(); }

Q_SIGNALS:
    void changed();
    void localFocusChanged();

private:
    void raiseFocus();

    NoteActions actions_;
    int localFocus_ = 0;
};

}  // namespace orbly
