// The call-notes controller and the open note's file: edits saved after a pause, another
// program's change to the file taken in rather than written over, and everything deleted
// at the user's word.
#include "app/calls/call_notes_controller.h"

#include <QFileSystemWatcher>
#include <QPointer>

namespace orbly {

void CallNotesController::noteTextChanged(const QString& text) {
    if (!currentNote_ || currentNote_->body == text) {
        return;
    }
    currentNote_->body = text;
    currentNote_->updatedAt = now();
    const std::uint64_t generation = ++saveGeneration_;
    savePending_ = true;
    QPointer<CallNotesController> self(this);
    services_.schedule(saveDelay, [self, generation] {
        if (self && self->saveGeneration_ == generation && self->savePending_) {
            self->saveNow();
        }
    });
}

void CallNotesController::saveNow() {
    ++saveGeneration_;
    savePending_ = false;
    if (!currentNote_ || !services_.store) {
        return;
    }
    if (takeOutsideChange()) {
        return;
    }
    const auto stored = services_.store->load(currentNote_->key);
    if (!stored || stored->body != currentNote_->body) {
        if (services_.store->save(*currentNote_)) {
            diskBody_ = currentNote_->body;
        }
    }
}

bool CallNotesController::takeOutsideChange() {
    if (!currentNote_ || !services_.store) {
        return false;
    }
    const auto stored = services_.store->load(currentNote_->key);
    // Missing or unreadable: the next save writes the note (the store keeps an unreadable
    // file aside first).
    if (!stored || stored->body == diskBody_ || stored->body == currentNote_->body) {
        if (stored) {
            diskBody_ = stored->body;
        }
        return false;
    }
    // Another program (a text editor) wrote the file since it was read or saved here.
    CallNote note = *stored;
    if (currentNote_->body != diskBody_) {
        // Both changed: neither is lost. The text typed here comes first, the file's after a rule,
        // as when two notes are filed under one key.
        note.body = currentNote_->body + QStringLiteral("\n\n---\n\n") + stored->body;
        note.updatedAt = now();
        if (!services_.store->save(note)) {
            return false;
        }
    }
    ++saveGeneration_;
    savePending_ = false;
    currentNote_ = note;
    diskBody_ = note.body;
    if (ui_->text() != note.body) {
        ui_->setText(note.body);
    }
    return true;
}

void CallNotesController::watchNotesFolder() {
    if (!services_.store) {
        return;
    }
    const QString folder = QString::fromStdString(services_.store->directory.string());
    if (!notesFolderWatch_) {
        notesFolderWatch_ = new QFileSystemWatcher(this);
        // The folder, not the file: an editor's save (and the store's own) replaces the file.
        connect(notesFolderWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
            if (!savePending_) {
                takeOutsideChange();
            }
        });
    }
    if (!notesFolderWatch_->directories().contains(folder)) {
        notesFolderWatch_->addPath(folder);
    }
}

void CallNotesController::deleteAllNotes() {
    // The open note goes first, unsaved: nothing writes it back afterwards.
    ++saveGeneration_;
    savePending_ = false;
    currentNote_.reset();
    diskBody_.clear();
    services_.platform.settings().remove(lastKeyKey);
    if (services_.store) {
        services_.store->deleteAll();
    }
    ui_->setText(QString());
    if (wantsVisible_) {
        // The panel stays usable: a new note for what is typed next.
        ensureNote();
        refreshRecent();
    }
}

}  // namespace orbly
