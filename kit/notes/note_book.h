#pragma once

#include "kit/foundation/uuid.h"
#include "kit/notes/note.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace orbly {

// The notes of the Notes jar, one of them selected. Always 1 to 10 notes with distinct
// ids, and the selection is one of them.
class NoteBook {
public:
    static constexpr qsizetype maxNotes = 10;

    // Drops repeated ids (the first stays), keeps the first 10, adds one empty note when
    // none is left, and selects the given id when a kept note has it, else the first.
    explicit NoteBook(std::vector<Note> notes = {}, std::optional<Uuid> selected = std::nullopt);

    const std::vector<Note>& notes() const { return notes_; }
    const Uuid& selectedID() const { return selectedID_; }

    const Note& selectedNote() const;
    std::optional<Note> note(const Uuid& id) const;
    bool canAddNote() const;

    // Appends a note with a new id and selects it; nothing when the book is full.
    std::optional<Uuid> addNote(QStringView text);
    // Removes the note; the only note is emptied instead.
    void deleteNote(const Uuid& id);
    void select(const Uuid& id);
    // True only when the note's text changed.
    bool setText(QStringView text, const Uuid& id);
    // Selects the note `offset` places away, wrapping around.
    void selectAdjacent(qsizetype offset);

    bool operator==(const NoteBook&) const = default;

private:
    std::vector<Note> notes_;
    Uuid selectedID_;
};

}  // namespace orbly
