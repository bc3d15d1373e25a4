#pragma once

#include "kit/dictation/personal_dictionary.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace orbly {

// The sheet in which the user edits one word: its written form and the forms dictation
// hears instead. It never changes the dictionary: Save hands the edited entry to its
// owner's closure, which decides what is stored. Main thread.
class DictionaryEntrySheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString written READ written WRITE setWritten NOTIFY writtenChanged)
    Q_PROPERTY(QString heard READ heard WRITE setHeard NOTIFY heardChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY writtenChanged)
public:
    using Save = std::function<void(const DictionaryEntry&)>;

    // An empty title reads "Edit Word".
    DictionaryEntrySheetModel(DictionaryEntry entry, QString title, Save save, QObject* parent = nullptr);

    QString title() const { return title_; }
    QString written() const { return written_; }
    void setWritten(const QString& written);
    QString heard() const { return heard_; }
    void setHeard(const QString& heard);
    // Save is offered while the written text holds more than spaces and tabs.
    bool canSave() const;
    const DictionaryEntry& entry() const { return entry_; }

    // The heard text split at commas, empty pieces dropped, each trimmed of spaces and tabs.
    static QStringList heardForms(const QString& heard);

    // Save: hands the edited entry (id, flag and date kept; texts normalised) to the
    // owner, then dismisses. Nothing while Save is disabled, and at most once.
    Q_INVOKABLE void commit();
    // Cancel, Escape or any other close: the edits are dropped.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void writtenChanged();
    void heardChanged();
    void dismissed();

private:
    DictionaryEntry entry_;
    QString title_;
    Save save_;
    QString written_;
    QString heard_;
    bool done_ = false;
};

}  // namespace orbly
