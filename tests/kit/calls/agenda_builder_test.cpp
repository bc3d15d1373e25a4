/*
 * Checks how calendar events are sorted, split into today and tomorrow, searched for the next
 * meeting to join, and turned into short texts. The fixture's AgendaBuilder is tied to Berlin time
 * and a British locale, so the results do not depend on the machine. The current time is passed in
 * with each question, which lets the cases sit right on a boundary. MeetingProgress needs no
 * builder and works from start, end and current time alone.
 */
#include "kit/calls/agenda_builder.h"
#include "kit/calls/meeting_progress.h"

#include "kit/foundation/l10n.h"
#include "tests/kit/activities/activities_test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;

const QTimeZone berlinZone("Europe/Berlin");

// Days are in March 2025. The ones used through this helper come before the clock change on the
// 30th, so Berlin is one hour ahead of UTC.
QDateTime berlin(int day, int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), berlinZone);
}

// The title also serves as the first argument, so events with different titles differ there too.
// With link set, one text field carries a meeting address, which is what makes an event joinable.
AgendaEvent event(const QString& title, QDateTime start, QDateTime end, bool allDay = false, bool link = true) {
    return AgendaEvent(title, title, std::move(start), std::move(end), allDay, std::nullopt, u"Work"_s, std::nullopt,
                       link ? std::optional(u"Join: https://meet.google.com/abc-defg-hij"_s) : std::nullopt,
                       std::nullopt);
}

QStringList titles(const QList<AgendaEvent>& events) {
    QStringList result;
    for (const auto& e : events) {
        result.append(e.title);
    }
    return result;
}

class AgendaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // There is no loader, so the texts appear in English, as the expectations below are
        // written.
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }
    AgendaBuilder builder{Calendar(berlinZone), QLocale(QLocale::English, QLocale::UnitedKingdom)};
};

TEST_F(AgendaTest, SectionsSplitTodayAndTomorrow) {
    // Half an hour before midnight, so events close to the day boundary fall on either side of it.
    const QDateTime now = berlin(7, 23, 30);
    const QList<AgendaEvent> events{
        event(u"midnight"_s, berlin(8, 0), berlin(8, 1)),
        event(u"late"_s, berlin(7, 23), berlin(8, 0, 30)),
        event(u"two days"_s, berlin(7, 0), berlin(9, 0), true),
        event(u"over"_s, berlin(7, 22), berlin(7, 23)),
        event(u"yesterday's"_s, berlin(6, 0), berlin(7, 0), true),
        event(u"day after"_s, berlin(9, 0), berlin(9, 1)),
    };
    // "over" ended at 23:00, and "yesterday's" ends at 0:00 on the 7th, which no longer counts as
    // today. "day after" starts just as tomorrow ends. The all-day event is listed on both days,
    // but "late", which runs until 0:30, is listed under today alone.
    const auto sections = builder.sections(events, now, true);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].day, AgendaDay::today);
    EXPECT_EQ(titles(sections[0].events), (QStringList{u"two days"_s, u"late"_s}));
    EXPECT_EQ(sections[1].day, AgendaDay::tomorrow);
    EXPECT_EQ(titles(sections[1].events), (QStringList{u"two days"_s, u"midnight"_s}));

    // With false as the last argument, all-day events are left out and the timed ones stay as they
    // were.
    const auto timedOnly = builder.sections(events, now, false);
    ASSERT_EQ(timedOnly.size(), 2);
    EXPECT_EQ(titles(timedOnly[0].events), QStringList{u"late"_s});
    EXPECT_EQ(titles(timedOnly[1].events), QStringList{u"midnight"_s});
    // A day without events gets no section at all, so callers need not expect two.
    EXPECT_TRUE(builder.sections({event(u"day after"_s, berlin(9, 0), berlin(9, 1))}, now, true).isEmpty());
    EXPECT_EQ(title(AgendaDay::tomorrow), u"Tomorrow"_s);
}

