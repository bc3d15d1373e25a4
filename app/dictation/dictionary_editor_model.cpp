/*
 * Turns the word editor's actions into changes of the library's dictionary. An action copies the
 * dictionary, changes the copy and stores it back only when the change is accepted; the library's
 * dictionaryChanged signal then makes the view read the rows again. Rows, count and conflict are
 * computed from the library on each read, so only the typed fields, query, selection, status and
 * open sheet are kept here. Editing goes through a sheet model whose save closure leads back to
 * saveEditedEntry.
 */
#include "app/dictation/dictionary_editor_model.h"

#include "app/dictation/dictation_library.h"
#include "kit/dictation/dictation_strings.h"
#include "kit/dictation/dictionary_import.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

#include <set>

namespace orbly {

namespace {

const QString kEditorTexts = QStringLiteral("DictationLibrary");

QString editorText(const char* english) {
    return L10n::string(kEditorTexts, QString::fromUtf8(english));
}

// The sheet emits dismissed from inside its own commit or cancel, and closeSheet resets the
// pointer during that emit. Deleting at once would destroy an object whose method is still
// running, so deletion waits for the event loop.
void deleteEditorSheetLater(DictionaryEntrySheetModel* sheet) {
    if (sheet) {
        sheet->deleteLater();
    }
}

// Ids that do not parse are skipped and repeated ones collapse in the set, so a stale or doubled
// id from the view does no harm to a removal.
std::set<Uuid> uuidsOf(const QStringList& ids) {
    std::set<Uuid> uuids;
    for (const QString& id : ids) {
        if (const auto uuid = Uuid::parse(id.toStdString())) {
            uuids.insert(*uuid);
        }
    }
    return uuids;
}

}  // namespace

DictionaryEditorModel::DictionaryEditorModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), sheet_(nullptr, deleteEditorSheetLater) {
    // The conflict warning is derived from the dictionary but announced by statusChanged, so a
    // dictionary change needs both signals.
    connect(&env_.library, &DictationLibrary::dictionaryChanged, this, [this] {
        Q_EMIT rowsChanged();
        Q_EMIT statusChanged();
    });
}

DictionaryEditorModel::~DictionaryEditorModel() = default;

void DictionaryEditorModel::setWritten(const QString& text) {
    if (text != written_) {
        written_ = text;
        Q_EMIT fieldsChanged();
    }
}

void DictionaryEditorModel::setHeard(const QString& text) {
    if (text != heard_) {
        heard_ = text;
        Q_EMIT fieldsChanged();
    }
}

// The rows are filtered by the query, so they are announced along with it.
void DictionaryEditorModel::setQuery(const QString& text) {
    if (text != query_) {
        query_ = text;
        Q_EMIT queryChanged();
        Q_EMIT rowsChanged();
    }
}

// Trims as addWord does, so the button is enabled exactly when addWord would get past its empty
// check.
bool DictionaryEditorModel::canAdd() const {
    return !trimmedOfSpacesAndTabs(written_).toString().isEmpty();
}

QVariantList DictionaryEditorModel::rows() const {
    QVariantList rows;
    for (const DictionaryEntry& entry : env_.library.dictionary().search(query_)) {
        // The id travels to the view as text, and entry and uuidsOf parse it back when the view
        // names a word.
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(entry.id.toString())},
                                {QStringLiteral("written"), entry.written},
                                {QStringLiteral("spokenForms"), entry.spokenForms},
                                {QStringLiteral("isEnabled"), entry.isEnabled}});
    }
    return rows;
}

bool DictionaryEditorModel::empty() const {
    return env_.library.dictionary().entries.isEmpty();
}

// Counts the whole dictionary rather than the search result; the size is widened to qint64 to fit
// the %lld placeholder.
QString DictionaryEditorModel::countText() const {
    return L10n::format(kEditorTexts, QStringLiteral("Words: %lld"),
                        {FormatArg(qint64(env_.library.dictionary().entries.size()))});
}

void DictionaryEditorModel::setSelection(const QStringList& ids) {
    if (ids != selection_) {
        selection_ = ids;
        Q_EMIT selectionChanged();
    }
}

// A status takes precedence over the warning. Without one, only the first conflict is named, so
// solving it brings up the next.
QString DictionaryEditorModel::conflict() const {
    if (status_) {
        return {};
    }
    const QStringList conflicts = env_.library.dictionary().conflicts();
    if (conflicts.isEmpty()) {
        return {};
    }
    return L10n::format(kEditorTexts, QStringLiteral("“%@” is both heard and written"), {FormatArg(conflicts.first())});
}

