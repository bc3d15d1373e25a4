/*
 * Keeps a short ordered list of notes and the id of the selected one. The constructor sets up the
 * rules the other methods rely on: it filters its input, fills an empty list and checks the wanted
 * selection. Adding and deleting then keep them. The selection is an id and not an index, so it
 * stays right when other notes are added or removed.
 */
#include "kit/notes/note_book.h"

#include <algorithm>
#include <unordered_set>

namespace orbly {

namespace {

// Lets the constructor keep ids in an unordered set. Equal ids must hash alike, which holds as
// only the bytes go in; overflow of the unsigned value just wraps.
struct UuidHash {
    std::size_t operator()(const Uuid& id) const noexcept {
        std::size_t hash = 0;
        for (const std::uint8_t byte : id.bytes) {
            hash = hash * 131 + byte;
        }
        return hash;
    }
};

}  // namespace

NoteBook::NoteBook(std::vector<Note> notes, std::optional<Uuid> selected) {
    std::unordered_set<Uuid, UuidHash> seen;
    for (Note& note : notes) {
        // Counts kept notes, not those read, so repeats use up no place: of 12 notes whose second
        // repeats the first, the first and the third to eleventh stay.
        if (static_cast<qsizetype>(notes_.size()) >= maxNotes) {
            break;
        }
        if (seen.insert(note.id).second) {
            notes_.push_back(std::move(note));
        }
    }
    if (notes_.empty()) {
        notes_.push_back(Note(Uuid::random(), QString()));
    }
    selectedID_ = notes_.front().id;
    // Checked after the filtering, so an id that was dropped by the cap falls back to the first
    // note.
    if (selected && note(*selected)) {
        selectedID_ = *selected;
    }
}

const Note& NoteBook::selectedNote() const {
    for (const Note& note : notes_) {
        if (note.id == selectedID_) {
            return note;
        }
    }
    return notes_.front();
}

std::optional<Note> NoteBook::note(const Uuid& id) const {
    for (const Note& note : notes_) {
        if (note.id == id) {
            return note;
        }
    }
    return std::nullopt;
}

bool NoteBook::canAddNote() const {
    return static_cast<qsizetype>(notes_.size()) < maxNotes;
}

std::optional<Uuid> NoteBook::addNote(QStringView text) {
    if (!canAddNote()) {
        return std::nullopt;
    }
    Note note(Uuid::random(), text);
    // The id is read before the note is moved into the list.
    selectedID_ = note.id;
    notes_.push_back(std::move(note));
    return selectedID_;
}

void NoteBook::deleteNote(const Uuid& id) {
    const auto it = std::find_if(notes_.begin(), notes_.end(), [&](const Note& note) { return note.id == id; });
    if (it == notes_.end()) {
        return;
    }
    // Keeps the note and its id, so the list does not become empty and the selection still holds.
    if (notes_.size() == 1) {
        it->text.clear();
        return;
    }
    // Taken before the erase, which invalidates the iterator.
    const auto index = static_cast<std::size_t>(it - notes_.begin());
    notes_.erase(it);
    if (selectedID_ == id) {
        // The index now belongs to the note that followed, or is past the end if the last was
        // deleted: removing the third of three gives min(2, 1), the new last note.
        selectedID_ = notes_[std::min(index, notes_.size() - 1)].id;
    }
}

void NoteBook::select(const Uuid& id) {
    if (note(id)) {
        selectedID_ = id;
    }
}

bool NoteBook::setText(QStringView text, const Uuid& id) {
    const auto it = std::find_if(notes_.begin(), notes_.end(), [&](const Note& note) { return note.id == id; });
    if (it == notes_.end()) {
        return false;
    }
    // The constructor cuts the text before the comparison, so text that differs only beyond the
    // limit counts as unchanged.
    Note cut(id, text);
    if (cut.text == it->text) {
        return false;
    }
    it->text = std::move(cut.text);
    return true;
}

void NoteBook::selectAdjacent(qsizetype offset) {
    const auto it = std::find_if(notes_.begin(), notes_.end(),
                                 [&](const Note& note) { return note.id == selectedID_; });
    if (it == notes_.end()) {
        return;
    }
    const auto count = static_cast<qsizetype>(notes_.size());
    const qsizetype index = it - notes_.begin();
    // Reduce the offset first so that no sum can overflow.
    const qsizetype step = offset % count;
    // `%` keeps the sign of its left side, so count is added to get back into range: with 3 notes,
    // index 0 and offset -4, step is -1 and next is 2.
    const qsizetype next = ((index + step) % count + count) % count;
    selectedID_ = notes_[static_cast<std::size_t>(next)].id;
}

}  // namespace orbly
