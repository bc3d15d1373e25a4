/*
 * Checks how a typed English phrase is split into a reminder title and an optional due time. The
 * fixture fixes the moment at Wednesday 10 June 2026, 14:30 in Berlin, and tables compare what
 * parse returns with wall times that the same calendar turns into instants. Instants are seconds
 * since 2001 held in a double. Further tests cover clock changes, where wall time and elapsed time
 * part, as well as oversized numbers, capital letters and the adjustable hours.
 */
#include "kit/reminders/quick_reminder_parser.h"

#include "kit/foundation/l10n.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

namespace orbly {
namespace {

// The year is passed to at() separately. The zero defaults do not form a valid date, so a case has
// to name at least month and day.
struct Wall {
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

class QuickReminderParserTest : public ::testing::Test {
protected:
    // The bundle lives outside the fixture, so it is set again for each test: English texts with
    // the C locale, whatever an earlier test left behind.
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    // Turns a wall time into an instant. The result is dereferenced unchecked, so the date has to
    // be one the calendar can resolve.
    double at(const Calendar& calendar, int year, Wall wall) const {
        return *calendar.date(QDate(year, wall.month, wall.day), wall.hour, wall.minute);
    }

    // Declared first because members are initialised in order: parser is built from it and now
    // passes it to at().
    const Calendar berlin{QTimeZone("Europe/Berlin")};
    const QuickReminderParser parser{berlin};
    // Wednesday 10 June 2026, 14:30 in Berlin.
    const double now = at(berlin, 2026, {6, 10, 14, 30});
};

struct WorkedCase {
    const char* text;
    const char* title;  // nullptr: nothing is returned
    std::optional<Wall> due;
};

// A bare hour can move to the afternoon: at 14:30, "at 7" gives 19:00 today, while "at 9" stays
// 09:00 and rolls over to tomorrow. Written minutes keep 2:30 in the morning. A relative span
// beats a day or a clock time, so "in 2 days at 5pm" lands on 12 June at 14:30, yet both phrases
// leave the title.
TEST_F(QuickReminderParserTest, WorkedExamples) {
    // The default 09:00 has passed today, so "this wednesday" moves to 17 June, while "this wed
    // 9pm" is still ahead and stays on the 10th; "today" keeps the 10th even though its hour is
    // past. A bare "in 5" counts as minutes at the end of the text but not at its start.
    const WorkedCase cases[] = {
        {"tomorrow at 3pm call mum", "Call mum", Wall{6, 11, 15, 0}},
        {"remind me to water the plants tonight", "Water the plants", Wall{6, 10, 20, 0}},
        {"buy milk in 20 min", "Buy milk", Wall{6, 10, 14, 50}},
        {"Pay rent on friday", "Pay rent", Wall{6, 12, 9, 0}},
        {"standup at 9", "Standup", Wall{6, 11, 9, 0}},
        {"call Bob at 7", "Call Bob", Wall{6, 10, 19, 0}},
        {"pick up kids by 5", "Pick up kids", Wall{6, 10, 17, 0}},
        {"meet at 2:30", "Meet", Wall{6, 11, 2, 30}},
        {"tomorrow 8 am gym", "Gym", Wall{6, 11, 8, 0}},
        {"send report @4:15pm", "Send report", Wall{6, 10, 16, 15}},
        {"pay 2 bills by 5 p.m.", "Pay 2 bills", Wall{6, 10, 17, 0}},
        {"lunch with Ana at noon tomorrow", "Lunch with Ana", Wall{6, 11, 12, 0}},
        {"midnight snack", "Snack", Wall{6, 11, 0, 0}},
        {"dentist next wed 10:30am", "Dentist", Wall{6, 17, 10, 30}},
        {"book flights this wednesday", "Book flights", Wall{6, 17, 9, 0}},
        {"quiz this wed 9pm", "Quiz", Wall{6, 10, 21, 0}},
        {"take pills today", "Take pills", Wall{6, 10, 9, 0}},
        {"book tonite at 9", "Book", Wall{6, 10, 9, 0}},
        {"email Sam in 2 hours", "Email Sam", Wall{6, 10, 16, 30}},
        {"in half an hour check oven", "Check oven", Wall{6, 10, 15, 0}},
        {"in 1 h 30 min leave", "Leave", Wall{6, 10, 16, 0}},
        {"call mum in 5 minutes please", "Call mum please", Wall{6, 10, 14, 35}},
        {"call mum in 5", "Call mum", Wall{6, 10, 14, 35}},
        {"in 5 call mum", "In 5 call mum", std::nullopt},
        {"water plants in 3d", "Water plants", Wall{6, 13, 14, 30}},
        {"renew passport in 3 weeks", "Renew passport", Wall{7, 1, 14, 30}},
        {"in 2 days at 5pm call mum", "Call mum", Wall{6, 12, 14, 30}},
        {"call mum in 25 hours", "Call mum in 25 hours", std::nullopt},
        {"next tomorrow call", "Next call", Wall{6, 11, 9, 0}},
        {"email boss due friday", "Email boss", Wall{6, 12, 9, 0}},
        {"fix chair I sat on", "Fix chair I", Wall{6, 13, 9, 0}},
        {"take 2 a day", "Take day", Wall{6, 11, 2, 0}},
        {"at 24 party", "At 24 party", std::nullopt},
        {"reply to Lee at", "Reply to Lee", std::nullopt},
        {"Remind me to, call dad!", "Call dad!", std::nullopt},
        {"remind me to", "Remind me to", std::nullopt},
        {"tomorrow at 5pm", nullptr, std::nullopt},
        // More behaviours at the edges.
        {"tomorrow call Ann friday", "Call Ann friday", Wall{6, 11, 9, 0}},
        {"tomorrow call mum in 2 hours", "Call mum", Wall{6, 10, 16, 30}},
        {"call mum in a bit", "Call mum in a bit", std::nullopt},
        {"lunch at 12am", "Lunch", Wall{6, 11, 0, 0}},
        {"lunch at 12pm", "Lunch", Wall{6, 11, 12, 0}},
        {"lunch at 0am", "Lunch at 0am", std::nullopt},
        {"lunch at 13pm", "Lunch at 13pm", std::nullopt},
        {"lunch at 0", "Lunch", Wall{6, 11, 0, 0}},
        {"lunch at 12", "Lunch", Wall{6, 11, 12, 0}},
        {"Call mum —", "Call mum", std::nullopt},
        {"— call —", "Call", std::nullopt},
        {"  call\n\n  mum \t now ", "Call mum now", std::nullopt},
        {"in a week renew", "Renew", Wall{6, 17, 14, 30}},
        {"in an hour stretch", "Stretch", Wall{6, 10, 15, 30}},
        {"in 2w holiday", "Holiday", Wall{6, 24, 14, 30}},
        {"930 thing", "930 thing", std::nullopt},
        {"sat, clean", "Clean", Wall{6, 13, 9, 0}},
        {"sat: clean", "Sat: clean", std::nullopt},
        {"", nullptr, std::nullopt},
        {" \n\t", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parser.parse(QString::fromUtf8(c.text), now);
        // Nothing may come back for blank text, nor for a phrase that is all time and leaves no
        // words for a title.
        if (!c.title) {
            EXPECT_EQ(parsed, std::nullopt) << c.text;
            continue;
        }
        // Ends the whole test on failure, because the lines below dereference the result.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->title, QString::fromUtf8(c.title)) << c.text;
        if (c.due) {
            EXPECT_EQ(parsed->due, at(berlin, 2026, *c.due)) << c.text;
        } else {
            EXPECT_EQ(parsed->due, std::nullopt) << c.text;
        }
    }
}

TEST_F(QuickReminderParserTest, DaylightSavingChanges) {
    // Saturday 28 March 2026, 14:00 in Berlin; at 02:00 the next night the clocks jump to
    // 03:00, so 02:30 does not exist and the next time that does is 03:00.
    const double spring = at(berlin, 2026, {3, 28, 14, 0});
    const auto gap = parser.parse(u"tomorrow at 2:30 bins", spring);
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->due, at(berlin, 2026, {3, 29, 3, 0}));
    // From 14:00 to 03:00 looks like 13 hours on the wall, but the hour after 02:00 is skipped,
    // which leaves 12.
    EXPECT_EQ(*gap->due - spring, 12 * 3600);
    // A span of days keeps the wall time across the change.
    EXPECT_EQ(parser.parse(u"in 1 day bins", spring)->due, at(berlin, 2026, {3, 29, 14, 0}));

    // Sunday 25 October 2026: 02:30 happens twice; the first one (summer time) counts.
    const double autumn = at(berlin, 2026, {10, 24, 14, 0});
    const auto twice = parser.parse(u"tomorrow at 2:30 bins", autumn);
    ASSERT_TRUE(twice);
    // 00:30 UTC is 02:30 in summer time. It is built from UTC because the Berlin wall time alone
    // does not say which of the two is meant; subtracting 978307200 moves Unix seconds to the 2001
    // epoch.
    const double firstOccurrence =
        static_cast<double>(QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toSecsSinceEpoch()) - 978307200;
    EXPECT_EQ(twice->due, firstOccurrence);
}

// Spans of minutes and hours are added to the instant, so the clock change in between
// neither shortens nor lengthens them; spans of days keep the wall time instead.
TEST_F(QuickReminderParserTest, RelativeSpansAcrossClockChanges) {
    // Seconds since 2001 of a UTC wall time.
    const auto utc = [](int month, int day, int hour, int minute) {
        return static_cast<double>(
                   QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch()) -
               978307200;
    };
    const Calendar newYork{QTimeZone("America/New_York")};
    struct Case {
        const char* what;
        const Calendar* calendar;
        double now;
        const char16_t* text;
        double after;  // seconds from now to the due time
    };
    // The second 02:30 shows why short spans cannot go through wall time: 01:30 UTC plus 20
    // minutes reads 02:50, which also occurs at 00:50 UTC, so taking the first occurrence would
    // land 40 minutes before now. The one-day rows expect 25 hours because the same wall time a
    // day later lies beyond the repeated hour.
    const Case cases[] = {
        // Berlin, 29 March: 02:00 CET becomes 03:00 CEST at 01:00 UTC.
        {"Berlin, 01:30 before the gap", &berlin, utc(3, 29, 0, 30), u"bins in 2 hours", 7200},
        {"Berlin, 01:50 before the gap", &berlin, utc(3, 29, 0, 50), u"bins in 20 min", 1200},
        {"Berlin, 03:10 after the gap", &berlin, utc(3, 29, 1, 10), u"bins in 20 min", 1200},
        // Berlin, 25 October: 03:00 CEST becomes 02:00 CET at 01:00 UTC; 02:30 happens twice.
        {"Berlin, first 02:30", &berlin, utc(10, 25, 0, 30), u"bins in 20 min", 1200},
        {"Berlin, second 02:30", &berlin, utc(10, 25, 1, 30), u"bins in 20 min", 1200},
        {"Berlin, second 02:30, hours", &berlin, utc(10, 25, 1, 30), u"bins in 2 hours", 7200},
        {"Berlin, second 02:30, half an hour", &berlin, utc(10, 25, 1, 30), u"in half an hour bins", 1800},
        {"Berlin, the day before, one day", &berlin, utc(10, 24, 12, 0), u"bins in 1 day", 25 * 3600},
        // New York, 8 March: 02:00 EST becomes 03:00 EDT at 07:00 UTC.
        {"New York, 01:30 before the gap", &newYork, utc(3, 8, 6, 30), u"bins in 1 hour", 3600},
        // New York, 1 November: 02:00 EDT becomes 01:00 EST at 06:00 UTC; 01:30 happens twice.
        {"New York, second 01:30", &newYork, utc(11, 1, 6, 30), u"bins in 20 min", 1200},
        {"New York, second 01:30, hours", &newYork, utc(11, 1, 6, 30), u"bins in 2 hours", 7200},
        {"New York, first 01:30, hours", &newYork, utc(11, 1, 5, 30), u"bins in 2 hours", 7200},
        {"New York, the day before, one day", &newYork, utc(10, 31, 12, 0), u"bins in 1d", 25 * 3600},
    };
    for (const Case& c : cases) {
        const auto parsed = QuickReminderParser(*c.calendar).parse(c.text, c.now);
        ASSERT_TRUE(parsed && parsed->due) << c.what;
        // Whole seconds of this size are exact in a double, so plain equality is enough.
        EXPECT_EQ(*parsed->due - c.now, c.after) << c.what;
    }
}

// Numbers too large for a 64-bit integer, a double or a calendar date must still yield a reminder.
// Whether the phrase stays in the title is left open; the loop asks just for the capitalised first
// letter.
TEST_F(QuickReminderParserTest, AbsurdNumbersNeverCrash) {
    for (const char16_t* text : {u"x in 99999999999999999 weeks", u"x in 9999999999999999999999 weeks",
                                 u"x in 99999999999999999 days", u"x in 99999999999999999d", u"x in 1e308 h",
                                 u"x in 1e999 minutes", u"x at 99999999999999999999:00", u"x in +5w"}) {
        const auto parsed = parser.parse(text, now);
        ASSERT_TRUE(parsed) << QString::fromUtf16(text).toStdString();
        EXPECT_TRUE(parsed->title.startsWith(u'X'));
    }
    // A plus sign is accepted: five weeks are 35 days, so 10 June becomes 15 July at the same wall
    // time.
    EXPECT_EQ(parser.parse(u"x in +5w", now)->due, at(berlin, 2026, {7, 15, 14, 30}));
}

// Upper-casing can lengthen the text, as ß becomes SS, so the first letter cannot simply be
// swapped in place. The rest stays as typed, including the second ß.
TEST_F(QuickReminderParserTest, TitleCase) {
    EXPECT_EQ(parser.parse(u"ßtraße morgen", now)->title, QStringLiteral("SStraße morgen"));
    EXPECT_EQ(parser.parse(u"éclair", now)->title, QStringLiteral("Éclair"));
    EXPECT_EQ(parser.parse(u"iPhone kaufen", now)->title, QStringLiteral("IPhone kaufen"));
}

TEST_F(QuickReminderParserTest, HoursCanBeChanged) {
    // The fixture's parser is const, so the hours are changed on a local one. A change takes
    // effect with the next call to parse.
    QuickReminderParser custom(berlin);
    custom.defaultHour = 7;
    custom.tonightHour = 22;
    EXPECT_EQ(custom.parse(u"gym tomorrow", now)->due, at(berlin, 2026, {6, 11, 7, 0}));
    EXPECT_EQ(custom.parse(u"read tonight", now)->due, at(berlin, 2026, {6, 10, 22, 0}));
    custom.defaultHour = 25;  // no such hour: the day itself
    EXPECT_EQ(custom.parse(u"gym tomorrow", now)->due, at(berlin, 2026, {6, 11, 0, 0}));
}

}  // namespace
}  // namespace orbly
