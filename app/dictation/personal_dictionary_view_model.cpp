/*
 * Presents the library's personal dictionary as rows for a view and routes changes back into it.
 * Nothing is cached here: rows are built from the library on each read, and its change signal is
 * forwarded so that views read again. A checkbox change and an edit from the sheet both end in
 * `save`, which stores a whole updated dictionary. At most one sheet is held at a time, and its
 * `dismissed` signal leads to `closeSheet`.
 */
#include "app/dictation/personal_dictionary_view_model.h"

#include "app/dictation/dictation_library.h"

#include <QPointer>
#include <QVariantMap>

namespace orbly {

namespace {

// Deletion waits for the event loop because `closeSheet` runs from the sheet's own `dismissed`
// signal, and the sender must outlive that emission.
void deleteLaterDictionarySheet(DictionaryEntrySheetModel* sheet) {
    if (sheet) {
        sheet->deleteLater();
    }
}

// Returns a copy, so callers can alter it without touching the library. An id that does not parse
// gives the same empty result as an unknown one.
std::optional<DictionaryEntry> entryOf(const PersonalDictionary& dictionary, const QString& id) {
    const std::optional<Uuid> uuid = Uuid::parse(id.toStdString());
    if (!uuid) {
        return std::nullopt;
    }
    for (const DictionaryEntry& entry : dictionary.entries) {
        if (entry.id == *uuid) {
            return entry;
        }
    }
    return std::nullopt;
}

}  // namespace

PersonalDictionaryViewModel::PersonalDictionaryViewModel(DictationLibrary& library, QObject* parent)
    : QObject(parent), library_(library), sheet_(nullptr, &deleteLaterDictionarySheet) {
    connect(&library_, &DictationLibrary::dictionaryChanged, this, &PersonalDictionaryViewModel::entriesChanged);
}

PersonalDictionaryViewModel::~PersonalDictionaryViewModel() = default;

QVariantList PersonalDictionaryViewModel::entries() const {
    QVariantList rows;
    for (const DictionaryEntry& entry : library_.dictionary().entries) {
        QVariantMap row;
        row[QStringLiteral("id")] = QString::fromStdString(entry.id.toString());
        row[QStringLiteral("written")] = entry.written;
        row[QStringLiteral("spokenForms")] = entry.spokenForms;
        row[QStringLiteral("isEnabled")] = entry.isEnabled;
        rows.append(row);
    }
    return rows;
}

void PersonalDictionaryViewModel::setEnabled(const QString& id, bool enabled) {
    std::optional<DictionaryEntry> entry = entryOf(library_.dictionary(), id);
    // Setting the value an entry already has stores nothing.
    if (!entry || entry->isEnabled == enabled) {
        return;
    }
    entry->isEnabled = enabled;
    save(*entry);
}

void PersonalDictionaryViewModel::edit(const QString& id) {
    const std::optional<DictionaryEntry> entry = entryOf(library_.dictionary(), id);
    if (!entry) {
        return;
    }
    // The sheet is deleted late and can outlive this object, so its callback checks a guarded
    // pointer.
    QPointer<PersonalDictionaryViewModel> self(this);
    sheet_ = std::unique_ptr<DictionaryEntrySheetModel, void (*)(DictionaryEntrySheetModel*)>(
        new DictionaryEntrySheetModel(*entry, QString(),
                                      [self](const DictionaryEntry& edited) {
                                          if (self) {
                                              self->save(edited);
                                          }
                                      }),
        &deleteLaterDictionarySheet);
    connect(sheet_.get(), &DictionaryEntrySheetModel::dismissed, this, &PersonalDictionaryViewModel::closeSheet);
    Q_EMIT sheetChanged();
}

void PersonalDictionaryViewModel::closeSheet() {
    if (sheet_) {
        sheet_.reset();
        Q_EMIT sheetChanged();
    }
}

void PersonalDictionaryViewModel::save(const DictionaryEntry& entry) {
    // The library's dictionary stays as it is unless `update` accepts the entry.
    PersonalDictionary copy = library_.dictionary();
    if (copy.update(entry)) {
        library_.storeDictionary(copy);
    }
}

}  // namespace orbly
