/*
 * Checks how the service turns refreshes into fetches, and fetched store items into agenda events,
 * with the test in control of time and of the queue. A refresh only submits a task; its events
 * arrive once run() or runAll() has executed it and processed the main thread's events.
 * timers.advance() makes the minute and midnight timers fall due, and submitted() counts waiting
 * and finished tasks together, so timing can be checked without running a fetch. The store's
 * availability and the clock are set before make() where a case needs the service to start with
 * them.
 */
#include "tests/app/calls/calendar_fixture.h"

#include "app/calls/calendar_item_conversion.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

using platform::CalendarAttendee;
using platform::CalendarItem;

QStringList titles(const QList<AgendaEvent>& events) {
    QStringList list;
    for (const AgendaEvent& event : events) {
        list << event.title;
    }
    return list;
}

// The reminders slot, noting its refreshes into a shared log.
struct LoggingReminders : ReminderService {
    // The member is a reference to the test's own list, so the refreshes noted here and the lines
    // the test adds itself end up in one sequence.
    explicit LoggingReminders(QStringList& log) : log(log) {}
    ReminderAccess access() const override { return ReminderAccess::granted; }
    std::vector<ReminderItem> dueToday() const override { return {}; }
    std::vector<ReminderItem> upcoming() const override { return {}; }
    std::optional<QString> status() const override { return std::nullopt; }
    void refresh() override { log << QStringLiteral("reminders"); }
    void add(const ParsedReminder&) override {}
    void complete(const ReminderItem&) override {}
    QStringList& log;
};

TEST(CalendarService, WithoutAccessARefreshEmptiesTheEventsAndNeverTouchesTheStore) {
    CalendarFixture f;
    f.store->setAvailable(false);
    auto service = f.make();
    EXPECT_EQ(service->access(), CalendarAccess::denied);
    service->refresh();
    service->setAutoRefresh(true);
    // Three periods of the minute refresh pass. A submitted() of 0 says more than an unused store:
    // no task was even queued.
    f.timers.advance(180);
    EXPECT_EQ(f.fetch.submitted(), 0);
    EXPECT_EQ(f.store->fetchCount(), 0);
    EXPECT_TRUE(service->events().isEmpty());
    EXPECT_FALSE(service->lastRefresh());
}

TEST(CalendarService, FetchesTodayAndTomorrowInTheCalendarsDays) {
    CalendarFixture f;
    auto service = f.make();
    service->refresh();
    f.fetch.runAll();
    // The clock stands at 9:00 on 10 March, yet the span starts at that day's midnight and ends at
    // the midnight that closes 11 March. lastRefresh() keeps the 9:00.
    EXPECT_EQ(f.store->lastInterval(),
              std::make_pair(berlinTime(2026, 3, 10, 0), berlinTime(2026, 3, 12, 0)));
    EXPECT_EQ(service->lastRefresh(), berlinTime(2026, 3, 10, 9));
}

TEST(CalendarService, OnlyTheNewestRefreshIsAppliedWhateverTheOrderTheyFinish) {
    CalendarFixture f;
    auto service = f.make();
    service->refresh();
    service->refresh();
    ASSERT_EQ(f.fetch.pending(), 2u);
    // The second finishes first with its events, the first after it with others.
    f.store->setItems({item(QStringLiteral("second"), berlinTime(2026, 3, 10, 10), berlinTime(2026, 3, 10, 11))});
    // The items are read when a task runs, not when it is submitted, hence a setItems before each
    // run. Running place 1 leaves the older refresh at place 0, and its late result must not
    // replace the newer one.
    f.fetch.run(1);
    f.store->setItems({item(QStringLiteral("first"), berlinTime(2026, 3, 10, 10), berlinTime(2026, 3, 10, 11))});
    f.fetch.run(0);
    ASSERT_EQ(service->events().size(), 1);
    EXPECT_TRUE(service->events().front().id.startsWith(QStringLiteral("second|")));
}

TEST(CalendarService, AFetchThatFinishesAfterAccessWasLostIsDropped) {
    CalendarFixture f;
    auto service = f.make();
    f.store->setItems({item(QStringLiteral("a"), berlinTime(2026, 3, 10, 10), berlinTime(2026, 3, 10, 11))});
    service->refresh();
    // The store goes away and the service learns it before the fetch comes back.
    f.store->setAvailable(false);
    // Turning the periodic refresh on makes the service read the access again, while the earlier
    // fetch still waits.
    service->setAutoRefresh(true);
    EXPECT_EQ(service->access(), CalendarAccess::denied);
    // Available again, so the waiting fetch finds a working store: what drops its result is the
    // loss noted in between, not a failure.
    f.store->setAvailable(true);
    f.fetch.runAll();
    EXPECT_TRUE(service->events().isEmpty());
    EXPECT_FALSE(service->lastRefresh());
}

