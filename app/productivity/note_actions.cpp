/*
 * Builds the entries of a note's menus and carries out the chosen one by its action id. showMenu
 * hands the entries to the presentMenu hook or to a QMenu, and the picked id comes back through
 * trigger, which calls the store, the shelf or the window hook. The function hooks may be unset,
 * so they are tested before they are called.
 */
#include "app/productivity/note_actions.h"

#include "app/productivity/scratchpad_store.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/l10n.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace orbly {

NoteActions::NoteActions(Environment environment) : env_(std::move(environment)) {}

bool NoteActions::hasText(const Uuid& id) const {
    // A note the store has no text for reads the same as an empty one; text of nothing but spaces
    // still counts as text.
    return env_.store && !env_.store->text(id).value_or(QString()).isEmpty();
}

bool NoteActions::shelfAccepts() const {
    // Either the hook is unset or it returns null for now; both refuse the export.
    if (!env_.shelf || !env_.shelf()) {
        return false;
    }
    return !env_.shelfJarEnabled || env_.shelfJarEnabled();
}

QList<NoteMenuEntry> NoteActions::actionsMenu(const Uuid& id, bool includeWindow) const {
    const bool text = hasText(id);
    QList<NoteMenuEntry> entries;
    if (includeWindow) {
        entries.append({openWindowID, L10n::string(QStringLiteral("Open in Window"))});
    }
    entries.append({copyID, L10n::string(QStringLiteral("Copy Note")), text});
    entries.append({exportID, L10n::string(QStringLiteral("Export to Shelf")), text && shelfAccepts()});
    // A default entry has an empty id, which showMenu turns into a separator.
    entries.append(NoteMenuEntry{});
    // With one note left the entry is greyed when there is no text; with two or more, even an
    // empty note can be deleted.
    if (env_.store && env_.store->book().notes().size() < 2) {
        entries.append({clearID, L10n::string(QStringLiteral("Clear Note")), text, true});
    } else {
        entries.append({deleteID, L10n::string(QStringLiteral("Delete Note")), true, true});
    }
    return entries;
}

QList<NoteMenuEntry> NoteActions::windowMenu(const Uuid&) const {
    // The window disables its whole menu while the note is empty.
    return {{copyID, L10n::string(QStringLiteral("Copy Note"))},
            {exportID, L10n::string(QStringLiteral("Export to Shelf")), shelfAccepts()}};
}

void NoteActions::openWindow(const Uuid& id) const {
    if (env_.openWindow) {
        env_.openWindow(id);
    }
}

void NoteActions::trigger(const Uuid& id, const QString& action) {
    if (!env_.store) {
        return;
    }
    if (action == openWindowID) {
        openWindow(id);
    } else if (action == copyID) {
        env_.store->copyNote(id);
    } else if (action == exportID) {
        // Both ids end in the same store call; here they differ only in their menu entries.
        exportToShelf(id);
    } else if (action == clearID || action == deleteID) {
        env_.store->deleteNote(id);
    }
}

void NoteActions::exportToShelf(const Uuid& id) {
    if (!env_.store) {
        return;
    }
    const auto file = env_.store->exportNote(id);
    ShelfStore* shelf = env_.shelf ? env_.shelf() : nullptr;
    // A failed export and a missing shelf end the same way, with a beep if that hook is set.
    if (!file || !shelf) {
        if (env_.beep) {
            env_.beep();
        }
        return;
    }
    shelf->add({QString::fromStdString(file->string())});
}

void NoteActions::showMenu(const QList<NoteMenuEntry>& entries, const Uuid& id, QPoint globalPosition) {
    // The menu may outlive the model that opened it: its entries act through a copy.
    auto act = [self = NoteActions(env_), id](const QString& action) mutable { self.trigger(id, action); };
    if (env_.presentMenu) {
        env_.presentMenu(entries, globalPosition, act);
        return;
    }
    // popup() returns at once, so the menu lives on the heap and WA_DeleteOnClose frees it.
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const NoteMenuEntry& entry : entries) {
        if (entry.id.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(entry.title);
        item->setEnabled(entry.enabled);
        const QString action = entry.id;
        // The menu is the connection's context, and each item holds its own copy of act, so
        // nothing refers back to this object.
        QObject::connect(item, &QAction::triggered, menu, [act, action]() mutable { act(action); });
    }
    menu->popup(globalPosition);
}

}  // namespace orbly
