/*
 * Checks the list of past dictations: how entries are built, ordered, capped, expired, searched
 * and grouped by day, and how a user's edit is reduced to one replaced phrase. Helpers turn small
 * numbers into entry IDs and back, so an expected order can be written as a short list of numbers.
 * Construction and add both keep the list newest first with at most 500 entries, and the other
 * operations work on that order. Current time and time zone are passed in, so expiry and grouping
 * do not depend on the clock.
 */
#include "kit/dictation/dictation_context.h"
#include "kit/dictation/dictation_history.h"
#include "kit/foundation/l10n.h"

#include <QDateTime>
#include <QTimeZone>

#include "tests/kit/dictation/numbered_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

using testing::numberedId;

// The same string becomes both the final and the raw text. A test that needs them to differ has to
// set rawText afterwards.
DictationHistoryEntry entryAt(int n, double date, const QString& text = u"hello"_s,
                              std::optional<QString> appName = std::nullopt) {
    return DictationHistoryEntry(numberedId(n), date, text, text, std::move(appName), std::nullopt, std::nullopt, 1.5,
                                 std::nullopt);
}

QList<int> order(const DictationHistory& history) {
    QList<int> ids;
    for (const auto& e : history.entries) {
        ids.append(testing::numberOf(e.id));
    }
    return ids;
}

// Dates fall by one second per entry, so a newest date of 1000 gives 1000 down to 501, exactly at
// the cap.
DictationHistory fullHistory(double newestDate) {
    QList<DictationHistoryEntry> entries;
    for (int i = 0; i < 500; ++i) {
        entries.append(entryAt(i, newestDate - i));
    }
    return DictationHistory(entries);
}

TEST(DictationHistoryRetention, StoredValuesAndTitles) {
    // The text bundle is shared state, so it is set before displayName is called; otherwise the
    // expected English titles would depend on what ran earlier.
    L10n::setBundle(std::make_shared<L10nBundle>(u"en"_s, QLocale::c(), nullptr));
    using namespace DictationHistoryRetentions;
    EXPECT_EQ(storedValue(DictationHistoryRetention::month), u"30d"_s);
    // The two readers differ on unknown text: fromStoredValue falls back to a week, as it does for
    // a missing value, while fromRawValue reports nothing.
    EXPECT_EQ(fromStoredValue(std::nullopt), DictationHistoryRetention::week);
    EXPECT_EQ(fromStoredValue(u"2w"_s), DictationHistoryRetention::week);
    EXPECT_EQ(fromStoredValue(u"24h"_s), DictationHistoryRetention::day);
    EXPECT_EQ(fromRawValue(u"2w"_s), std::nullopt);
    EXPECT_EQ(fromRawValue(u"never"_s), DictationHistoryRetention::never);
    EXPECT_EQ(interval(DictationHistoryRetention::never), std::nullopt);
    EXPECT_EQ(interval(DictationHistoryRetention::week), 604800);
    EXPECT_EQ(displayName(DictationHistoryRetention::never), u"Until deleted"_s);
    EXPECT_EQ(displayName(VoiceNoteDestination::notes), u"New note in Notes"_s);
    EXPECT_EQ(voiceNoteDestinationFromString(u"reminders"_s), VoiceNoteDestination::reminders);
    EXPECT_EQ(voiceNoteDestinationFromString(u"Notes"_s), std::nullopt);
}

TEST(DictationHistoryEntry, DurationIsNeverNegativeOrNotFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(entryAt(1, 0).duration, 1.5);
    // A plain test for less than zero would let NaN and positive infinity through, so both are
    // listed beside the negative values.
    for (const double duration : {-1.0, std::nan(""), inf, -inf}) {
        const DictationHistoryEntry e(numberedId(1), 0, u"a"_s, u"a"_s, {}, {}, {}, duration, {});
        EXPECT_EQ(e.duration, 0) << duration;
    }
    const DictationContext context(u"com.example.mail"_s, u"Mail"_s, 7, std::nullopt, AppCategory::email);
    const auto made = DictationHistoryEntry::make(5, u"raw"_s, u"text"_s, context, 2, VoiceNoteDestination::notes);
    EXPECT_EQ(made.appName, u"Mail"_s);
    EXPECT_EQ(made.bundleID, u"com.example.mail"_s);
    EXPECT_EQ(made.category, AppCategory::email);
    EXPECT_TRUE(made.textDiffersFromRaw());
    EXPECT_FALSE(entryAt(2, 0, u" same\n"_s).textDiffersFromRaw());
}

