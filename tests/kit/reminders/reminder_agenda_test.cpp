/*
 * Checks which reminders belong on today's agenda, how their due times read, and when one counts
 * as due soon. Items built by the fixture go through split and order for the list, through dueText
 * for the label, and through ReminderSoon for the window around the due time. The last test covers
 * the short countdown texts, which reminders share with other live activities. Due times are
 * seconds since the reference date, made from Berlin wall times in 2026.
 */
#include "kit/reminders/reminder_agenda.h"
#include "kit/reminders/reminder_soon.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>

namespace orbly {
namespace {

class ReminderAgendaTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    double at(int month, int day, int hour, int minute = 0, int second = 0) const {
        return *berlin.date(QDate(2026, month, day), hour, minute, second);
    }
    static ReminderItem item(const char* id, const char* title, std::optional<double> due, bool done = false) {
        return {QString::fromUtf8(id), QString::fromUtf8(title), due, done, std::nullopt};
    }
    // Reduces items to their ids, so that one comparison checks both which items are there and
    // their order.
    static std::vector<QString> ids(const std::vector<ReminderItem>& items) {
        std::vector<QString> result;
        for (const auto& i : items) {
            result.push_back(i.id);
        }
        return result;
    }

    // Has to come before now, whose initialiser calls at() and so reads this member.
    const Calendar berlin{QTimeZone("Europe/Berlin")};
    const double now = at(6, 10, 14, 30);  // Wednesday 10 June 2026
};

// Midnight is the cut: 23:59 today stays and 00:00 tomorrow goes. An item from three days ago is
// kept and sorts first, while done and undated ones drop out.
TEST_F(ReminderAgendaTest, SplitKeepsWhatIsDueToday) {
    const std::vector<ReminderItem> items = {
        item("late-tonight", "b", at(6, 10, 23, 59)),
        item("tomorrow", "c", at(6, 11, 0, 0)),
        item("old", "d", at(6, 7, 9)),
        item("done", "e", at(6, 10, 9), true),
        item("undated", "f", std::nullopt),
        item("soon", "a", at(6, 10, 15)),
    };
    EXPECT_EQ(ids(ReminderAgenda::split(items, now, berlin)), (std::vector<QString>{"old", "soon", "late-tonight"}));
    EXPECT_TRUE(items[2].isOverdue(now));
    // Its time has passed as well, but being done rules out overdue.
    EXPECT_FALSE(items[3].isOverdue(now));
    EXPECT_FALSE(items[4].isOverdue(now));
}

// Titles that differ just in case are equal, so order is false in both directions, as a sort needs
// for equal elements, and split leaves the two as they were given.
TEST_F(ReminderAgendaTest, OrderByDateThenTitle) {
    const auto first = item("1", "buy milk", now);
    const auto second = item("2", "Buy Milk", now);
    EXPECT_FALSE(ReminderAgenda::order(first, second));
    EXPECT_FALSE(ReminderAgenda::order(second, first));
    EXPECT_EQ(ids(ReminderAgenda::split({first, second}, now, berlin)), (std::vector<QString>{"1", "2"}));
    // Ignoring case decides this one: by character code, a capital B would sort before a small a.
    EXPECT_TRUE(ReminderAgenda::order(item("a", "apple", std::nullopt), item("b", "Banana", std::nullopt)));
    EXPECT_TRUE(ReminderAgenda::order(item("a", "zebra", now), item("b", "apple", std::nullopt)));
    EXPECT_TRUE(ReminderAgenda::order(item("a", "zebra", now - 1), item("b", "apple", now)));
}

// A weekday name serves for 13 June, but 17 June is a full week away, where the name would be
// today's, so the date is shown. Past items show no day, and the flag decides whether they say
// Overdue. The last check uses a default Calendar, which reads 16:00 in Berlin as 14:00, the UTC
// time.
TEST_F(ReminderAgendaTest, DueTextInBritishEnglish) {
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const struct {
        double due;
        bool showOverdue;
        const char* text;
    } cases[] = {
        {at(6, 10, 16), true, "16:00"},
        {at(6, 10, 16), false, "16:00"},
        {at(6, 10, 9), true, "Overdue · 09:00"},
        {at(6, 10, 9), false, "09:00"},
        {at(6, 11, 9), true, "Tomorrow 09:00"},
        {at(6, 11, 9), false, "Tomorrow 09:00"},
        {at(6, 13, 9), true, "Sat 09:00"},
        {at(6, 17, 9), false, "17 Jun 09:00"},
        {at(6, 8, 9), true, "Overdue · 09:00"},
        {at(6, 8, 9), false, "09:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReminderAgenda::dueText(c.due, now, berlin, british, c.showOverdue), QString::fromUtf8(c.text))
            << c.text;
    }
    // The locale decides the clock: US English uses a 12-hour one.
    const QString us = ReminderAgenda::dueText(at(6, 10, 16), now, berlin, QLocale(QLocale::English, QLocale::UnitedStates), false);
    // Start and end are checked apart because the space before PM can be an ordinary or a narrow
    // no-break one, depending on the locale data.
    EXPECT_TRUE(us.startsWith(QStringLiteral("4:00"))) << us.toStdString();
    EXPECT_TRUE(us.endsWith(QStringLiteral("PM"))) << us.toStdString();
    // The time zone decides the wall time.
    EXPECT_EQ(ReminderAgenda::dueText(at(6, 10, 16), now, Calendar(), british, false), QStringLiteral("14:00"));
}

TEST_F(ReminderAgendaTest, DueSoonWindow) {
    // Shown from 600 seconds before the due time until 900 after it: for 15:00, from 14:50 up to
    // but not including 15:15.
    const ReminderSoon soon{600, 900};
    const std::vector<ReminderItem> items = {item("r", "Call", at(6, 10, 15))};
    const struct {
        double now;
        bool shown;
        // When the answer should next be looked at. The due time itself counts as a change, so at
        // 14:50 this is 15:00 and not yet 15:15; once the window has closed there is none.
        std::optional<double> nextChange;
    } cases[] = {
        {at(6, 10, 14, 49, 59), false, at(6, 10, 14, 50)},
        {at(6, 10, 14, 50), true, at(6, 10, 15)},
        {at(6, 10, 15, 14, 59), true, at(6, 10, 15, 15)},
        {at(6, 10, 15, 15), false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(soon.next(items, c.now).has_value(), c.shown) << c.now;
        EXPECT_EQ(soon.activity(items, c.now).has_value(), c.shown) << c.now;
        EXPECT_EQ(soon.nextChange(items, c.now), c.nextChange) << c.now;
    }
    const auto activity = soon.activity(items, at(6, 10, 14, 55));
    ASSERT_TRUE(activity);
    const auto* reminder = activity->get<LiveActivity::Reminder>();
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->title, QStringLiteral("Call"));
    // Items hold seconds but the activity holds a date; 15:00 in Berlin is 13:00 UTC in June.
    EXPECT_EQ(reminder->due, QDateTime(QDate(2026, 6, 10), QTime(13, 0), Qt::UTC));
}

TEST_F(ReminderAgendaTest, DueSoonPicksTheEarliestThenTheFirstListed) {
    const ReminderSoon soon{600, 900};
    const std::vector<ReminderItem> items = {
        item("done", "x", at(6, 10, 14, 31), true),
        item("later", "x", at(6, 10, 14, 35)),
        item("first", "x", at(6, 10, 14, 32)),
        item("second", "x", at(6, 10, 14, 32)),
    };
    // The finished item at 14:31 is passed over, and the tie at 14:32 goes to the one listed
    // first.
    EXPECT_EQ(soon.next(items, now)->id, QStringLiteral("first"));

    const std::vector<ReminderItem> hours = {
        item("three", "x", at(6, 10, 15)),
        item("two", "x", at(6, 10, 14)),
        item("mid", "x", at(6, 10, 14, 30)),
    };
    // The interval leaves out its start and takes in its end: 14:00 is skipped and 15:00 reported.
    // Using one call's end as the next one's start therefore reports a reminder once. Results come
    // by due time, not in list order.
    EXPECT_EQ(ids(soon.newlyDue(hours, at(6, 10, 14), at(6, 10, 15))), (std::vector<QString>{"mid", "three"}));
}

TEST_F(ReminderAgendaTest, RemainingTexts) {
    EXPECT_EQ(ReminderSoonText::dueCountdownText(now + 30, now), QStringLiteral("due"));
    EXPECT_EQ(ReminderSoonText::dueCountdownText(now - 100, now), QStringLiteral("due"));
    // One second above the limit: up to 30 seconds ahead still reads as due.
    EXPECT_EQ(ReminderSoonText::dueCountdownText(now + 31, now), QStringLiteral("0:31"));
    EXPECT_EQ(ReminderSoonText::dueCountdownText(now + 90, now), QStringLiteral("2m"));

    // Meetings take dates, so reference seconds are moved to the Unix epoch and scaled to
    // milliseconds.
    auto date = [](double seconds) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((seconds + kReferenceDateOffset) * 1000), Qt::UTC);
    };
    // Before the start, the text counts to the start, here 600 seconds; once the meeting runs, it
    // counts to the end, 3000 seconds or 50m.
    const LiveActivity upcoming = LiveActivity::Meeting{QStringLiteral("m"), date(now + 600), date(now + 4200), true};
    EXPECT_EQ(ReminderSoonText::remainingText(upcoming, now), QStringLiteral("10m"));  // the ear value
    const LiveActivity running = LiveActivity::Meeting{QStringLiteral("m"), date(now - 600), date(now + 3000), true};
    EXPECT_EQ(ReminderSoonText::remainingText(running, now), QStringLiteral("50m"));
    const LiveActivity focus = LiveActivity::Focus{FocusPhase::work, 2, now + 42, 1500};
    EXPECT_EQ(ReminderSoonText::remainingText(focus, now), QStringLiteral("0:42"));
    const LiveActivity volume = LiveActivity::Volume{0.5, false};
    EXPECT_EQ(ReminderSoonText::remainingText(volume, now), QStringLiteral("50%"));
}

}  // namespace
}  // namespace orbly