TEST_F(AgendaTest, AgendaOrder) {
    QList<AgendaEvent> events{
        event(u"Beta"_s, berlin(7, 10), berlin(7, 11)),
        event(u"long"_s, berlin(7, 10), berlin(7, 12)),
        event(u"alpha"_s, berlin(7, 10), berlin(7, 11)),
        event(u"early"_s, berlin(7, 9), berlin(7, 13)),
        event(u"holiday"_s, berlin(7, 0), berlin(8, 0), true),
    };
    // All-day events come first, then the earlier start, then the earlier end, then the title
    // regardless of case. "early" leads the timed ones despite its late end, "long" comes last
    // because its end outranks its title, and "alpha" stands before "Beta", which plain character
    // order would reverse.
    builder.sort(events);
    EXPECT_EQ(titles(events), (QStringList{u"holiday"_s, u"early"_s, u"alpha"_s, u"Beta"_s, u"long"_s}));
}

TEST_F(AgendaTest, NextMeeting) {
    const QDateTime now = berlin(7, 10);
    const struct {
        const char* what;
        QList<AgendaEvent> events;
        const char* next;
    } cases[] = {
        {"15 min ahead", {event(u"a"_s, berlin(7, 10, 15), berlin(7, 11))}, "a"},
        {"16 min ahead", {event(u"a"_s, berlin(7, 10, 16), berlin(7, 11))}, nullptr},
        {"running first",
         {event(u"soon"_s, berlin(7, 10, 5), berlin(7, 11)), event(u"running"_s, berlin(7, 9, 30), berlin(7, 10, 30))},
         "running"},
        {"no link", {event(u"a"_s, berlin(7, 10, 5), berlin(7, 11), false, false)}, nullptr},
        {"all day", {event(u"a"_s, berlin(7, 0), berlin(8, 0), true)}, nullptr},
        {"ended", {event(u"a"_s, berlin(7, 9), berlin(7, 10))}, nullptr},
    };
    for (const auto& c : cases) {
        // The 900 seconds are an inclusive limit: a start at 10:15 is found at 10:00, one at 10:16
        // is not. A running meeting wins over one about to start, and one that ends exactly now is
        // over.
        const auto next = builder.nextMeeting(c.events, now, 900);
        // Stops the test on a mismatch. A null name in the table means that no meeting is
        // expected.
        ASSERT_EQ(next.has_value(), c.next != nullptr) << c.what;
        if (next) {
            EXPECT_EQ(next->title, QString::fromUtf8(c.next)) << c.what;
        }
    }
}

TEST_F(AgendaTest, FetchIntervalSpansTwoCalendarDays) {
    // 30 March 2025: clocks go forward in Berlin.
    const auto interval = builder.fetchInterval(QDateTime(QDate(2025, 3, 30), QTime(12, 0), berlinZone));
    EXPECT_EQ(interval.start, QDateTime(QDate(2025, 3, 30), QTime(0, 0), berlinZone));
    // The 30th has 23 hours and the 31st has 24, which makes 47. Adding a fixed 48 hours would end
    // the interval at 1:00 on 1 April and let in events of a third day.
    EXPECT_EQ(interval.start.secsTo(interval.end), 47 * 3600);
    const auto plain = builder.fetchInterval(berlin(7, 23, 59));
    EXPECT_EQ(plain.start, berlin(7, 0));
    EXPECT_EQ(plain.end, berlin(9, 0));
}

TEST_F(AgendaTest, TimeTexts) {
    EXPECT_EQ(builder.timeText(event(u"a"_s, berlin(7, 9, 5), berlin(7, 13, 30))), u"09:05 \u2013 13:30"_s);
    // An event whose start and end are equal shows a single time, not a range.
    EXPECT_EQ(builder.timeText(event(u"a"_s, berlin(7, 9, 5), berlin(7, 9, 5))), u"09:05"_s);
    EXPECT_EQ(builder.timeText(event(u"a"_s, berlin(7, 0), berlin(8, 0), true)), u"All day"_s);
    // The calendar's zone, not the event's.
    const AgendaEvent utcEvent = event(u"a"_s, QDateTime(QDate(2025, 3, 7), QTime(8, 0), QTimeZone::utc()),
                                       QDateTime(QDate(2025, 3, 7), QTime(8, 0), QTimeZone::utc()));
    // 8:00 UTC is 9:00 in Berlin on this date.
    EXPECT_EQ(builder.timeText(utcEvent), u"09:00"_s);
    const AgendaBuilder american(Calendar(berlinZone), QLocale(QLocale::English, QLocale::UnitedStates));
    // Start and end of the text are checked separately, because the kind of space before "AM"
    // depends on the locale data.
    EXPECT_TRUE(american.timeText(utcEvent).startsWith(u"9:00"_s)) << american.timeText(utcEvent).toStdString();
    EXPECT_TRUE(american.timeText(utcEvent).endsWith(u"AM"_s));
}

