#pragma once

#include "kit/foundation/uuid.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

namespace orbly {

class AppScratchpadStore;
class ShelfStore;

// One entry of a note's menu; an empty id is a divider.
struct NoteMenuEntry {
    QString id;
    QString title;
    bool enabled = true;
    bool destructive = false;
    bool operator==(const NoteMenuEntry&) const = default;
};

// What the notes tab's menus and the note windows' menu do with one note: open it in a
// window, copy it, export it onto the shelf, clear or delete it. Main thread only.
class NoteActions {
public:
    struct Environment {
        AppScratchpadStore* store = nullptr;
        // The shelf's store; null while the shelf has no service.
        std::function<ShelfStore*()> shelf;
        // Whether the shelf jar is switched on; unset counts as on (no view model).
        std::function<bool()> shelfJarEnabled;
        std::function<void(const Uuid&)> openWindow;
        std::function<void()> beep;
        // Shows a menu at a global point; unset: a QMenu.
        std::function<void(const QList<NoteMenuEntry>&, QPoint, std::function<void(const QString&)>)> presentMenu;
    };

    // The action ids of the entries.
    static inline const QString openWindowID = QStringLiteral("openWindow");
    static inline const QString copyID = QStringLiteral("copy");
    static inline const QString exportID = QStringLiteral("export");
    static inline const QString clearID = QStringLiteral("clear");
    static inline const QString deleteID = QStringLiteral("delete");

    explicit NoteActions(Environment environment);

    // Open in Window (optional), Copy Note, Export to Shelf, a divider, then Clear Note
    // for the only note or Delete Note.
    QList<NoteMenuEntry> actionsMenu(const Uuid& id, bool includeWindow) const;
    // The note window's menu: Copy Note and Export to Shelf.
    QList<NoteMenuEntry> windowMenu(const Uuid& id) const;
    // Export needs a shelf to take the file and its jar switched on.
    bool shelfAccepts() const;

    void trigger(const Uuid& id, const QString& action);
    void showMenu(const QList<NoteMenuEntry>& entries, const Uuid& id, QPoint globalPosition);
    // The exported file goes onto the shelf; no file beeps.
    void exportToShelf(const Uuid& id);

    AppScratchpadStore& store() const { return *env_.store; }
    void openWindow(const Uuid& id) const;

private:
    bool hasText(const Uuid& id) const;

    Environment env_;
};

}  // namespace orbly