TEST(CalendarService, AStoreThatStopsAnsweringTakesTheAccessAndTheEvents) {
    CalendarFixture f;
    auto service = f.make();
    f.store->setItems({item(QStringLiteral("a"), berlinTime(2026, 3, 10, 10), berlinTime(2026, 3, 10, 11))});
    service->refresh();
    f.fetch.runAll();
    ASSERT_EQ(service->events().size(), 1);
    f.store->setAvailable(false);
    service->refresh();
    f.fetch.runAll();
    EXPECT_EQ(service->access(), CalendarAccess::denied);
    EXPECT_TRUE(service->events().isEmpty());
}

TEST(CalendarService, RequestingAccessConnectsAgainThenReadsTheAccessAndRefreshes) {
    CalendarFixture f;
    f.store->setAvailable(false);
    auto service = f.make();
    f.store->setItems({item(QStringLiteral("a"), berlinTime(2026, 3, 10, 10), berlinTime(2026, 3, 10, 11))});
    f.store->setAvailableOnReconnect(true);
    // The reconnection waits in the fetch queue, so the access is still denied when this returns.
    service->requestAccess();
    EXPECT_EQ(service->access(), CalendarAccess::denied);
    // runAll() goes on until nothing waits, so it also takes the refresh that follows the
    // successful reconnection.
    f.fetch.runAll();
    EXPECT_EQ(f.store->reconnectCount(), 1);
    EXPECT_EQ(service->access(), CalendarAccess::granted);
    EXPECT_EQ(f.store->fetchCount(), 1);
    EXPECT_EQ(service->events().size(), 1);
}

TEST(CalendarService, EveryAppliedFetchAnnouncesTheEventsAlsoWhenTheyAreTheSame) {
    CalendarFixture f;
    auto service = f.make();
    f.store->setItems({item(QStringLiteral("a"), berlinTime(2026, 3, 10, 10), berlinTime(2026, 3, 10, 11))});
    QSignalSpy changed(service.get(), &CalendarService::eventsChanged);
    service->refresh();
    f.fetch.runAll();
    service->refresh();
    f.fetch.runAll();
    // The signal means that a fetch was applied, not that the list differs: the second one brings
    // the same item and counts as well.
    EXPECT_EQ(changed.count(), 2);
}

TEST(CalendarService, TheRemindersRefreshFirstInEveryRefresh) {
    CalendarFixture f;
    auto service = f.make();
    QStringList log;
    service->setReminders(std::make_unique<LoggingReminders>(log));
    service->refresh();
    log << QStringLiteral("fetch submitted %1").arg(f.fetch.submitted());
    f.store->setAvailable(false);
    // Without access no fetch is made, but the reminders do not depend on the calendars: this call
    // still refreshes them, which gives the last entry.
    service->setAutoRefresh(true);
    EXPECT_EQ(log, (QStringList{QStringLiteral("reminders"), QStringLiteral("fetch submitted 1"),
                                QStringLiteral("reminders")}));
}