TEST(DictationHistory, AddRefusesWhenOffOrBlank) {
    DictationHistory history(QList<DictationHistoryEntry>{entryAt(1, 10)});
    const DictationHistory before = history;
    EXPECT_FALSE(history.add(entryAt(2, 20), false));
    // Blankness is judged on the final text alone: the raw text holds words here, and the entry is
    // still refused.
    DictationHistoryEntry blank = entryAt(3, 20, u" \n "_s);
    blank.rawText = u"words were heard"_s;
    EXPECT_FALSE(history.add(blank, true));
    EXPECT_EQ(history, before);
}

TEST(DictationHistory, AddCutsTextsToWholeCharacters) {
    DictationHistory history;
    // 2 + 24996 + 2 = 25000 characters. The cut keeps the first 20000, including the two leading
    // spaces, so the text is not trimmed before it is stored.
    const QString spaced = u"  "_s + QString(24996, u'x') + u"  "_s;
    ASSERT_TRUE(history.add(entryAt(1, 0, spaced), true));
    EXPECT_EQ(history.entries.first().text, spaced.first(20000));
    EXPECT_EQ(history.entries.first().rawText, spaced.first(20000));

    const QString emoji = u"👋🏽"_s;  // two scalars, four UTF-16 units, one character
    ASSERT_TRUE(history.add(entryAt(2, 1, emoji.repeated(25000)), true));
    // The limit counts visible characters: 20000 of them remain, which is 80000 UTF-16 units. A
    // cut by units could split an emoji from its skin tone.
    EXPECT_EQ(history.entries.first().text, emoji.repeated(20000));
}

TEST(DictationHistory, AddKeepsNewestFirst) {
    DictationHistory history(QList<DictationHistoryEntry>{entryAt(1, 30), entryAt(2, 10)});
    ASSERT_TRUE(history.add(entryAt(3, 30), true));  // an equal date goes first
    ASSERT_TRUE(history.add(entryAt(4, 20), true));
    ASSERT_TRUE(history.add(entryAt(5, 5), true));
    EXPECT_EQ(order(history), (QList<int>{3, 1, 4, 2, 5}));
}

TEST(DictationHistory, AddToAFullHistory) {
    DictationHistory history = fullHistory(1000);
    const DictationHistory before = history;
    // True means the entry was accepted, not that it is still in the list.
    EXPECT_TRUE(history.add(entryAt(900, 1), true));  // older than all 500: dropped at once
    EXPECT_EQ(history, before);
    // 999.5 sorts between 1000 and 999, at index 1. The list then holds 501 entries, so the
    // oldest, dated 501, is dropped and 502 becomes the last.
    EXPECT_TRUE(history.add(entryAt(901, 999.5), true));
    EXPECT_EQ(history.entries.size(), 500);
    EXPECT_EQ(order(history)[1], 901);
    EXPECT_EQ(history.entries.last().date, 1000 - 498);
}

TEST(DictationHistory, ConstructionSortsStablyAndKeepsTheNewest) {
    // Shuffled through their indices: swapping entries trips a false uninitialised warning.
    std::vector<int> indices(600);
    std::iota(indices.begin(), indices.end(), 0);
    // The fixed seed keeps the order the same from run to run with one standard library. IDs and
    // dates both run from 0 to 599, so keeping the newest 500 leaves 599 down to 100.
    std::mt19937 random(7);
    std::shuffle(indices.begin(), indices.end(), random);
    QList<DictationHistoryEntry> entries;
    for (const int i : indices) {
        entries.append(entryAt(i, i));
    }
    const DictationHistory history(entries);
    ASSERT_EQ(history.entries.size(), 500);
    EXPECT_EQ(history.entries.first().date, 599);
    EXPECT_EQ(history.entries.last().date, 100);
    EXPECT_TRUE(std::is_sorted(history.entries.begin(), history.entries.end(),
                               [](const auto& a, const auto& b) { return a.date > b.date; }));
    // Entries 1 and 3 share a date and keep the order they were given in. This differs from add,
    // where a newcomer goes ahead of an equal date.
    const DictationHistory ties(QList<DictationHistoryEntry>{entryAt(1, 5), entryAt(2, 9), entryAt(3, 5)});
    EXPECT_EQ(order(ties), (QList<int>{2, 1, 3}));
}

TEST(DictationHistory, PruneAndExpiry) {
    const double now = 2'000'000;
    // One week is 604800 seconds. Entry 2 is exactly that old and survives the weekly prune, while
    // entry 3 is one second older and goes.
    DictationHistory history(QList<DictationHistoryEntry>{entryAt(1, now - 10), entryAt(2, now - 604800),
                                                          entryAt(3, now - 604801)});
    // The next expiry is the oldest date plus the interval, here now - 1. It can lie in the past
    // when a prune is already due.
    EXPECT_EQ(history.nextExpiry(DictationHistoryRetention::week), now - 604801 + 604800);
    EXPECT_EQ(history.nextExpiry(DictationHistoryRetention::never), std::nullopt);
    EXPECT_EQ(history.prune(DictationHistoryRetention::never, now), 0);
    EXPECT_EQ(history.prune(DictationHistoryRetention::week, now), 1);
    EXPECT_EQ(order(history), (QList<int>{1, 2}));
    // Of the remaining two, entry 2 is a week old and exceeds a day; entry 1 is 10 seconds old and
    // stays.
    EXPECT_EQ(history.prune(DictationHistoryRetention::day, now), 1);
    EXPECT_EQ(DictationHistory().nextExpiry(DictationHistoryRetention::day), std::nullopt);
}

