/*
 * Feeds one note of the store to its window's view and takes the edits back. The getters read the
 * store afresh on each call, so the store's signals are simply passed on as changed. Edits are
 * made on a copy of the book, which is then handed back through setBook. Once the note is gone,
 * the getters fall back to default or empty texts.
 */
#include "app/productivity/note_window_model.h"

#include "app/productivity/scratchpad_store.h"
#include "app/shell/checklist_text_editor.h"
#include "kit/foundation/l10n.h"
#include "kit/notes/checklist.h"

namespace orbly {

NoteWindowModel::NoteWindowModel(Uuid noteID, NoteActions::Environment actions, QObject* parent)
    : QObject(parent), id_(noteID), actions_(std::move(actions)) {
    // The store's signals are not filtered by note, so a change to another note emits changed here
    // too.
    connect(&store(), &AppScratchpadStore::bookChanged, this, &NoteWindowModel::changed);
    connect(&store(), &AppScratchpadStore::justCopiedChanged, this, &NoteWindowModel::changed);
    connect(&store(), &AppScratchpadStore::noticeChanged, this, &NoteWindowModel::changed);
}

std::optional<QString> NoteWindowModel::noteTitle() const {
    if (const auto note = store().book().note(id_)) {
        return Note::makeTitle(note->text, titleLimit);
    }
    return std::nullopt;
}

QString NoteWindowModel::title() const {
    return noteTitle().value_or(Note::defaultTitle());
}

QString NoteWindowModel::noteID() const {
    return QString::fromStdString(id_.toString());
}

QString NoteWindowModel::text() const {
    return store().text(id_).value_or(QString());
}

QString NoteWindowModel::statusText() const {
    return store().statusText(id_);
}

QString NoteWindowModel::editorLabel() const {
    return noteTitle().value_or(L10n::string(QStringLiteral("Note")));
}

bool NoteWindowModel::moreEnabled() const {
    return !text().isEmpty();
}

QString NoteWindowModel::checklistTitle() {
    return L10n::string(QStringLiteral("Checklist"));
}

QString NoteWindowModel::checklistHelp() {
    return L10n::string(QStringLiteral("Turn the current line into a checklist item (Ctrl+Return checks it)"));
}

QString NoteWindowModel::moreHelp() {
    return L10n::string(QStringLiteral("More"));
}

int NoteWindowModel::maximumLength() {
    return static_cast<int>(Note::maxLength);
}

void NoteWindowModel::limitReached() {
    store().refuseOverLimit(id_);
}

void NoteWindowModel::writeText(const QString& text) {
    NoteBook copy = store().book();
    // When setText returns false the copy is dropped, and the store is left untouched.
    if (copy.setText(text, id_)) {
        store().setBook(std::move(copy));
    }
}

void NoteWindowModel::toggleChecklist(QObject* editor) {
    auto* checklist = qobject_cast<ChecklistTextEditor*>(editor);
    // Without focus the caret says nothing about the line the user means, so the stored text is
    // changed instead.
    if (checklist && checklist->textEdit() && checklist->textEdit()->hasActiveFocus()) {
        checklist->toggleChecklistLine();
        return;
    }
    const QString current = text();
    // The offset at the end of the text picks the last line: for "milk\neggs" it is 9, just after
    // "eggs".
    const Checklist::LineToggle toggled = Checklist::toggleLine(current.size(), current);
    if (!AppScratchpadStore::fitsLimit(toggled.text)) {
        store().refuseOverLimit(id_);
    } else if (NoteBook copy = store().book(); copy.setText(toggled.text, id_)) {
        store().setBook(std::move(copy));
    }
    // A counter, not a flag, so each request is a new value the view can notice. It rises even
    // when the limit refused the toggle.
    ++focusRequest_;
    Q_EMIT focusRequestChanged();
}

void NoteWindowModel::showMoreMenu(double globalX, double globalY) {
    if (moreEnabled()) {
        actions_.showMenu(moreMenu(), id_, QPointF(globalX, globalY).toPoint());
    }
}

}  // namespace orbly
