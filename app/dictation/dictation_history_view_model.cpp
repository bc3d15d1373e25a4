/*
 * Presents the dictation history as rows grouped by day and carries out the actions on them. Rows
 * are named by id strings, which are looked up in the library again for each action, so an id
 * whose entry has gone does nothing. Changes are made on a copy that is handed back to the
 * library, whose change signal then refreshes the view. A correction opens a sheet filled from the
 * difference between the raw and final text, and its result goes into the personal dictionary.
 */
#include "app/dictation/dictation_history_view_model.h"

#include "app/dictation/dictation_library.h"
#include "app/dictation/dictation_texts.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/system_clipboard.h"

#include <QDateTime>
#include <QVariantMap>

namespace orbly {

namespace {

const QString kTable = QStringLiteral("DictationLibrary");

// Deletion waits for the event loop because closeSheet runs from the sheet's own dismissed signal;
// deleting it there would destroy the object that is still emitting.
void deleteLaterCorrectionSheet(DictionaryEntrySheetModel* sheet) {
    if (sheet) {
        sheet->deleteLater();
    }
}

QString symbolOf(VoiceNoteDestination destination) {
    return destination == VoiceNoteDestination::reminders ? QStringLiteral("checklist") : QStringLiteral("note.text");
}

}  // namespace

DictationHistoryViewModel::DictationHistoryViewModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), sheet_(nullptr, &deleteLaterCorrectionSheet) {
    connect(&env_.library, &DictationLibrary::historyChanged, this, &DictationHistoryViewModel::historyMoved);
    connect(&env_.library, &DictationLibrary::correctionRequestChanged, this,
            &DictationHistoryViewModel::takeCorrectionRequest);
    connect(&env_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        // Retention matters as well as the switch, since keptFor is worked out from both.
        if (keys.contains(DictationSettings::Keys::history) || keys.contains(DictationSettings::Keys::historyRetention)) {
            Q_EMIT contentChanged();
        }
    });
}

DictationHistoryViewModel::~DictationHistoryViewModel() = default;

void DictationHistoryViewModel::historyMoved() {
    Q_EMIT contentChanged();
    Q_EMIT dayGroupsChanged();
}

bool DictationHistoryViewModel::enabled() const {
    return env_.settings.boolValue(DictationSettings::Keys::history);
}

// Being switched off wins over stored entries: a history that still has entries reports "off", not
// "list".
QString DictationHistoryViewModel::content() const {
    if (!enabled()) {
        return QStringLiteral("off");
    }
    return env_.library.history().entries.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void DictationHistoryViewModel::setQuery(const QString& query) {
    if (query_ == query) {
        return;
    }
    query_ = query;
    Q_EMIT queryChanged();
    // The groups are filtered by the query, so they change along with it.
    Q_EMIT dayGroupsChanged();
}

// Compares calendar dates in the view's time zone, not elapsed hours. At 00:10 on 5 March, a
// dictation from 23:50 on 4 March is labelled "Yesterday", though it is just 20 minutes old.
QString DictationHistoryViewModel::dayLabel(double dayStart) const {
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(dayStart * 1000.0), env_.timeZone).date();
    const QDate today = QDateTime::fromMSecsSinceEpoch(qint64(env_.clock->now() * 1000.0), env_.timeZone).date();
    if (day == today) {
        return libraryText("Today");
    }
    if (day == today.addDays(-1)) {
        return libraryText("Yesterday");
    }
    return IcuFormat::formatWallTime(day, QTime(), env_.locale, IcuFormat::Style::mediumStyle,
                                     IcuFormat::Style::none);
}

// Searches first and groups the matches afterwards, so the groups are built from matching entries
// alone. Absent app names and destinations become empty strings, which gives each row the same
// keys.
QVariantList DictationHistoryViewModel::dayGroups() const {
    const DictationHistory matches(env_.library.history().search(query_));
    QVariantList groups;
    for (const DictationHistory::Day& day : matches.groupedByDay(env_.timeZone)) {
        QVariantList rows;
        for (const DictationHistoryEntry& entry : day.entries) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(entry.date * 1000.0), env_.timeZone);
            QVariantMap row;
            row[QStringLiteral("id")] = QString::fromStdString(entry.id.toString());
            row[QStringLiteral("text")] = entry.text;
            row[QStringLiteral("time")] = IcuFormat::formatWallTime(at.date(), at.time(), env_.locale,
                                                                    IcuFormat::Style::none,
                                                                    IcuFormat::Style::shortStyle);
            row[QStringLiteral("appName")] = entry.appName.value_or(QString());
            row[QStringLiteral("destination")] =
                entry.destination ? displayName(*entry.destination) : QString();
            row[QStringLiteral("destinationSymbol")] = entry.destination ? symbolOf(*entry.destination) : QString();
            rows.append(row);
        }
        QVariantMap group;
        group[QStringLiteral("day")] = day.day;
        group[QStringLiteral("label")] = dayLabel(day.day);
        group[QStringLiteral("entries")] = rows;
        groups.append(group);
    }
    return groups;
}

QString DictationHistoryViewModel::keptFor() const {
    if (!enabled()) {
        return {};
    }
    const DictationHistoryRetention retention =
        DictationHistoryRetentions::fromStoredValue(env_.settings.stringValue(DictationSettings::Keys::historyRetention));
    return L10n::format(kTable, QStringLiteral("Kept for: %@"), {DictationHistoryRetentions::displayName(retention)});
}