TEST(DictationHistory, RemoveEntryAndSearch) {
    DictationHistory history(QList<DictationHistoryEntry>{entryAt(1, 3, u"Meet at the Café"_s),
                                                          entryAt(2, 2, u"nothing here"_s, u"Crème Mail"_s),
                                                          entryAt(3, 1, u"other"_s)});
    // Index 2 is entry 3, because the list is ordered by falling date.
    history.entries[2].rawText = u"hidden words"_s;
    // A blank query filters nothing and returns the full list.
    EXPECT_EQ(history.search(u"  "_s).size(), 3);
    // In the text both case and accents are ignored, so cafe finds Café. Wrapping the result in a
    // history only serves the order helper.
    EXPECT_EQ(order(DictationHistory(history.search(u"cafe"_s))), QList<int>{1});
    EXPECT_EQ(order(DictationHistory(history.search(u"crème"_s))), QList<int>{2});  // app name, case ignored
    EXPECT_TRUE(history.search(u"creme mail"_s).isEmpty());  // diacritics count in the app name
    EXPECT_TRUE(history.search(u"hidden"_s).isEmpty());  // the raw text is not searched
    EXPECT_EQ(history.entry(numberedId(2))->text, u"nothing here"_s);
    history.remove({numberedId(1), numberedId(3)});
    EXPECT_EQ(order(history), QList<int>{2});
    history.clear();
    EXPECT_TRUE(history.entries.isEmpty());
}

TEST(DictationHistory, GroupedByDayInTheCallersZone) {
    const QTimeZone zone("Europe/Berlin");
    const auto at = [&](int day, int hour, int minute) {
        // The multiplication turns the integer seconds into the double that entry dates use.
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), zone).toSecsSinceEpoch() * 1.0;
    };
    // Berlin is one hour ahead of UTC in early March, so 00:01 on the 2nd there is 23:01 on the
    // 1st in UTC. Entries 1 and 2 are two minutes apart yet belong to different local days.
    const DictationHistory history(
        QList<DictationHistoryEntry>{entryAt(1, at(2, 0, 1)), entryAt(2, at(1, 23, 59)), entryAt(3, at(1, 8, 0))});
    const auto days = history.groupedByDay(zone);
    ASSERT_EQ(days.size(), 2);
    // A group is identified by the start of its day in the given zone, not by its first entry.
    EXPECT_EQ(days[0].day, at(2, 0, 0));
    EXPECT_EQ(days[0].entries.size(), 1);
    EXPECT_EQ(days[1].day, at(1, 0, 0));
    EXPECT_EQ(days[1].entries.size(), 2);
    EXPECT_TRUE(DictationHistory().groupedByDay(zone).isEmpty());
    // The same moments all fall on 1 March in UTC.
    EXPECT_EQ(history.groupedByDay(QTimeZone::utc()).size(), 1);
}

TEST(DictationCorrection, Diff) {
    using Pair = DictationCorrection::Pair;
    // A pair results only when words were replaced by other words. Pure insertions and deletions
    // give nothing, nor do changes of case or punctuation alone, and the full stop after jon stays
    // out of the pair. Words shared at both ends are left out: without "meet at" and "near dock",
    // "the cafe" faces "Café Noir". In the last row both words of "a a" are matched by the outer
    // words of "a b a", so b is a mere insertion.
    const struct {
        QString heard;
        QString written;
        std::optional<Pair> expected;
    } cases[] = {
        {u"send it to jon tomorrow"_s, u"send it to John tomorrow"_s, Pair{u"jon"_s, u"John"_s}},
        {u"call jon."_s, u"call John."_s, Pair{u"jon"_s, u"John"_s}},
        {u"iphone"_s, u"iPhone"_s, std::nullopt},
        {u"hello world"_s, u"hello, world."_s, std::nullopt},
        {u"one two"_s, u"one new two"_s, std::nullopt},
        {u"one new two"_s, u"one two"_s, std::nullopt},
        {u"meet at the cafe near dock"_s, u"meet at Café Noir near dock"_s, Pair{u"the cafe"_s, u"Café Noir"_s}},
        {u"a a"_s, u"a b a"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationCorrection::diff(c.heard, c.written), c.expected) << c.heard.toStdString();
    }
}

}  // namespace
}  // namespace orbly
