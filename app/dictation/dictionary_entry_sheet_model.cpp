/*
 * Holds the edits of one dictionary entry until they are saved or dropped. The setters change only
 * the text copies; commit builds a new entry from them, passes it to the save closure and then
 * emits dismissed, while cancel only emits dismissed. Whichever comes first ends the sheet.
 */
#include "app/dictation/dictionary_entry_sheet_model.h"

#include "kit/foundation/l10n.h"

namespace orbly {

namespace {

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

// Only outer spaces and tabs go; a line break stays. Blank text moves start up to end and gives an
// empty string.
QString trimSpacesAndTabs(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start])) {
        ++start;
    }
    while (end > start && isSpaceOrTab(text[end - 1])) {
        --end;
    }
    return text.sliced(start, end - start).toString();
}

}  // namespace

// written_ and heard_ read entry_, not the moved-from parameter, so entry_ must stay declared
// before them.
DictionaryEntrySheetModel::DictionaryEntrySheetModel(DictionaryEntry entry, QString title, Save save,
                                                     QObject* parent)
    : QObject(parent), entry_(std::move(entry)),
      title_(title.isEmpty() ? L10n::string(QStringLiteral("DictationLibrary"), QStringLiteral("Edit Word"))
                             : std::move(title)),
      save_(std::move(save)), written_(entry_.written), heard_(entry_.spokenForms.join(QStringLiteral(", "))) {}

void DictionaryEntrySheetModel::setWritten(const QString& written) {
    if (written_ == written) {
        return;
    }
    written_ = written;
    Q_EMIT writtenChanged();
}

void DictionaryEntrySheetModel::setHeard(const QString& heard) {
    if (heard_ == heard) {
        return;
    }
    heard_ = heard;
    Q_EMIT heardChanged();
}

bool DictionaryEntrySheetModel::canSave() const {
    return !trimSpacesAndTabs(written_).isEmpty();
}

QStringList DictionaryEntrySheetModel::heardForms(const QString& heard) {
    QStringList forms;
    for (const QString& piece : heard.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A piece of spaces becomes empty here; the entry drops it.
        forms.append(trimSpacesAndTabs(piece));
    }
    return forms;
}

void DictionaryEntrySheetModel::commit() {
    if (done_ || !canSave()) {
        return;
    }
    // Set before the closure and the signal run, so a commit or cancel made from inside either
    // does nothing.
    done_ = true;
    entry_.written = written_;
    entry_.spokenForms = heardForms(heard_);
    // Built through the constructor so the new texts are normalised, with id, flag and date
    // carried over.
    const DictionaryEntry edited(entry_.id, entry_.written, entry_.spokenForms, entry_.isEnabled, entry_.addedAt);
    entry_ = edited;
    if (save_) {
        save_(edited);
    }
    Q_EMIT dismissed();
}

void DictionaryEntrySheetModel::cancel() {
    if (done_) {
        return;
    }
    done_ = true;
    Q_EMIT dismissed();
}

}  // namespace orbly
