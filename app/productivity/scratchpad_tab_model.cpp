/*
 * Stands between the notes view and the shared store, keeping no note data of its own. Getters
 * read the store's current book on each call, and three store signals are folded into one changed
 * signal that tells the view to read again. Note ids cross as strings and are parsed on the way
 * back, so a malformed id makes a call do nothing. Edits change a copy of the book and return it
 * through setBook. Requests for keyboard focus travel apart from this, through the localFocus
 * counter.
 */
#include "app/productivity/scratchpad_tab_model.h"

#include "app/productivity/scratchpad_store.h"
#include "app/shell/checklist_text_editor.h"
#include "kit/foundation/l10n.h"
#include "kit/notes/checklist.h"

#include <QVariantMap>

namespace orbly {

namespace {

QString idText(const Uuid& id) {
    return QString::fromStdString(id.toString());
}

std::optional<Uuid> idFrom(const QString& text) {
    return Uuid::parse(text.toStdString());
}

}  // namespace

// store() goes through actions_, so actions_ has to be initialised before the connections below
// are made.
ScratchpadTabModel::ScratchpadTabModel(NoteActions::Environment actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {
    connect(&store(), &AppScratchpadStore::bookChanged, this, &ScratchpadTabModel::changed);
    connect(&store(), &AppScratchpadStore::justCopiedChanged, this, &ScratchpadTabModel::changed);
    connect(&store(), &AppScratchpadStore::noticeChanged, this, &ScratchpadTabModel::changed);
}

QVariantList ScratchpadTabModel::tabs() const {
    QVariantList result;
    // A reference into the store, good only while no setBook runs; the loop just reads, so no copy
    // is needed.
    const NoteBook& book = store().book();
    for (const Note& note : book.notes()) {
        result.append(QVariantMap{{QStringLiteral("id"), idText(note.id)},
                                  {QStringLiteral("title"), Note::makeTitle(note.text, titleLimit)},
                                  {QStringLiteral("selected"), note.id == book.selectedID()}});
    }
    return result;
}

bool ScratchpadTabModel::showsTabs() const {
    return store().book().notes().size() >= 2;
}

int ScratchpadTabModel::selectedIndex() const {
    const NoteBook& book = store().book();
    for (std::size_t i = 0; i < book.notes().size(); ++i) {
        if (book.notes()[i].id == book.selectedID()) {
            return static_cast<int>(i);
        }
    }
    // Falls back to the first tab if no note matches the selected id.
    return 0;
}

QString ScratchpadTabModel::selectedID() const {
    return idText(store().book().selectedID());
}

QString ScratchpadTabModel::text() const {
    return store().text(store().book().selectedID()).value_or(QString());
}

QString ScratchpadTabModel::editorLabel() const {
    return Note::makeTitle(store().book().selectedNote().text, titleLimit);
}

QString ScratchpadTabModel::statusText() const {
    return store().statusText(store().book().selectedID());
}

bool ScratchpadTabModel::canAdd() const {
    return store().book().canAddNote();
}

QString ScratchpadTabModel::newHelp() const {
    return canAdd() ? L10n::string(QStringLiteral("New Note (Ctrl+N)")) : L10n::string(QStringLiteral("Up to 10 notes"));
}

QString ScratchpadTabModel::placeholder() {
    return L10n::string(QStringLiteral("Jot something down… it's saved automatically."));
}
QString ScratchpadTabModel::newTitle() {
    return L10n::string(QStringLiteral("New"));
}
QString ScratchpadTabModel::checklistTitle() {
    return L10n::string(QStringLiteral("Checklist"));
}
QString ScratchpadTabModel::checklistHelp() {
    return L10n::string(QStringLiteral("Make this line a checklist item (Ctrl+Return checks it)"));
}
QString ScratchpadTabModel::windowTitle() {
    return L10n::string(QStringLiteral("Window"));
}
QString ScratchpadTabModel::windowHelp() {
    return L10n::string(QStringLiteral("Open in Window"));
}
QString ScratchpadTabModel::moreHelp() {
    return L10n::string(QStringLiteral("More"));
}
QString ScratchpadTabModel::moreAccessibleName() {
    return L10n::string(QStringLiteral("More note actions"));
}
QString ScratchpadTabModel::tabsAccessibleName() {
    return L10n::string(QStringLiteral("Notes"));
}
int ScratchpadTabModel::maximumLength() {
    return static_cast<int>(Note::maxLength);
}

// The id comes from the caller and isn't the current selection, so a write that arrives after a
// tab switch still lands in its own note.
void ScratchpadTabModel::writeText(const QString& noteID, const QString& text) {
    const auto id = idFrom(noteID);
    if (!id) {
        return;
    }
    NoteBook copy = store().book();
    // setBook signals even for an equal book, so it is called only when setText accepts the text.
    // Otherwise the views would refresh for nothing.
    if (copy.setText(text, *id)) {
        store().setBook(std::move(copy));
    }
}

void ScratchpadTabModel::limitReached(const QString& noteID) {
    if (const auto id = idFrom(noteID)) {
        store().refuseOverLimit(*id);
    }
}

void ScratchpadTabModel::select(const QString& noteID) {
    const auto id = idFrom(noteID);
    if (!id) {
        return;
    }
    // The selection is part of the book, so switching tabs takes the same path as an edit and
    // reaches every view that listens to the store.
    NoteBook copy = store().book();
    copy.select(*id);
    store().setBook(std::move(copy));
}

void ScratchpadTabModel::newNote() {
    // With a full book addNote returns false and changes nothing; focus is requested either way.
    store().addNote(QString());
    raiseFocus();
}

void ScratchpadTabModel::toggleChecklist(QObject* editor) {
    // A null editor or an object of another type gives null here and leads to the fallback on the
    // selected note.
    auto* checklist = qobject_cast<ChecklistTextEditor*>(editor);
    if (checklist && checklist->textEdit() && checklist->textEdit()->hasActiveFocus()) {
        checklist->toggleChecklistLine();
        return;
    }
    const Uuid id = store().book().selectedID();
    const QString current = store().text(id).value_or(QString());
    // Passing the text's length as the caret position picks the last line. For "milk" and "eggs"
    // on two lines the length is 9, just after "eggs", so that line is toggled.
    const Checklist::LineToggle toggled = Checklist::toggleLine(current.size(), current);
    // Toggling can lengthen the text, so the result is checked before it is stored. Text over the
    // limit is refused whole and not cut, and the note stays as it was.
    if (!AppScratchpadStore::fitsLimit(toggled.text)) {
        store().refuseOverLimit(id);
    } else if (NoteBook copy = store().book(); copy.setText(toggled.text, id)) {
        store().setBook(std::move(copy));
    }
    raiseFocus();
}

void ScratchpadTabModel::openWindow() {
    actions_.openWindow(store().book().selectedID());
}

void ScratchpadTabModel::openWindowFor(const QString& noteID) {
    if (const auto id = idFrom(noteID)) {
        actions_.openWindow(*id);
    }
}

void ScratchpadTabModel::deleteNote(const QString& noteID) {
    if (const auto id = idFrom(noteID)) {
        store().deleteNote(*id);
    }
}

QList<NoteMenuEntry> ScratchpadTabModel::moreMenu() const {
    return actions_.actionsMenu(store().book().selectedID(), false);
}

void ScratchpadTabModel::showTabMenu(const QString& noteID, double globalX, double globalY) {
    if (const auto id = idFrom(noteID)) {
        // The view's coordinates are fractional, and toPoint rounds them to the nearest whole
        // pixel: 100.6 becomes 101.
        actions_.showMenu(tabMenu(*id), *id, QPointF(globalX, globalY).toPoint());
    }
}

void ScratchpadTabModel::showMoreMenu(double globalX, double globalY) {
    actions_.showMenu(moreMenu(), store().book().selectedID(), QPointF(globalX, globalY).toPoint());
}

// The order matters: performTabAction takes the first name as opening the window and the second as
// deleting. Reordering this list alone would swap the two actions.
QStringList ScratchpadTabModel::tabActionNames() {
    return {L10n::string(QStringLiteral("Open in Window")), L10n::string(QStringLiteral("Delete Note"))};
}

void ScratchpadTabModel::performTabAction(const QString& noteID, const QString& name) {
    // Matching is on the localised text, so the name must be one that tabActionNames gave in the
    // same language. Other names do nothing.
    const QStringList names = tabActionNames();
    if (name == names[0]) {
        openWindowFor(noteID);
    } else if (name == names[1]) {
        deleteNote(noteID);
    }
}

void ScratchpadTabModel::raiseFocus() {
    // A counter and not a flag, so that two requests in a row are both seen as changes, as in 3,
    // 4, 5, with nothing to reset between them.
    ++localFocus_;
    Q_EMIT localFocusChanged();
}

}  // namespace orbly
