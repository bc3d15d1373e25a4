#pragma once

#include "app/dictation/dictionary_entry_sheet_model.h"
#include "app/shell/qml_ownership.h"
#include "kit/dictation/personal_dictionary.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class Clock;
class DictationLibrary;

// The "Personal Dictionary" window's editor: adding, searching, switching, editing and
// deleting words, and importing and exporting word lists. It keeps no dictionary: each
// change is made on a copy of the library's and handed back to it. Main thread.
class DictionaryEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString written READ written WRITE setWritten NOTIFY fieldsChanged)
    Q_PROPERTY(QString heard READ heard WRITE setHeard NOTIFY fieldsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY fieldsChanged)
    // The listed words, as the search finds them: {id, written, spokenForms, isEnabled}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)
    // "Words: N", all of them whatever the search shows.
    Q_PROPERTY(QString countText READ countText NOTIFY rowsChanged)
    Q_PROPERTY(QStringList selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // The heard-and-written warning, while no status stands in its place.
    Q_PROPERTY(QString conflict READ conflict NOTIFY statusChanged)
    Q_PROPERTY(QObject* sheet READ sheet NOTIFY sheetChanged)
public:
    struct Environment {
        DictationLibrary& library;
        const Clock& clock;
        // The open and save panels; none when cancelled.
        std::function<std::optional<std::filesystem::path>()> chooseImportFile = {};
        std::function<std::optional<std::filesystem::path>()> chooseExportFile = {};
    };

    explicit DictionaryEditorModel(Environment environment, QObject* parent = nullptr);
    ~DictionaryEditorModel() override;

    QString written() const { return written_; }
    void setWritten(const QString& text);
    QString heard() const { return heard_; }
    void setHeard(const QString& text);
    QString query() const { return query_; }
    void setQuery(const QString& text);
    bool canAdd() const;
    QVariantList rows() const;
    bool empty() const;
    QString countText() const;
    QStringList selection() const { return selection_; }
    void setSelection(const QStringList& ids);
    QString status() const { return status_.value_or(QString()); }
    QString conflict() const;
    QObject* sheet() const { return cppOwned(sheet_.get()); }
    DictionaryEntrySheetModel* entrySheet() const { return sheet_.get(); }

    // "Add" and Return in either field.
    Q_INVOKABLE void addWord();
    void saveEditedEntry(const DictionaryEntry& entry);
    Q_INVOKABLE void setEnabled(const QString& id, bool enabled);
    Q_INVOKABLE void toggleEnabled(const QStringList& ids, bool allEnabled);
    // The Delete key.
    Q_INVOKABLE void deleteSelection();
    // The menu's "Delete".
    Q_INVOKABLE void deleteIDs(const QStringList& ids);
    Q_INVOKABLE void startEditing(const QString& id);
    // What a click on the row acts on: {ids, edit (one found word), toggleTitle ("Turn Off"
    // when every found word is on, else "Turn On"), allEnabled}; an empty id is a click
    // outside the rows.
    Q_INVOKABLE QVariantMap menuFor(const QString& clickedID) const;
    // A double click: the sheet when it acts on one found word.
    Q_INVOKABLE void openFor(const QString& clickedID);
    Q_INVOKABLE void importWords();
    Q_INVOKABLE void exportWords();
    void importFrom(const std::filesystem::path& file);
    void exportTo(const std::filesystem::path& file);

    std::optional<DictionaryEntry> entry(const QString& id) const;

Q_SIGNALS:
    void fieldsChanged();
    void queryChanged();
    void rowsChanged();
    void selectionChanged();
    void statusChanged();
    void sheetChanged();
    // The word field takes the keyboard.
    void focusWrittenRequested();

private:
    void setStatus(std::optional<QString> status);
    void closeSheet();
    QStringList actedOn(const QString& clickedID) const;

    Environment env_;
    QString written_;
    QString heard_;
    QString query_;
    QStringList selection_;
    std::optional<QString> status_;
    std::unique_ptr<DictionaryEntrySheetModel, void (*)(DictionaryEntrySheetModel*)> sheet_;
};

// Qt's file dialogs: one ".txt" or ".csv" word list to import; where to export, proposing
// "Orbly Dictionary.csv".
std::optional<std::filesystem::path> chooseDictionaryImportFile();
std::optional<std::filesystem::path> chooseDictionaryExportFile();

}  // namespace orbly