// Emits even when the status stays the same. Setting or clearing it also changes what conflict
// returns, and statusChanged covers both properties.
void DictionaryEditorModel::setStatus(std::optional<QString> status) {
    status_ = std::move(status);
    Q_EMIT statusChanged();
}

// Returns a copy, so changing it has no effect until it is handed back through the dictionary's
// update. A malformed or unknown id gives nullopt.
std::optional<DictionaryEntry> DictionaryEditorModel::entry(const QString& id) const {
    const auto uuid = Uuid::parse(id.toStdString());
    if (!uuid) {
        return std::nullopt;
    }
    for (const DictionaryEntry& entry : env_.library.dictionary().entries) {
        if (entry.id == *uuid) {
            return entry;
        }
    }
    return std::nullopt;
}

void DictionaryEditorModel::addWord() {
    const QString word = trimmedOfSpacesAndTabs(written_).toString();
    if (word.isEmpty()) {
        return;
    }
    QStringList heardForms;
    // Heard text "foo,, bar " gives "foo" and "bar": the split drops the empty piece between the
    // commas and the trim removes the spaces.
    for (const QString& piece : heard_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        heardForms.append(trimmedOfSpacesAndTabs(piece).toString());
    }
    const DictionaryEntry entry(Uuid::random(), word, heardForms, true, env_.clock.now());
    PersonalDictionary copy = env_.library.dictionary();
    switch (copy.add(entry)) {
    case PersonalDictionary::Change::added:
    case PersonalDictionary::Change::merged:
        // Fields are cleared only once the word is stored; in the two cases below the typed text
        // stays, so the user can correct it.
        env_.library.storeDictionary(copy);
        written_.clear();
        heard_.clear();
        Q_EMIT fieldsChanged();
        // Clearing the old status also lets a conflict caused by the new word show.
        setStatus(std::nullopt);
        break;
    case PersonalDictionary::Change::unchanged:
        setStatus(editorText("That word is already in the dictionary"));
        break;
    case PersonalDictionary::Change::rejected:
        setStatus(editorText("The dictionary is full"));
        break;
    }
    // Reached after success and refusal alike, so the user can type on; only an empty word returns
    // before it.
    Q_EMIT focusWrittenRequested();
}

// The sheet's save closure ends here. When update refuses the entry the library is left as it was
// and the status tells why, since the sheet closes either way.
void DictionaryEditorModel::saveEditedEntry(const DictionaryEntry& entry) {
    PersonalDictionary copy = env_.library.dictionary();
    if (copy.update(entry)) {
        env_.library.storeDictionary(copy);
    } else {
        setStatus(editorText("That word is already in the dictionary"));
    }
}

void DictionaryEditorModel::setEnabled(const QString& id, bool enabled) {
    // The lookup goes through the current dictionary, so the switch changes the entry as it is
    // stored now, and an id deleted meanwhile does nothing.
    auto found = entry(id);
    if (!found) {
        return;
    }
    found->isEnabled = enabled;
    PersonalDictionary copy = env_.library.dictionary();
    if (copy.update(*found)) {
        env_.library.storeDictionary(copy);
    }
}

// allEnabled is the value menuFor returned. With one word on and one off it is false, so both end
// up on; only when it is true are the words turned off.
void DictionaryEditorModel::toggleEnabled(const QStringList& ids, bool allEnabled) {
    // Each word is stored on its own.
    for (const QString& id : ids) {
        setEnabled(id, !allEnabled);
    }
}

void DictionaryEditorModel::deleteSelection() {
    if (selection_.isEmpty()) {
        return;
    }
    PersonalDictionary copy = env_.library.dictionary();
    copy.remove(uuidsOf(selection_));
    env_.library.storeDictionary(copy);
    // The selected words are gone, so keeping their ids would leave the selection naming nothing.
    setSelection({});
}

void DictionaryEditorModel::deleteIDs(const QStringList& ids) {
    PersonalDictionary copy = env_.library.dictionary();
    copy.remove(uuidsOf(ids));
    env_.library.storeDictionary(copy);
    // Only the deleted ids leave the selection: with a and b selected, deleting b and c keeps a.
    QStringList kept = selection_;
    kept.removeIf([&ids](const QString& id) { return ids.contains(id); });
    setSelection(kept);
}

