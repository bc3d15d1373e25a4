/*
 * Keeps a bounded list of past dictations, with retention periods, search and grouping by day, and
 * finds the phrase in which two texts differ. The list runs from newest to oldest: the constructor
 * sorts it, add inserts in place, and both drop surplus entries from the old end. nextExpiry and
 * groupedByDay give right answers only while that order holds. The comparison of two texts works
 * on its arguments alone and touches no entries.
 */
#include "kit/dictation/dictation_history.h"

#include "kit/dictation/dictation_context.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/timers/calendar.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orbly {

namespace {

struct RetentionRow {
    DictationHistoryRetention retention;
    const char16_t* stored;
    double interval;  // 0 for never
    const char* title;
};

// The rows must stand in the order of the enum's values, because rowOf uses the value as an index.
// Intervals are in seconds: 7 × 86400 = 604800. If a stored text changes, values saved with the
// old one are no longer recognised and read as defaultValue.
constexpr std::array<RetentionRow, 4> kRetentions{{
    {DictationHistoryRetention::day, u"24h", 86400, "24 hours"},
    {DictationHistoryRetention::week, u"7d", 604800, "7 days"},
    {DictationHistoryRetention::month, u"30d", 2592000, "30 days"},
    {DictationHistoryRetention::never, u"never", 0, "Until deleted"},
}};

const RetentionRow& rowOf(DictationHistoryRetention retention) {
    return kRetentions[static_cast<std::size_t>(retention)];
}

QString cut(QString text) {
    // A character is at least one UTF-16 unit: shorter texts need no counting.
    if (text.size() <= DictationHistory::maxTextLength) {
        return text;
    }
    return text::graphemePrefix(text, DictationHistory::maxTextLength);
}

// The text without punctuation scalars at either end.
QStringView trimmedOfPunctuation(QStringView text) {
    return text::trimmedWhere(text, [](char32_t c) { return text::isPunctuation(c); });
}

// The results are views into the text, so the text must outlive the list. wordStart is -1 between
// words; a word that runs to the end of the text is added after the loop.
QList<QStringView> words(QStringView text) {
    QList<QStringView> found;
    qsizetype wordStart = -1;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype start = index;
        if (text::isWhitespace(text::nextCodePoint(text, index))) {
            if (wordStart >= 0) {
                found.append(text.sliced(wordStart, start - wordStart));
                wordStart = -1;
            }
        } else if (wordStart < 0) {
            wordStart = start;
        }
    }
    if (wordStart >= 0) {
        found.append(text.sliced(wordStart));
    }
    return found;
}

// Joins the words from `from` up to but not including `to` with single spaces, whatever whitespace
// stood between them. Punctuation goes only at the outer ends: "well, then." gives "well, then".
QString joinedPhrase(const QList<QStringView>& list, qsizetype from, qsizetype to) {
    QString phrase;
    for (qsizetype i = from; i < to; ++i) {
        if (i > from) {
            phrase.append(u' ');
        }
        phrase.append(list[i]);
    }
    return trimmedOfPunctuation(phrase).toString();
}

}  // namespace

namespace DictationHistoryRetentions {

QString storedValue(DictationHistoryRetention retention) {
    return QString::fromUtf16(rowOf(retention).stored);
}

std::optional<DictationHistoryRetention> fromRawValue(QStringView text) {
    for (const RetentionRow& row : kRetentions) {
        if (text == QStringView(row.stored)) {
            return row.retention;
        }
    }
    return std::nullopt;
}

DictationHistoryRetention fromStoredValue(const std::optional<QString>& stored) {
    return stored ? fromRawValue(*stored).value_or(defaultValue) : defaultValue;
}

std::optional<double> interval(DictationHistoryRetention retention) {
    // The 0 in the table must not get out as an interval: prune would put its cutoff at the
    // present moment and delete every entry before it.
    if (retention == DictationHistoryRetention::never) {
        return std::nullopt;
    }
    return rowOf(retention).interval;
}

QString displayName(DictationHistoryRetention retention) {
    return L10n::string(QStringLiteral("DictationLibrary"), QString::fromUtf8(rowOf(retention).title));
}

}  // namespace DictationHistoryRetentions

