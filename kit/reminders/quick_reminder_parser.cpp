/*
 * Turns one typed line into a title and an optional due time, in English only. The line is split
 * into words, each with a lowercased, end-trimmed key; the matchers read the keys, while the title
 * is built from the words as typed. parse walks the keys once from left to right and offers each
 * position to the span, day and clock matchers, which answer with a value and the number of words
 * they took. Taken words are marked, the unmarked ones become the title, and only then are the
 * values resolved against the calendar and the given now.
 */
#include "kit/reminders/quick_reminder_parser.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"
#include "kit/timers/timer_format.h"

#include <QChar>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <limits>
#include <vector>

namespace orbly {

namespace {

// --- words ----------------------------------------------------------------------------

// Each code point with the index of its first unit.
template <class Visit>
void forEachCodePoint(QStringView text, Visit&& visit) {
    // nextCodePoint moves i past the code point it reads, so the loop has no step of its own and
    // start must be saved before the call.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t codePoint = text::nextCodePoint(text, i);
        visit(start, codePoint);
    }
}

char32_t firstCodePoint(QStringView text) {
    qsizetype index = 0;
    return text.isEmpty() ? 0 : text::nextCodePoint(text, index);
}

QStringList splitWords(QStringView text) {
    QStringList words;
    // A start of -1 means the scan is between words. Runs of whitespace therefore produce no empty
    // words.
    qsizetype start = -1;
    forEachCodePoint(text, [&](qsizetype index, char32_t codePoint) {
        if (text::isWhitespace(codePoint)) {
            if (start >= 0) {
                words.append(text.sliced(start, index - start).toString());
                start = -1;
            }
        } else if (start < 0) {
            start = index;
        }
    });
    // A word that runs to the end of the text has no whitespace after it to close it, so it is
    // added here.
    if (start >= 0) {
        words.append(text.sliced(start).toString());
    }
    return words;
}

// Only the ends of a word are trimmed, so "5:30" and the inner dot of "p.m." survive. "@" and "-"
// are left out on purpose of matching: clockTime looks for a leading "@", and the title clean-up
// looks for a lone "-".
bool isKeyTrimmed(QChar c) {
    switch (c.unicode()) {
    case u',':
    case u'.':
    case u';':
    case u'!':
    case u'?':
    case u'(':
    case u')':
    case u'"':
    case u'\'':
        return true;
    default:
        return false;
    }
}

// Separators that can be left at the ends once the time words are gone: "tomorrow - call mum"
// leaves "- call mum", which becomes "call mum". Full stops, question marks and exclamation marks
// are not listed, so a title keeps its closing mark.
bool isTitleTrimmed(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case u',':
    case u';':
    case u':':
    case u'-':
    case u'\u2013':
    case u'\u2014':
        return true;
    default:
        return false;
    }
}