// Doesn't depend on the switch, so entries kept from before can still be deleted while the history
// is off.
bool DictationHistoryViewModel::canDeleteAll() const {
    return !env_.library.history().entries.isEmpty();
}

// A malformed id and an id that is no longer in the history both give an empty result, and the
// callers then do nothing.
std::optional<DictationHistoryEntry> DictationHistoryViewModel::entryOf(const QString& id) const {
    const std::optional<Uuid> uuid = Uuid::parse(id.toStdString());
    if (!uuid) {
        return std::nullopt;
    }
    return env_.library.history().entry(*uuid);
}

void DictationHistoryViewModel::hoverChanged(const QString& id, bool inside) {
    if (inside) {
        if (hovered_ != id) {
            hovered_ = id;
            Q_EMIT hoveredChanged();
        }
    } else if (hovered_ == id && !hovered_.isEmpty()) {
        hovered_.clear();
        Q_EMIT hoveredChanged();
    }
}

// The text is copied in either case; `mark` just decides whether this entry becomes the one shown
// as copied.
void DictationHistoryViewModel::copyText(const QString& id, bool mark) {
    const std::optional<DictationHistoryEntry> entry = entryOf(id);
    if (!entry) {
        return;
    }
    env_.clipboard.clear();
    // Plain text only: no concealed or transient marker.
    env_.clipboard.writeText(entry->text, false, false);
    if (mark && copied_ != entry->id) {
        copied_ = entry->id;
        Q_EMIT copiedIDChanged();
    }
}

void DictationHistoryViewModel::insertEntryAgain(const QString& id) {
    const std::optional<DictationHistoryEntry> entry = entryOf(id);
    if (!entry) {
        return;
    }
    // The library's handler comes first and the environment's is the fallback. With neither set,
    // nothing is inserted.
    if (env_.library.insertHandler) {
        env_.library.insertHandler(entry->text);
    } else if (env_.insertAgain) {
        env_.insertAgain(entry->text);
    }
}

void DictationHistoryViewModel::addCorrection(const QString& id) {
    if (const std::optional<DictationHistoryEntry> entry = entryOf(id)) {
        openSheet(*entry);
    }
}

void DictationHistoryViewModel::deleteEntry(const QString& id) {
    const std::optional<DictationHistoryEntry> entry = entryOf(id);
    if (!entry) {
        return;
    }
    DictationHistory copy = env_.library.history();
    copy.remove({entry->id});
    env_.library.storeHistory(copy);
}

void DictationHistoryViewModel::deleteAll() {
    env_.library.storeHistory(DictationHistory());
}

void DictationHistoryViewModel::turnOnHistory() {
    env_.settings.setValue(DictationSettings::Keys::history, true);
}

// Takes a correction request out of the library and opens the sheet for its entry. Clearing the
// request may raise the change signal again; the nested call then finds no request and returns. A
// request met while the history is off is dropped, not kept for later.
void DictationHistoryViewModel::takeCorrectionRequest() {
    const std::optional<Uuid> request = env_.library.correctionRequest();
    if (!request) {
        return;
    }
    // Consumed whatever follows.
    env_.library.setCorrectionRequest(std::nullopt);
    if (!enabled()) {
        return;
    }
    const std::optional<DictationHistoryEntry> entry = env_.library.history().entry(*request);
    if (!entry) {
        return;
    }
    // An earlier search could leave the entry out of the list, so the query is cleared first.
    setQuery(QString());
    openSheet(*entry);
}

// Prefills the entry with what was heard and what was written. If diff finds no pair, both stay
// empty for the user to fill in.
DictionaryEntry DictationHistoryViewModel::correctionEntry(const DictationHistoryEntry& entry) const {
    QString written;
    QStringList spoken;
    if (const auto pair = DictationCorrection::diff(entry.rawText, entry.text)) {
        written = pair->written;
        spoken = {pair->heard};
    }
    return DictionaryEntry(Uuid::random(), written, spoken, true, env_.clock->now());
}

void DictationHistoryViewModel::openSheet(const DictationHistoryEntry& entry) {
    // The sheet is deleted late and can outlive this view model for a moment, so its save callback
    // checks a guarded pointer instead of capturing `this`.
    QPointer<DictationHistoryViewModel> self(this);
    auto sheet = std::unique_ptr<DictionaryEntrySheetModel, void (*)(DictionaryEntrySheetModel*)>(
        new DictionaryEntrySheetModel(correctionEntry(entry), libraryText("Add Correction"),
                                      [self](const DictionaryEntry& edited) {
                                          if (self) {
                                              self->saveCorrection(edited);
                                          }
                                      }),
        &deleteLaterCorrectionSheet);
    connect(sheet.get(), &DictionaryEntrySheetModel::dismissed, this, &DictationHistoryViewModel::closeSheet);
    // An earlier sheet still open is replaced here and deleted later through its deleter.
    sheet_ = std::move(sheet);
    Q_EMIT sheetChanged();
}

// A second dismissal finds no sheet and sends no signal.
void DictationHistoryViewModel::closeSheet() {
    if (!sheet_) {
        return;
    }
    sheet_.reset();
    Q_EMIT sheetChanged();
}

void DictationHistoryViewModel::saveCorrection(const DictionaryEntry& entry) {
    PersonalDictionary copy = env_.library.dictionary();
    const PersonalDictionary::Change change = copy.add(entry);
    // With any other outcome the copy is dropped and the stored dictionary stays untouched.
    if (change == PersonalDictionary::Change::added || change == PersonalDictionary::Change::merged) {
        env_.library.storeDictionary(copy);
    }
}

}  // namespace orbly
