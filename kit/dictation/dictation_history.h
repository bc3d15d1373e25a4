#pragma once

#include "kit/dictation/app_category.h"
#include "kit/dictation/voice_note_destination.h"
#include "kit/foundation/uuid.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <optional>
#include <set>

namespace orbly {

struct DictationContext;

// How long dictated texts stay in the history.
enum class DictationHistoryRetention { day, week, month, never };

inline constexpr std::array<DictationHistoryRetention, 4> allDictationHistoryRetentions{
    DictationHistoryRetention::day, DictationHistoryRetention::week, DictationHistoryRetention::month,
    DictationHistoryRetention::never};

namespace DictationHistoryRetentions {

inline constexpr DictationHistoryRetention defaultValue = DictationHistoryRetention::week;

// The stored value: "24h", "7d", "30d", "never".
QString storedValue(DictationHistoryRetention retention);
// Exactly a stored value; anything else is none.
std::optional<DictationHistoryRetention> fromRawValue(QStringView text);
// A setting as stored: missing or unknown gives the default, a week.
DictationHistoryRetention fromStoredValue(const std::optional<QString>& stored);
// Seconds an entry is kept; none for never.
std::optional<double> interval(DictationHistoryRetention retention);
// The localised title ("24 hours", "7 days", "30 days", "Until deleted").
QString displayName(DictationHistoryRetention retention);

}  // namespace DictationHistoryRetentions

// One delivered dictation. Times are seconds since 1970.
struct DictationHistoryEntry {
    Uuid id;
    double date = 0;
    QString rawText;
    QString text;
    std::optional<QString> appName;
    std::optional<QString> bundleID;
    std::optional<AppCategory> category;
    double duration = 0;  // never negative, never NaN or infinite
    std::optional<VoiceNoteDestination> destination;

    DictationHistoryEntry() = default;
    // Every field given; a duration below 0 or not finite is stored as 0.
    DictationHistoryEntry(Uuid id, double date, QString rawText, QString text, std::optional<QString> appName,
                          std::optional<QString> bundleID, std::optional<AppCategory> category, double duration,
                          std::optional<VoiceNoteDestination> destination);
    // A new entry with a random id; app and category come from the run's context.
    static DictationHistoryEntry make(double date, QString rawText, QString text, const DictationContext& context,
                                      double duration, std::optional<VoiceNoteDestination> destination);

    // Whether the delivered text, trimmed, differs from what was heard, trimmed.
    bool textDiffersFromRaw() const;

    bool operator==(const DictationHistoryEntry&) const = default;
};

}  // namespace orbly

// Its members move by plain copies of their bytes, so lists of entries grow by memmove.
Q_DECLARE_TYPEINFO(orbly::DictationHistoryEntry, Q_RELOCATABLE_TYPE);

namespace orbly {

// What the user dictated: newest first, at most 500 entries of at most 20000 characters.
struct DictationHistory {
    static constexpr qsizetype maxEntries = 500;
    static constexpr qsizetype maxTextLength = 20000;

    struct Day {
        double day = 0;  // start of the day
        QList<DictationHistoryEntry> entries;
        bool operator==(const Day&) const = default;
    };

    QList<DictationHistoryEntry> entries;

    DictationHistory() = default;
    // Sorted newest first (equal dates keep their order), cut to 500.
    explicit DictationHistory(QList<DictationHistoryEntry> entries);

    // Stores the entry with its texts cut to 20000 characters; false when the history is
    // off or the text is blank. True also when the entry was older than 500 others and
    // so dropped at once.
    bool add(DictationHistoryEntry entry, bool historyEnabled);
    // Removes entries older than the retention allows; gives how many.
    qsizetype prune(DictationHistoryRetention retention, double now);
    // When the oldest entry expires (maybe already past); none for never or no entries.
    std::optional<double> nextExpiry(DictationHistoryRetention retention) const;
    void remove(const std::set<Uuid>& ids);
    void clear() { entries.clear(); }
    std::optional<DictationHistoryEntry> entry(const Uuid& id) const;
    // Entries whose text holds the query ignoring case and diacritics, or whose app name
    // holds it ignoring case; all entries for a blank query.
    QList<DictationHistoryEntry> search(QStringView query) const;
    // Neighbouring entries of one day (in `timeZone`) grouped, in order.
    QList<Day> groupedByDay(const QTimeZone& timeZone) const;

    bool operator==(const DictationHistory&) const = default;
};

// Where a delivered text differs from what was heard.
namespace DictationCorrection {

struct Pair {
    QString heard;
    QString written;
    bool operator==(const Pair&) const = default;
};

// The one phrase in which the two texts differ, beyond case and punctuation; none when
// they differ only so, or when one is a pure insertion or deletion.
std::optional<Pair> diff(QStringView heard, QStringView written);

}  // namespace DictationCorrection

}  // namespace orbly