DictationHistoryEntry::DictationHistoryEntry(Uuid id, double date, QString rawText, QString text,
                                             std::optional<QString> appName, std::optional<QString> bundleID,
                                             std::optional<AppCategory> category, double duration,
                                             std::optional<VoiceNoteDestination> destination)
    : id(id),
      date(date),
      rawText(std::move(rawText)),
      text(std::move(text)),
      appName(std::move(appName)),
      bundleID(std::move(bundleID)),
      category(category),
      // Nothing non-finite is held: no JSON writer could store it.
      duration(std::isfinite(duration) && duration > 0 ? duration : 0),
      destination(destination) {}

DictationHistoryEntry DictationHistoryEntry::make(double date, QString rawText, QString text,
                                                  const DictationContext& context, double duration,
                                                  std::optional<VoiceNoteDestination> destination) {
    return DictationHistoryEntry(Uuid::random(), date, std::move(rawText), std::move(text), context.appName,
                                 context.bundleID, context.category, duration, destination);
}

// Whitespace at either end does not count as a difference. The member text does not hide the
// namespace in text::trimmed, since a name before "::" is looked up among namespaces and types
// only.
bool DictationHistoryEntry::textDiffersFromRaw() const {
    return text::trimmed(text) != text::trimmed(rawText);
}

DictationHistory::DictationHistory(QList<DictationHistoryEntry> list) {
    // Sorting positions, not entries: cheaper moves, and the order of equal dates stays.
    std::vector<std::pair<double, qsizetype>> order;
    order.reserve(static_cast<std::size_t>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        order.emplace_back(list[i].date, i);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Cut after sorting, so the oldest entries are the ones left out, wherever they stood in the
    // list.
    const qsizetype kept = std::min(list.size(), maxEntries);
    entries.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i) {
        // Each position occurs once in order, so no entry is read after it has been moved from.
        entries.append(std::move(list[order[static_cast<std::size_t>(i)].second]));
    }
}

bool DictationHistory::add(DictationHistoryEntry entry, bool historyEnabled) {
    if (!historyEnabled) {
        return false;
    }
    // Both texts are cut to the length limit before they are stored, but only a blank final text
    // refuses the entry; a blank raw text is accepted.
    entry.text = cut(std::move(entry.text));
    entry.rawText = cut(std::move(entry.rawText));
    if (text::trimmed(entry.text).isEmpty()) {
        return false;
    }
    // Finds the first entry that is not newer, so a new entry goes ahead of those with the same
    // date: adding 20 to 30, 20, 10 puts it second. With no such entry it goes to the end.
    const auto position = std::find_if(entries.begin(), entries.end(),
                                       [&](const DictationHistoryEntry& e) { return e.date <= entry.date; });
    entries.insert(position, std::move(entry));
    while (entries.size() > maxEntries) {
        entries.removeLast();
    }
    return true;
}

qsizetype DictationHistory::prune(DictationHistoryRetention retention, double now) {
    const std::optional<double> kept = DictationHistoryRetentions::interval(retention);
    if (!kept) {
        return 0;
    }
    const double cutoff = now - *kept;
    // The comparison is strict, so an entry exactly as old as the interval stays. For a day and
    // now = 100000 the cutoff is 13600: a date of 13600 stays, 13599 goes.
    return entries.removeIf([&](const DictationHistoryEntry& e) { return e.date < cutoff; });
}

std::optional<double> DictationHistory::nextExpiry(DictationHistoryRetention retention) const {
    const std::optional<double> kept = DictationHistoryRetentions::interval(retention);
    if (!kept || entries.isEmpty()) {
        return std::nullopt;
    }
    // The last entry is the oldest, so it is the first to expire.
    return entries.last().date + *kept;
}

void DictationHistory::remove(const std::set<Uuid>& ids) {
    entries.removeIf([&](const DictationHistoryEntry& e) { return ids.contains(e.id); });
}