TEST_F(AgendaTest, StatusTexts) {
    const QDateTime now = berlin(7, 10);
    const struct {
        QDateTime start;
        QDateTime end;
        bool allDay;
        const char* text;
    } cases[] = {
        {berlin(7, 9), berlin(7, 10, 30), false, "Now · 30 min left"},
        {berlin(7, 10, 0, 30), berlin(7, 11), false, "Starting now"},
        {berlin(7, 10, 1), berlin(7, 11), false, "in 1 min"},
        {berlin(7, 22), berlin(7, 23), false, "in 12 h"},
        {berlin(7, 22, 0, 1), berlin(7, 23), false, nullptr},
        {berlin(7, 9), berlin(7, 10), false, nullptr},
        {berlin(7, 0), berlin(8, 0), true, nullptr},
    };
    // Taken at 10:00, a start 30 seconds away reads "Starting now", and one a full minute away "in
    // 1 min". Exactly 12 hours ahead still gets a text, one second more does not. Ended and
    // all-day events get none.
    for (const auto& c : cases) {
        const auto text = MeetingProgress::statusText(event(u"a"_s, c.start, c.end, c.allDay), now);
        ASSERT_EQ(text.has_value(), c.text != nullptr) << c.start.toString().toStdString();
        if (text) {
            EXPECT_EQ(*text, QString::fromUtf8(c.text));
        }
    }
}

TEST_F(AgendaTest, DurationTexts) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{59, "1 min"},     {61, "2 min"},   {3600, "1 h"},  {3601, "1 h 1 min"}, {0, "1 min"},
                 {-5, "1 min"},     {7200, "2 h"},   {5400, "1 h 30 min"},
                 {std::numeric_limits<double>::quiet_NaN(), "1 min"}};
    // Started minutes count in full, so 61 seconds give "2 min" and 3601 give "1 h 1 min". The
    // result is at least one minute, which also covers zero, negative values and NaN.
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingProgress::durationText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    }
}

TEST_F(AgendaTest, Progress) {
    const QDateTime start = berlin(7, 10);
    const QDateTime end = berlin(7, 11);
    // 15 of 60 minutes give 0.25. Times before the start or after the end are clamped to 0 and 1.
    EXPECT_EQ(MeetingProgress::fraction(start, end, berlin(7, 10, 15)), 0.25);
    EXPECT_EQ(MeetingProgress::fraction(start, end, berlin(7, 12)), 1.0);
    EXPECT_EQ(MeetingProgress::fraction(start, end, berlin(7, 9)), 0.0);
    // A meeting of zero length gives 0 and avoids dividing zero by zero.
    EXPECT_EQ(MeetingProgress::fraction(start, start, start), 0.0);
    // The start belongs to the meeting and the end does not, so of two meetings back to back just
    // one is live at the moment they meet.
    EXPECT_TRUE(MeetingProgress::isLive(start, end, start));
    EXPECT_FALSE(MeetingProgress::isLive(start, end, end));
    // "Soon" means the last five minutes, with the limit included: 10:55 counts, one second
    // earlier does not.
    EXPECT_TRUE(MeetingProgress::isEndingSoon(start, end, berlin(7, 10, 55)));
    EXPECT_FALSE(MeetingProgress::isEndingSoon(start, end, berlin(7, 10, 54, 59)));
    EXPECT_EQ(MeetingProgress::leftText(end, berlin(7, 10, 48)), u"12m left"_s);
}

TEST(EventColor, NegativeZeroHashesAsZero) {
    // The two zeros compare equal but differ in their bits. Equal keys must have equal hashes, or
    // a lookup in a QHash could miss an entry that is there.
    EXPECT_EQ(qHash(EventColor{-0.0, 0.5, 1}), qHash(EventColor{0.0, 0.5, 1}));
    EXPECT_EQ((EventColor{-0.0, 0.5, 1}), (EventColor{0.0, 0.5, 1}));
}

}  // namespace
}  // namespace orbly
