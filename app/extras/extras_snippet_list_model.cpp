/*
 * Shows the store's library as rows for a view and holds a copy of the one snippet being edited.
 * Rows are read straight from the store, so this class keeps no second list. A change loads the
 * store, alters a copy of its library, hands the copy back through setLibrary and then saves. The
 * store's libraryChanged signal leads to reset, which makes the view read the rows again.
 */
#include "app/extras/extras_snippet_list_model.h"

#include "app/extras/extras_snippet_store.h"

namespace orbly {

ExtrasSnippetListModel::ExtrasSnippetListModel(ExtrasSnippetStore& store, std::function<void()> beep, QObject* parent)
    : QAbstractListModel(parent), store_(&store), beep_(std::move(beep)) {
    // Connected before noticeChanged, so the rows are reset first and the notice is announced
    // after them.
    connect(&store, &ExtrasSnippetStore::libraryChanged, this, &ExtrasSnippetListModel::reset);
    // The load's word comes with the library it loaded.
    connect(&store, &ExtrasSnippetStore::libraryChanged, this, &ExtrasSnippetListModel::noticeChanged);
    connect(&store, &ExtrasSnippetStore::noticeChanged, this, &ExtrasSnippetListModel::noticeChanged);
}

QString ExtrasSnippetListModel::notice() const {
    return store_ ? store_->notice() : QString();
}

// The store has swapped its library before this runs, so rowCount already gives the new size.
// countChanged also refreshes canAdd.
void ExtrasSnippetListModel::reset() {
    beginResetModel();
    endResetModel();
    emit countChanged();
}

// The list is flat, so a valid parent has no rows below it. A store that has been destroyed leaves
// the QPointer null and counts as empty.
int ExtrasSnippetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !store_ ? 0 : static_cast<int>(store_->library().snippets.size());
}

QVariant ExtrasSnippetListModel::data(const QModelIndex& index, int role) const {
    if (!store_ || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Snippet& snippet = store_->library().snippets[index.row()];
    switch (role) {
    case IdRole:
        return QString::fromStdString(snippet.id.toString()).toLower();
    case DisplayNameRole:
        return snippet.displayTitle();
    case PreviewRole:
        return snippet.preview();
    case KeywordRole:
        return snippet.keyword;
    default:
        return {};
    }
}

QHash<int, QByteArray> ExtrasSnippetListModel::roleNames() const {
    return {{IdRole, "snippetID"}, {DisplayNameRole, "displayName"}, {PreviewRole, "preview"}, {KeywordRole, "keyword"}};
}

bool ExtrasSnippetListModel::canAdd() const {
    return rowCount() < SnippetLibrary::maxSnippets;
}

void ExtrasSnippetListModel::shown() {
    if (store_) {
        store_->load();
    }
}

void ExtrasSnippetListModel::setEditing(std::optional<Snippet> snippet) {
    editing_ = std::move(snippet);
    emit editingChanged();
}

void ExtrasSnippetListModel::add() {
    setEditing(Snippet(Uuid::random(), u"", u"", u""));
}

void ExtrasSnippetListModel::edit(int row) {
    // With the store gone rowCount is 0 and no row passes, so the store is not dereferenced below.
    if (row >= 0 && row < rowCount()) {
        setEditing(store_->library().snippets[row]);
    }
}

void ExtrasSnippetListModel::remove(int row) {
    if (!store_) {
        return;
    }
    // The row must be checked against the loaded library, and a load that came after the change
    // would replace it.
    store_->load();
    if (row < 0 || row >= rowCount()) {
        return;
    }
    SnippetLibrary library = store_->library();
    library.remove(library.snippets[row].id);
    store_->setLibrary(std::move(library));
    store_->save();
}

void ExtrasSnippetListModel::move(int row, int destination) {
    if (!store_) {
        return;
    }
    store_->load();
    // The destination may equal the count: with 3 rows, 0 to 3 pass and 3 is the end.
    if (row < 0 || row >= rowCount() || destination < 0 || destination > rowCount()) {
        return;
    }
    SnippetLibrary library = store_->library();
    library.move({row}, destination);
    store_->setLibrary(std::move(library));
    store_->save();
}

bool ExtrasSnippetListModel::canSave(const QString& text) const {
    return !text.trimmed().isEmpty();
}

void ExtrasSnippetListModel::save(const QString& name, const QString& keyword, const QString& text) {
    if (!editing_ || !canSave(text)) {
        return;
    }
    // Only the texts are new; the id is carried over, so the snippet keeps its identity in the
    // library.
    const Snippet edited(editing_->id, name, keyword, text);
    if (store_) {
        store_->load();
        SnippetLibrary library = store_->library();
        if (library.upsert(edited)) {
            store_->setLibrary(std::move(library));
            store_->save();
        } else if (beep_) {
            beep_();
        }
    }
    setEditing(std::nullopt);
}

void ExtrasSnippetListModel::cancel() {
    setEditing(std::nullopt);
}

}  // namespace orbly