// The store's items as the app lists them: what is left out, and what each field becomes.
TEST(CalendarService, ConvertsTheStoresItemsAsTheAgendaListsThem) {
    const QDateTime ten = berlinTime(2026, 3, 10, 10);
    const QDateTime eleven = berlinTime(2026, 3, 10, 11);
    CalendarItem declined = item(QStringLiteral("declined"), ten, eleven);
    // The first flag marks the user and the second a refusal. Only both on the same attendee drop
    // the item: it stays when others decline, or when the user is not among the attendees.
    declined.attendees = {CalendarAttendee{false, false}, CalendarAttendee{true, true}};
    CalendarItem cancelled = item(QStringLiteral("cancelled"), ten, eleven);
    cancelled.isCancelled = true;
    CalendarItem othersDeclined = item(QStringLiteral("others"), ten, eleven, QStringLiteral("Others declined"));
    othersDeclined.attendees = {CalendarAttendee{false, true}, CalendarAttendee{true, false}};
    CalendarItem noUser = item(QStringLiteral("nouser"), ten, eleven, QStringLiteral("No user"));
    noUser.attendees = {CalendarAttendee{false, true}};
    CalendarItem spaces = item(QStringLiteral("spaces"), ten, eleven, QStringLiteral("  \n\t "));
    CalendarItem untitled = item(QStringLiteral("untitled"), ten, eleven);
    untitled.title.reset();
    // Starts at 11:00 and ends at 10:00. The event is kept with its end moved up to its start, so
    // it lasts no time.
    CalendarItem backwards = item(QStringLiteral("backwards"), eleven, ten, QStringLiteral("Backwards"));
    CalendarItem noStart = item(QStringLiteral("nostart"), ten, eleven);
    noStart.start.reset();
    CalendarItem noColour = item(QStringLiteral("nocolour"), ten, eleven, QStringLiteral("No colour"));
    noColour.calendar->color.reset();
    CalendarItem badColour = item(QStringLiteral("badcolour"), ten, eleven, QStringLiteral("Bad colour"));
    badColour.calendar->color = QStringLiteral("orange");
    CalendarItem noCalendar = item(QStringLiteral("nocalendar"), ten, eleven, QStringLiteral("No calendar"));
    noCalendar.calendar.reset();
    CalendarItem first = item(QStringLiteral("series"), ten, eleven, QStringLiteral("Series"));
    // Same identifier, one day later: only the start tells the two occurrences apart in their IDs.
    CalendarItem second = item(QStringLiteral("series"), ten.addDays(1), eleven.addDays(1), QStringLiteral("Series"));
    CalendarItem placed = item(QStringLiteral("placed"), ten, eleven, QStringLiteral("Placed"));
    placed.location = QStringLiteral("Room 4");
    placed.notes = QStringLiteral("Bring slides");
    placed.url = QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij"));

    CalendarFixture f;
    auto service = f.make();
    f.store->setItems({declined, cancelled, othersDeclined, noUser, spaces, untitled, backwards, noStart, noColour,
                       badColour, noCalendar, first, second, placed});
    service->refresh();
    f.fetch.runAll();
    const QList<AgendaEvent> events = service->events();
    // Of 14 items, declined, cancelled and nostart are gone, which leaves 11. The order is the
    // store's, not that of the start times: Backwards at 11:00 stands before items at 10:00.
    EXPECT_EQ(titles(events),
              (QStringList{QStringLiteral("Others declined"), QStringLiteral("No user"), QStringLiteral("Untitled"),
                           QStringLiteral("Untitled"), QStringLiteral("Backwards"), QStringLiteral("No colour"),
                           QStringLiteral("Bad colour"), QStringLiteral("No calendar"), QStringLiteral("Series"),
                           QStringLiteral("Series"), QStringLiteral("Placed")}));
    ASSERT_EQ(events.size(), 11);
    EXPECT_EQ(events[4].start, eleven);
    EXPECT_EQ(events[4].end, eleven);
    // From #ff8000: ff is 255 of 255, 80 is 128 of 255, and 00 is 0.
    EXPECT_EQ(events[0].color, (EventColor{1.0, 128 / 255.0, 0.0}));
    EXPECT_EQ(events[0].calendarTitle, QStringLiteral("Work"));
    EXPECT_EQ(events[5].color, std::nullopt);
    EXPECT_EQ(events[6].color, std::nullopt);
    EXPECT_EQ(events[7].color, std::nullopt);
    EXPECT_EQ(events[7].calendarTitle, QString());
    EXPECT_NE(events[8].id, events[9].id);
    EXPECT_TRUE(events[8].id.startsWith(QStringLiteral("series|")));
    EXPECT_TRUE(events[9].id.startsWith(QStringLiteral("series|")));
    EXPECT_EQ(events[10].location, QStringLiteral("Room 4"));
    EXPECT_EQ(events[10].notes, QStringLiteral("Bring slides"));
    EXPECT_EQ(events[10].url, QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij")));
}

TEST(CalendarService, AnOccurrencesIDIsItsIdentifierAndItsStartSince2001) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    struct Case {
        QDateTime start;
        QString id;
    };
    // Whole seconds keep a .0, and 762998400500 ms gives 762998400.5. A start before 2001 gives a
    // negative number: an hour before it is -3600.0.
    const std::vector<Case> cases{
        {reference.addSecs(762998400), QStringLiteral("uid-1|762998400.0")},
        {reference.addMSecs(762998400500), QStringLiteral("uid-1|762998400.5")},
        {reference, QStringLiteral("uid-1|0.0")},
        {reference.addSecs(-3600), QStringLiteral("uid-1|-3600.0")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(agendaEventID(QStringLiteral("uid-1"), c.start), c.id);
    }
}

TEST(CalendarService, ReadsOnlySixDigitHexColours) {
    EXPECT_EQ(eventColor(QStringLiteral("#FF0080")), (EventColor{1.0, 0.0, 128 / 255.0}));
    // Near misses that a lenient parser could accept: the three-digit short form, a missing hash,
    // eight digits, a blank among the digits. The last text holds a full-width eight, a digit to
    // Unicode but not a hex digit here.
    for (const QString& text : {QString(), QStringLiteral("#fff"), QStringLiteral("ff0080"), QStringLiteral("#ff008"),
                                QStringLiteral("#gg0080"), QStringLiteral("#ff0080aa"), QStringLiteral("#ff 080"),
                                QStringLiteral("#ff00\uff180")}) {
        EXPECT_EQ(eventColor(text), std::nullopt) << text.toStdString();
    }
}

TEST(CalendarService, ThePeriodicRefreshRunsEveryMinuteBetweenOnAndOff) {
    CalendarFixture f;
    auto service = f.make();
    service->setAutoRefresh(true);
    EXPECT_TRUE(service->autoRefreshActive());
    EXPECT_EQ(f.fetch.submitted(), 1);  // at once
    // 59 s and then 1 s pin the period to a minute. No fetch is run in this case, so a waiting one
    // does not hold back the next.
    f.timers.advance(59);
    EXPECT_EQ(f.fetch.submitted(), 1);
    f.timers.advance(1);
    EXPECT_EQ(f.fetch.submitted(), 2);
    f.timers.advance(60);
    EXPECT_EQ(f.fetch.submitted(), 3);
    // On again while on: at once, and the minute counts from now.
    f.timers.advance(30);
    service->setAutoRefresh(true);
    EXPECT_EQ(f.fetch.submitted(), 4);
    // The old timer had 30 s left when the refresh was turned on again. These 59 s pass its due
    // time and nothing is submitted, so the restart has made it void.
    f.timers.advance(59);
    EXPECT_EQ(f.fetch.submitted(), 4);
    f.timers.advance(1);
    EXPECT_EQ(f.fetch.submitted(), 5);
    // Off: no refresh for it, and none later.
    service->setAutoRefresh(false);
    EXPECT_FALSE(service->autoRefreshActive());
    EXPECT_EQ(f.fetch.submitted(), 5);
    // Ten periods. The manual timers cannot cancel a task, so one scheduled earlier still runs and
    // must do nothing.
    f.timers.advance(600);
    EXPECT_EQ(f.fetch.submitted(), 5);
}

TEST(CalendarService, MidnightAStoreChangeAndASetClockRefreshAtOnce) {
    CalendarFixture f;
    // Set before make(), as the service aims its midnight timer when it is built: 60 s from here.
    f.clock->setNow(berlin(2026, 3, 10, 23, 59, 0));
    auto service = f.make();
    // Building the service does not fetch, and the periodic refresh stays off, so the counts below
    // come from midnight, the store and the clock alone.
    EXPECT_EQ(f.fetch.submitted(), 0);
    f.timers.advance(59);
    EXPECT_EQ(f.fetch.submitted(), 0);
    f.timers.advance(1);
    EXPECT_EQ(f.fetch.submitted(), 1);
    f.fetch.runAll();
    EXPECT_EQ(f.store->lastInterval().first, berlinTime(2026, 3, 11, 0));
    // And the next midnight, a day later.
    f.timers.advance(86399);
    EXPECT_EQ(f.fetch.submitted(), 1);
    f.timers.advance(1);
    EXPECT_EQ(f.fetch.submitted(), 2);

    f.store->change();
    EXPECT_EQ(f.fetch.submitted(), 3);

    // The wall clock set to 23:00: a refresh now, and midnight an hour from now.
    f.clock->setNow(berlin(2026, 3, 12, 23, 0));
    // Midnight was a whole day away before the clock was set; from 23:00 it is 3600 s, which the
    // steps of 3599 and 1 check.
    f.clockChanges.change();
    EXPECT_EQ(f.fetch.submitted(), 4);
    f.timers.advance(3599);
    EXPECT_EQ(f.fetch.submitted(), 4);
    f.timers.advance(1);
    EXPECT_EQ(f.fetch.submitted(), 5);
}

TEST(CalendarService, AWakeAimsTheMidnightTimerAgain) {
    CalendarFixture f;
    f.clock->setNow(berlin(2026, 3, 10, 22, 0));
    auto service = f.make();
    // Asleep past midnight, woken at 23:30 the next day: the day change is then 30 min away.
    f.clock->sleep(86400 + 5400);
    // The timer set at 22:00 aimed 7200 s ahead; the wake replaces that with the 1800 s left from
    // 23:30. The wake itself submits no refresh, as the count of 0 shows.
    Q_EMIT f.systemEvents.didWake();
    f.timers.advance(1799);
    EXPECT_EQ(f.fetch.submitted(), 0);
    f.timers.advance(1);
    EXPECT_EQ(f.fetch.submitted(), 1);
}

}  // namespace
}  // namespace orbly::test