std::optional<DictationHistoryEntry> DictationHistory::entry(const Uuid& id) const {
    for (const DictationHistoryEntry& e : entries) {
        if (e.id == id) {
            return e;
        }
    }
    return std::nullopt;
}

QList<DictationHistoryEntry> DictationHistory::search(QStringView query) const {
    const QString trimmedQuery = text::trimmed(query);
    if (trimmedQuery.isEmpty()) {
        return entries;
    }
    const QString folded = text::foldedForSearch(trimmedQuery);
    // App names are compared by case folding alone, not by the search folding used for the text.
    // The normalisation comes after the folding because folding can leave text that is no longer
    // in composed form. The raw text is not searched.
    const QString caseless = text::nfc(text::caseFolded(trimmedQuery));
    QList<DictationHistoryEntry> found;
    for (const DictationHistoryEntry& e : entries) {
        if (text::foldedForSearch(e.text).contains(folded) ||
            (e.appName && text::nfc(text::caseFolded(*e.appName)).contains(caseless))) {
            found.append(e);
        }
    }
    return found;
}

QList<DictationHistory::Day> DictationHistory::groupedByDay(const QTimeZone& timeZone) const {
    const Calendar calendar(timeZone);
    QList<Day> days;
    for (const DictationHistoryEntry& e : entries) {
        // The calendar counts from the reference date while entries count from 1970, so the value
        // is converted on the way in and back on the way out.
        const std::optional<double> start = calendar.startOfDay(secondsSinceReferenceDate(e.date));
        // If the calendar gives no start of day, the entry's own date stands in, so the entry is
        // still listed.
        const double day = start ? secondsSince1970(*start) : e.date;
        // Looking at the last group is enough because entries of one day are adjacent in the
        // sorted list. Days and the entries in them both run from newest to oldest.
        if (days.isEmpty() || days.last().day != day) {
            days.append(Day{day, {}});
        }
        days.last().entries.append(e);
    }
    return days;
}

namespace DictationCorrection {

// Strips the words that both texts share at the start and at the end, and returns what is left
// between. For "send it to jon smith today" and "send it to John Smith today" the prefix is 3 and
// the suffix 2, which leaves "jon" and "John". Several separate changes come out as one phrase
// that spans them all.
std::optional<Pair> diff(QStringView heard, QStringView written) {
    const QList<QStringView> heardWords = words(heard);
    const QList<QStringView> writtenWords = words(written);
    const auto keysOf = [](const QList<QStringView>& list) {
        QStringList keys;
        keys.reserve(list.size());
        for (QStringView word : list) {
            // Keys ignore case and outer punctuation, so "Smith," matches "smith"; the result is
            // built from the words as written. The trimmed view points into a temporary string
            // that ends with this statement, so it can't be kept in a variable first.
            keys.append(text::nfc(trimmedOfPunctuation(text::lowercased(word))));
        }
        return keys;
    };
    const QStringList heardKeys = keysOf(heardWords);
    const QStringList writtenKeys = keysOf(writtenWords);
    const qsizetype shorter = std::min(heardKeys.size(), writtenKeys.size());
    qsizetype prefix = 0;
    while (prefix < shorter && heardKeys[prefix] == writtenKeys[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    // The bound keeps the suffix from reusing words of the prefix. For "the the" against "the",
    // the prefix takes 1, the suffix gets 0, and the written side is left empty.
    while (suffix < shorter - prefix &&
           heardKeys[heardKeys.size() - 1 - suffix] == writtenKeys[writtenKeys.size() - 1 - suffix]) {
        ++suffix;
    }
    Pair pair{joinedPhrase(heardWords, prefix, heardWords.size() - suffix),
              joinedPhrase(writtenWords, prefix, writtenWords.size() - suffix)};
    // An empty side means that words were only added or only removed, so there is no pair to give.
    if (pair.heard.isEmpty() || pair.written.isEmpty() || pair.heard == pair.written) {
        return std::nullopt;
    }
    return pair;
}

}  // namespace DictationCorrection

}  // namespace orbly
