#pragma once

#include "app/dictation/dictionary_entry_sheet_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

namespace orbly {

class DictationLibrary;

// The "Personal Dictionary" window's words: one row each, switched on and off from its
// checkbox, and the sheet that edits one. Changes go back through the library. Main thread.
class PersonalDictionaryViewModel : public QObject {
    Q_OBJECT
    // Each row: {id, written, spokenForms, isEnabled}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QObject* sheet READ sheet NOTIFY sheetChanged)
public:
    explicit PersonalDictionaryViewModel(DictationLibrary& library, QObject* parent = nullptr);
    ~PersonalDictionaryViewModel() override;

    QVariantList entries() const;
    QObject* sheet() const { return sheet_.get(); }

    Q_INVOKABLE void setEnabled(const QString& id, bool enabled);
    // Opens the sheet on the word ("Edit Word").
    Q_INVOKABLE void edit(const QString& id);

Q_SIGNALS:
    void entriesChanged();
    void sheetChanged();

private:
    void closeSheet();
    void save(const DictionaryEntry& entry);

    DictationLibrary& library_;
    std::unique_ptr<DictionaryEntrySheetModel, void (*)(DictionaryEntrySheetModel*)> sheet_;
};

}  // namespace orbly
