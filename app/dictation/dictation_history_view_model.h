#pragma once

#include "app/dictation/dictionary_entry_sheet_model.h"
#include "app/shell/qml_ownership.h"
#include "kit/dictation/dictation_history.h"
#include "kit/foundation/clock.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class DictationLibrary;
class SettingsStore;
namespace platform {
class SystemClipboard;
}

// What the "Dictation History" window shows and does: the search, the entries by day, the
// row actions, the correction sheet, the footer and the off state. Entries and requests
// come from the library, the history switch and retention straight from the settings;
// every change goes back through the library. Main thread.
class DictationHistoryViewModel : public QObject {
    Q_OBJECT
    // "list", "empty" or "off": what stands above the footer.
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY contentChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Each group: {day, label, entries: [{id, text, time, appName, destination,
    // destinationSymbol}]}.
    Q_PROPERTY(QVariantList dayGroups READ dayGroups NOTIFY dayGroupsChanged)
    // "Kept for: …" while history is on, else empty.
    Q_PROPERTY(QString keptFor READ keptFor NOTIFY contentChanged)
    Q_PROPERTY(bool canDeleteAll READ canDeleteAll NOTIFY contentChanged)
    // The entry last copied with its row's button; empty when none.
    Q_PROPERTY(QString copiedID READ copiedID NOTIFY copiedIDChanged)
    // The entry whose row is under the pointer; empty when none.
    Q_PROPERTY(QString hovered READ hovered NOTIFY hoveredChanged)
    // The open correction sheet; null when none.
    Q_PROPERTY(QObject* sheet READ sheet NOTIFY sheetChanged)
public:
    struct Environment {
        DictationLibrary& library;
        SettingsStore& settings;
        platform::SystemClipboard& clipboard;
        std::shared_ptr<const Clock> clock;
        // Insert Again when the library has no insert handler.
        std::function<void(const QString&)> insertAgain;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        QLocale locale = QLocale::system();
    };

    explicit DictationHistoryViewModel(Environment environment, QObject* parent = nullptr);
    ~DictationHistoryViewModel() override;

    QString content() const;
    bool enabled() const;
    QString query() const { return query_; }
    void setQuery(const QString& query);
    QVariantList dayGroups() const;
    QString keptFor() const;
    bool canDeleteAll() const;
    QString copiedID() const { return copied_ ? QString::fromStdString(copied_->toString()) : QString(); }
    QObject* sheet() const { return cppOwned(sheet_.get()); }
    QString hovered() const { return hovered_; }
    // The pointer entered or left a row. A late exit from the previous row leaves the
    // hover of the row the pointer moved to.
    Q_INVOKABLE void hoverChanged(const QString& id, bool inside);
    DictionaryEntrySheetModel* correctionSheet() const { return sheet_.get(); }

    // "Today", "Yesterday", else the day in the locale's medium date style.
    QString dayLabel(double dayStart) const;
    // The entry a correction of this one starts from.
    DictionaryEntry correctionEntry(const DictationHistoryEntry& entry) const;

    // Copy: plain text only; from the row's button (`mark`) the entry gets the checkmark.
    Q_INVOKABLE void copyText(const QString& id, bool mark);
    Q_INVOKABLE void insertEntryAgain(const QString& id);
    // Opens the correction sheet for the entry.
    Q_INVOKABLE void addCorrection(const QString& id);
    Q_INVOKABLE void deleteEntry(const QString& id);
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void turnOnHistory();
    // Takes a pending correction request of the library; run when the view comes on screen
    // and on every change of the request.
    Q_INVOKABLE void takeCorrectionRequest();

Q_SIGNALS:
    void contentChanged();
    void queryChanged();
    void dayGroupsChanged();
    void copiedIDChanged();
    void sheetChanged();
    void hoveredChanged();

private:
    std::optional<DictationHistoryEntry> entryOf(const QString& id) const;
    void openSheet(const DictationHistoryEntry& entry);
    void closeSheet();
    void saveCorrection(const DictionaryEntry& entry);
    void historyMoved();

    Environment env_;
    QString query_;
    QString hovered_;
    std::optional<Uuid> copied_;
    std::unique_ptr<DictionaryEntrySheetModel, void (*)(DictionaryEntrySheetModel*)> sheet_;
};

}  // namespace orbly