void DictionaryEditorModel::startEditing(const QString& id) {
    const auto found = entry(id);
    if (!found) {
        return;
    }
    // The closure holds the editor weakly because the sheet's deletion is deferred and it may
    // outlive the editor for a moment.
    QPointer<DictionaryEditorModel> self(this);
    sheet_.reset(new DictionaryEntrySheetModel(*found, QString(), [self](const DictionaryEntry& edited) {
        if (self) {
            self->saveEditedEntry(edited);
        }
    }));
    // commit calls the save closure before it emits dismissed, so the edit is handled before the
    // sheet is let go.
    connect(sheet_.get(), &DictionaryEntrySheetModel::dismissed, this, &DictionaryEditorModel::closeSheet);
    Q_EMIT sheetChanged();
}

void DictionaryEditorModel::closeSheet() {
    if (sheet_) {
        sheet_.reset();
        Q_EMIT sheetChanged();
    }
}

// A click inside the selection acts on all of it, a click elsewhere on that row alone. With a and
// b selected, clicking b gives both, clicking c gives just c.
QStringList DictionaryEditorModel::actedOn(const QString& clickedID) const {
    if (clickedID.isEmpty()) {
        return {};
    }
    return selection_.contains(clickedID) ? selection_ : QStringList{clickedID};
}

QVariantMap DictionaryEditorModel::menuFor(const QString& clickedID) const {
    const QStringList ids = actedOn(clickedID);
    bool allEnabled = true;
    for (const QString& id : ids) {
        // Ids that are no longer found do not count, so they cannot turn the title to "Turn On".
        if (const auto found = entry(id); found && !found->isEnabled) {
            allEnabled = false;
        }
    }
    return QVariantMap{{QStringLiteral("ids"), ids},
                       {QStringLiteral("edit"), ids.size() == 1 && entry(ids.first()).has_value()},
                       {QStringLiteral("toggleTitle"), editorText(allEnabled ? "Turn Off" : "Turn On")},
                       {QStringLiteral("allEnabled"), allEnabled}};
}

void DictionaryEditorModel::openFor(const QString& clickedID) {
    const QStringList ids = actedOn(clickedID);
    if (ids.size() == 1) {
        startEditing(ids.first());
    }
}

void DictionaryEditorModel::importWords() {
    // An empty std::function throws when called, so without a chooser the command does nothing.
    if (!env_.chooseImportFile) {
        return;
    }
    if (const auto file = env_.chooseImportFile()) {
        importFrom(*file);
    }
}

void DictionaryEditorModel::importFrom(const std::filesystem::path& file) {
    // The library reads and merges the file itself; a missing result means failure, while a file
    // that adds nothing still reports its counts.
    const auto counts = env_.library.importDictionary(file);
    if (!counts) {
        setStatus(editorText("Couldn't read that file"));
        return;
    }
    setStatus(L10n::format(kEditorTexts, QStringLiteral("Added %lld, updated %lld, skipped %lld"),
                           {FormatArg(qint64(counts->added)), FormatArg(qint64(counts->updated)),
                            FormatArg(qint64(counts->skipped))}));
}

void DictionaryEditorModel::exportWords() {
    if (!env_.chooseExportFile) {
        return;
    }
    if (const auto file = env_.chooseExportFile()) {
        exportTo(*file);
    }
}

void DictionaryEditorModel::exportTo(const std::filesystem::path& file) {
    // The bytes need a named variable because the string_view below only borrows them. All entries
    // are exported, whatever the search shows.
    const QByteArray bytes = DictionaryImport::exportCSV(env_.library.dictionary().entries).toUtf8();
    if (!writeFileAtomically(file, std::string_view(bytes.constData(), size_t(bytes.size())))) {
        setStatus(editorText("Couldn't save the file"));
    }
}

std::optional<std::filesystem::path> chooseDictionaryImportFile() {
    const QString path = QFileDialog::getOpenFileName(
        nullptr, editorText("One word per line, or “heard, written” pairs (.txt or .csv)."), QDir::homePath(),
        editorText("Word lists") + QStringLiteral(" (*.txt *.csv)"));
    // Qt returns an empty string when the dialog is cancelled.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(path.toStdString());
}

std::optional<std::filesystem::path> chooseDictionaryExportFile() {
    const QString path = QFileDialog::getSaveFileName(nullptr, editorText("Export…"),
                                                      QDir::home().filePath(editorText("Orbly Dictionary.csv")),
                                                      editorText("CSV") + QStringLiteral(" (*.csv)"));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(path.toStdString());
}

}  // namespace orbly