// Works unit by unit, which is enough because both predicates accept only characters of a single
// UTF-16 unit and so cannot cut a surrogate pair in half.
template <class Predicate>
QString trimmedBy(QStringView text, Predicate&& trims) {
    while (!text.isEmpty() && trims(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && trims(text.back())) {
        text.chop(1);
    }
    return text.toString();
}

// The form used for matching: "Tomorrow," becomes "tomorrow". A word made only of trimmed marks,
// such as "!!", gives an empty key, which no matcher accepts.
QString keyOf(const QString& word) {
    return trimmedBy(text::lowercased(word), isKeyTrimmed);
}

bool isOneOf(const QString& key, std::initializer_list<const char16_t*> table) {
    for (const char16_t* entry : table) {
        if (key == QStringView(entry)) {
            return true;
        }
    }
    return false;
}

// Characters count by their first code point, as a user-perceived character.
bool beginsWithNumber(const QString& word) {
    return !word.isEmpty() && text::isNumber(firstCodePoint(word));
}

// An empty word fails the test instead of passing it for lack of a counterexample.
bool consistsOnlyOf(const QString& word, bool (*test)(char32_t) noexcept) {
    const QStringList characters = text::graphemes(word);
    if (characters.isEmpty()) {
        return false;
    }
    for (const QString& character : characters) {
        if (!test(firstCodePoint(character))) {
            return false;
        }
    }
    return true;
}

// A decimal count above 0 that fits 64 bits: ASCII digits with an optional "+".
std::optional<std::int64_t> positiveCount(QStringView text) {
    // "+3" gives 3; "0", "-3", "3.5" and "9223372036854775808", which is one past the 64-bit
    // limit, all give nothing.
    if (text.startsWith(u'+')) {
        text = text.sliced(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c.unicode() - u'0', &value)) {
            return std::nullopt;
        }
    }
    if (value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::int64_t weeksToDays(std::int64_t weeks) {
    std::int64_t days = 0;
    // Far beyond any calendar either way: such a date cannot be formed and falls back.
    return __builtin_mul_overflow(weeks, 7, &days) ? std::numeric_limits<std::int64_t>::max() : days;
}

// --- the parts of a reminder ------------------------------------------------------------

struct RelativeOffset {
    // The two parts are kept apart because parse adds seconds to the instant but sends days
    // through the calendar. Each span that relativeSpan returns sets just one of them.
    double seconds = 0;
    std::int64_t days = 0;
};

// number is read only for the weekday kind, and next only matters there too; the other kinds fill
// them with placeholders.
struct DayReference {
    enum class Kind { today, tonight, tomorrow, weekday };
    Kind kind = Kind::today;
    int number = 1;  // weekday: 1 Sunday … 7 Saturday
    bool next = false;
};

struct ClockTime {
    int hour = 0;
    int minute = 0;
};

// A matched value and how many keys it took, counted from the index the matcher was given. parse
// uses the count both to mark the words and to move on, so it must include any marker word the
// matcher skipped.
template <class T>
struct Found {
    T value;
    qsizetype words = 0;
};

// Reads the span that follows "in"; start is the index after that word, so the count returned
// leaves "in" out. Fixed phrases come first, then days and weeks, and the timer format gets what
// remains. When "in" is the last word there is nothing to read.
std::optional<Found<RelativeOffset>> relativeSpan(const QStringList& keys, qsizetype start) {
    const qsizetype count = keys.size() - start;
    if (count <= 0) {
        return std::nullopt;
    }
    const auto tail = [&](qsizetype i) -> const QString& { return keys[start + i]; };

    if (count >= 3 && tail(0) == u"half" && tail(1) == u"an" && isOneOf(tail(2), {u"hour", u"hr"})) {
        return Found<RelativeOffset>{{1800, 0}, 3};
    }
    if (count >= 2 && isOneOf(tail(0), {u"a", u"an"})) {
        const QString& unit = tail(1);
        if (isOneOf(unit, {u"hour", u"hr"})) {
            return Found<RelativeOffset>{{3600, 0}, 2};
        }
        if (isOneOf(unit, {u"minute", u"min"})) {
            return Found<RelativeOffset>{{60, 0}, 2};
        }
        if (unit == u"day") {
            return Found<RelativeOffset>{{0, 1}, 2};
        }
        if (unit == u"week") {
            return Found<RelativeOffset>{{0, 7}, 2};
        }
    }
    if (count >= 2) {
        // "3 days" gives 3 days and "2 weeks" gives 14. With another unit, as in "20 min", nothing
        // returns here and the duration loop below reads the words.
        if (const auto n = positiveCount(tail(0))) {
            if (isOneOf(tail(1), {u"d", u"day", u"days"})) {
                return Found<RelativeOffset>{{0, *n}, 2};
            }
            if (isOneOf(tail(1), {u"w", u"wk", u"wks", u"week", u"weeks"})) {
                return Found<RelativeOffset>{{0, weeksToDays(*n)}, 2};
            }
        }
    }
    // The glued form, such as "3d" or "2w", takes one word. At least two characters are required,
    // so that a lone "d" is not taken for a count.
    if (const QStringList characters = text::graphemes(tail(0)); characters.size() >= 2) {
        const QString last = characters.last();
        if (last == u"d" || last == u"w") {
            if (const auto n = positiveCount(QStringView(tail(0)).chopped(last.size()))) {
                return Found<RelativeOffset>{{0, last == u"d" ? *n : weeksToDays(*n)}, 1};
            }
        }
    }

    // A duration of up to four words, read by the timer format.
    static const std::initializer_list<const char16_t*> unitWords = {
        u"h", u"hr", u"hrs", u"hour", u"hours", u"m", u"min", u"mins", u"minute", u"minutes",
        u"s", u"sec", u"secs", u"second", u"seconds"};
    std::optional<Found<RelativeOffset>> best;
    QString joined;
    // Tries ever longer runs of words and keeps the longest one that parses. A run that fails does
    // not end the loop, since the next word may complete it; a word that is neither a unit nor
    // starts with a number does. In "20 min call mum" the loop stops at "call" with at most two
    // words taken.
    for (qsizetype j = 1; j <= std::min<qsizetype>(count, 4); ++j) {
        const QString& word = tail(j - 1);
        if (!beginsWithNumber(word) && !isOneOf(word, unitWords)) {
            break;
        }
        joined += (j > 1 ? QStringLiteral(" ") : QString()) + word;
        if (const auto seconds = TimerFormat::parseDuration(joined)) {
            best = Found<RelativeOffset>{{*seconds, 0}, j};
        }
    }
    if (!best) {
        return std::nullopt;
    }
    // Numbers without a unit are refused only when more words follow. If the span reaches the end
    // of the line, it stands as the timer format read it. After a refusal parse leaves "in"
    // unmarked and tries the next word.
    if (best->words < count) {
        bool allNumbers = true;
        for (qsizetype i = 0; i < best->words && allNumbers; ++i) {
            allNumbers = consistsOnlyOf(tail(i), &text::isNumber);
        }
        if (allNumbers) {
            return std::nullopt;  // "in 5 call mum": a bare number before more words
        }
    }
    return best;
}

// These numbers are subtracted from calendar.weekday in parse, so both must count from the same
// day.
std::optional<int> weekdayNumber(const QString& key) {
    static const std::array<std::pair<const char16_t*, int>, 18> table = {{
        {u"sun", 1}, {u"sunday", 1}, {u"mon", 2}, {u"monday", 2}, {u"tue", 3}, {u"tues", 3},
        {u"tuesday", 3}, {u"wed", 4}, {u"weds", 4}, {u"wednesday", 4}, {u"thu", 5}, {u"thur", 5},
        {u"thurs", 5}, {u"thursday", 5}, {u"fri", 6}, {u"friday", 6}, {u"sat", 7}, {u"saturday", 7},
    }};
    for (const auto& [name, number] : table) {
        if (key == QStringView(name)) {
            return number;
        }
    }
    return std::nullopt;
}

// "on", "this" and "next" count as a prefix only if a word follows. "on" may stand before any day
// word, the other two only before a weekday: for "next tomorrow" this gives nothing at "next", and
// parse then matches "tomorrow" by itself, leaving "next" in the title.
std::optional<Found<DayReference>> dayWord(const QStringList& keys, qsizetype i) {
    const QString& first = keys[i];
    const bool prefixed = isOneOf(first, {u"on", u"this", u"next"}) && i + 1 < keys.size();
    const QString& key = prefixed ? keys[i + 1] : first;
    const qsizetype words = prefixed ? 2 : 1;
    const bool weekdayOnly = prefixed && first != u"on";

    if (const auto number = weekdayNumber(key)) {
        return Found<DayReference>{{DayReference::Kind::weekday, *number, prefixed && first == u"next"}, words};
    }
    if (weekdayOnly) {
        return std::nullopt;
    }
    if (isOneOf(key, {u"today", u"tdy"})) {
        return Found<DayReference>{{DayReference::Kind::today, 1, false}, words};
    }
    if (isOneOf(key, {u"tonight", u"tonite"})) {
        return Found<DayReference>{{DayReference::Kind::tonight, 1, false}, words};
    }
    if (isOneOf(key, {u"tomorrow", u"tmrw", u"tmr", u"tomorow", u"tommorow"})) {
        return Found<DayReference>{{DayReference::Kind::tomorrow, 1, false}, words};
    }
    return std::nullopt;
}

// minutesWritten tells "5:00" from "5". clockTime accepts the first without a marker and leaves
// its hour alone, but needs a marker for the second and may move it to the afternoon.
struct TimeToken {
    int hour = 0;
    int minute = 0;
    bool minutesWritten = false;
};

bool allAsciiDigits(QStringView piece) {
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// Accepts one or two hour digits, optionally followed by a colon and exactly two minute digits
// below 60: "5" and "17:30" pass, "5:3", ":30" and "123" do not. The hour can still be as high as
// 99 here; clockTime checks its range, which depends on am or pm.
std::optional<TimeToken> timeToken(QStringView token) {
    const auto pieces = token.split(u':');
    if (pieces.size() < 1 || pieces.size() > 2) {
        return std::nullopt;
    }
    for (const QStringView piece : pieces) {
        if (!allAsciiDigits(piece)) {
            return std::nullopt;
        }
    }
    const QStringView hour = pieces[0];
    if (hour.isEmpty() || hour.size() > 2) {
        return std::nullopt;
    }
    if (pieces.size() == 1) {
        return TimeToken{hour.toInt(), 0, false};
    }
    const QStringView minute = pieces[1];
    if (minute.size() != 2 || minute.toInt() >= 60) {
        return std::nullopt;
    }
    return TimeToken{hour.toInt(), minute.toInt(), true};
}

// Reads a clock time at i, with an optional marker before it and an optional am or pm glued on or
// in the next word. The word count covers all of them: "at 3 pm" takes 3 words and gives 15:00.
std::optional<Found<ClockTime>> clockTime(const QStringList& keys, qsizetype i) {
    qsizetype j = i;
    bool marked = false;
    if (isOneOf(keys[i], {u"at", u"@", u"by"}) && i + 1 < keys.size()) {
        j = i + 1;
        marked = true;
    }
    // A copy, because the leading "@" and the am or pm ending are cut off below while the keys
    // must stay whole for later positions.
    QString token = keys[j];
    if (token.startsWith(u'@')) {
        token.remove(0, 1);
        marked = true;
    }
    if (token == u"noon" || token == u"midday") {
        return Found<ClockTime>{{12, 0}, j - i + 1};
    }
    // Hour 0 belongs to the start of a day. Without a day word parse finds that today's midnight
    // is not after now and takes tomorrow's.
    if (token == u"midnight") {
        return Found<ClockTime>{{0, 0}, j - i + 1};
    }

    enum class Meridiem { none, morning, afternoon };
    Meridiem meridiem = Meridiem::none;
    qsizetype words = j - i + 1;
    for (const QStringView suffix : {u"am", u"pm", u"a", u"p"}) {
        if (!token.endsWith(suffix)) {
            continue;
        }
        const QString rest = token.chopped(suffix.size());
        // What precedes the ending must start with a number, so "team" or a lone "a" is not read
        // as a morning time. For "3pm" the token shrinks to "3".
        if (!rest.isEmpty() && beginsWithNumber(rest)) {
            meridiem = suffix.front() == u'a' ? Meridiem::morning : Meridiem::afternoon;
            token = rest;
        }
        break;  // only the first suffix that matches is tried
    }
    if (meridiem == Meridiem::none && j + 1 < keys.size()) {
        QString next = keys[j + 1];
        // keyOf has already taken the last dot from "p.m.", leaving "p.m"; removing the inner one
        // makes it "pm".
        next.remove(u'.');
        if (next == u"am" || next == u"a") {
            meridiem = Meridiem::morning;
            words = j - i + 2;
        } else if (next == u"pm" || next == u"p") {
            meridiem = Meridiem::afternoon;
            words = j - i + 2;
        }
    }

    const auto read = timeToken(token);
    if (!read) {
        return std::nullopt;
    }
    int hour = read->hour;
    if (meridiem == Meridiem::none) {
        // Without am or pm the hour is read on the 24-hour clock, 0 to 23.
        if (hour >= 24) {
            return std::nullopt;
        }
        if (!read->minutesWritten) {
            if (!marked) {
                return std::nullopt;  // a bare number is no time
            }
            // A marked hour without minutes is taken as the daytime one: "at 5" means 17:00 and
            // "at 8" stays 8:00. "at 5:00" does not come here and stays in the morning.
            if (hour >= 1 && hour <= 7) {
                hour += 12;
            }
        }
    } else {
        // With am or pm the hour must be 1 to 12, and 12 is the special case: "12am" gives 0,
        // "12pm" gives 12, "3pm" gives 15.
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        if (meridiem == Meridiem::morning) {
            hour = hour == 12 ? 0 : hour;
        } else {
            hour = hour == 12 ? 12 : hour + 12;
        }
    }
    return Found<ClockTime>{{hour, read->minute}, words};
}

}  // namespace

std::optional<ParsedReminder> QuickReminderParser::parse(QStringView input, double now) const {
    const QStringList words = splitWords(input);
    if (words.isEmpty()) {
        return std::nullopt;
    }
    // keys and words have the same length and share their indexes, even where a key is empty. The
    // marking and the title below depend on that.
    QStringList keys;
    for (const QString& word : words) {
        keys.append(keyOf(word));
    }
    std::vector<bool> used(static_cast<std::size_t>(words.size()), false);
    auto markUsed = [&](qsizetype from, qsizetype count) {
        for (qsizetype k = from; k < from + count && k < words.size(); ++k) {
            used[static_cast<std::size_t>(k)] = true;
        }
    };

    std::optional<RelativeOffset> relative;
    std::optional<DayReference> day;
    std::optional<ClockTime> time;
    // Each kind is taken once; a second day or time stays in the title. In "tomorrow at 3pm call
    // mum" the day takes one word and the time two, which leaves "call mum".
    for (qsizetype i = 0; i < words.size();) {
        if (used[static_cast<std::size_t>(i)]) {
            ++i;
            continue;
        }
        if (keys[i] == u"in" && !relative) {
            if (const auto span = relativeSpan(keys, i + 1)) {
                relative = span->value;
                // The extra word is "in" itself, which relativeSpan does not count.
                markUsed(i, span->words + 1);
                i += 1 + span->words;
                continue;
            }
        }
        if (!day) {
            if (const auto found = dayWord(keys, i)) {
                day = found->value;
                markUsed(i, found->words);
                i += found->words;
                continue;
            }
        }
        if (!time) {
            if (const auto found = clockTime(keys, i)) {
                time = found->value;
                markUsed(i, found->words);
                i += found->words;
                continue;
            }
        }
        ++i;
    }

    // The title: the words nobody used, as typed.
    QStringList titleWords;
    QStringList titleKeys;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!used[static_cast<std::size_t>(i)]) {
            titleWords.append(words[i]);
            titleKeys.append(keys[i]);
        }
    }
    // Needs a fourth word so that the phrase is dropped only if something remains for the title.
    // It is tested on the unused words, so "tomorrow remind me to call mum" qualifies as well.
    if (titleWords.size() >= 4 && titleKeys[0] == u"remind" && titleKeys[1] == u"me" && titleKeys[2] == u"to") {
        titleWords.remove(0, 3);
        titleKeys.remove(0, 3);
    }
    // Removes connecting words that lost what they pointed to: in "pay rent by tomorrow" the day
    // takes only "tomorrow", and the leftover "by" goes here. It repeats because several may be
    // stacked up, and both lists shrink together to stay aligned.
    while (!titleWords.isEmpty() &&
           (isOneOf(titleKeys.last(), {u"at", u"on", u"by", u"in", u"@", u"for", u"due", u"-"}) ||
            consistsOnlyOf(titleWords.last(), &text::isPunctuation))) {
        titleWords.removeLast();
        titleKeys.removeLast();
    }
    QString title = trimmedBy(titleWords.join(u' '), isTitleTrimmed);
    // A line that holds only a time, such as "tomorrow at 3pm", ends here without a reminder.
    if (title.isEmpty()) {
        return std::nullopt;
    }
    // Capitalises the whole first user-perceived character, so a base letter is not parted from
    // its marks. The rest is cut by the original length, because upper-casing can lengthen the
    // text: "ß" becomes "SS".
    const QString first = text::graphemes(title).first();
    title = first.toUpper() + title.sliced(first.size());

    // The due time.
    std::optional<double> due;
    if (relative) {
        // Seconds go onto the instant: passing them through the wall time would move a
        // reminder set during a repeated autumn hour by that hour.
        const double base = relative->days == 0 ? now : calendar.addingDays(relative->days, now).value_or(now);
        // One of the two parts is always zero: "in 20 min" is now plus 1200, "in 1 week" is the
        // calendar's date 7 days on plus 0.
        due = base + relative->seconds;
    } else if (day || time) {
        const double start = calendar.startOfDay(now).value_or(now);
        auto dayAfter = [&](std::int64_t days) { return calendar.addingDays(days, start).value_or(start); };
        auto at = [&](std::int64_t hour, std::int64_t minute, double onDay) {
            // defaultHour and tonightHour are plain fields that may hold any 64-bit value. The
            // check keeps the casts below from cutting one short; an hour out of range gives the
            // start of the day instead.
            if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
                return onDay;
            }
            return calendar.settingTime(static_cast<int>(hour), static_cast<int>(minute), 0, onDay).value_or(onDay);
        };
        // A written time wins over tonightHour, which wins over defaultHour.
        std::int64_t hour = defaultHour;
        std::int64_t minute = 0;
        if (time) {
            hour = time->hour;
            minute = time->minute;
        } else if (day && day->kind == DayReference::Kind::tonight) {
            hour = tonightHour;
        }
        if (!day) {
            const double candidate = at(hour, minute, start);
            // A time without a day means its next occurrence. At 10:00, "at 9" is tomorrow at 9:00
            // and "at 5" is today at 17:00; a time equal to now also moves to tomorrow.
            due = candidate > now ? candidate : at(hour, minute, dayAfter(1));
        } else {
            switch (day->kind) {
            case DayReference::Kind::today:
            case DayReference::Kind::tonight:
                // A named today or tonight is not moved on, so an hour that has already passed
                // gives a due time before now.
                due = at(hour, minute, start);
                break;
            case DayReference::Kind::tomorrow:
                due = at(hour, minute, dayAfter(1));
                break;
            case DayReference::Kind::weekday: {
                // If the weekday cannot be found, the wanted day itself is used, which makes the
                // distance 0.
                const int current = calendar.weekday(now).value_or(day->number);
                // Adding 7 keeps the remainder from going negative: from Friday (6) to Monday (2)
                // it is (2 - 6 + 7) % 7 = 3 days.
                int days = (day->number - current + 7) % 7;
                // Only when today is the named weekday is there a choice. "friday" said on a
                // Friday means today while the hour is still ahead and a week later once it is
                // reached; "next friday" always takes the week later.
                if (days == 0 && (day->next || at(hour, minute, start) <= now)) {
                    days = 7;
                }
                due = at(hour, minute, dayAfter(days));
                break;
            }
            }
        }
    }
    return ParsedReminder{title, due};
}

}  // namespace orbly
