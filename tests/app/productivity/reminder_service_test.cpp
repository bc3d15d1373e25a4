/*
 * Checks the reminder service against a fake task store: which tasks it lists, how it completes
 * and adds them, and how it reports lost access and short status messages. A refresh or a save
 * puts a task on the manual queue, and its outcome shows in the service after the test has run
 * that task. Tests use the gap between the two to change the store, reorder fetches or take access
 * away. Status messages are cleared by manual timers, which run when the test advances the clock.
 */
#include "tests/app/productivity/reminder_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

// Reduces a list to its titles, so one comparison checks both membership and order.
QStringList titles(const std::vector<ReminderItem>& items) {
    QStringList out;
    for (const ReminderItem& item : items) {
        out << item.title;
    }
    return out;
}

// One task in the store, seen on Tuesday 2026-03-10 at 10:00 in Berlin.
TEST(ReminderService, ListsWhatIsDueUpToTheEndOfTomorrow) {
    // One task and what becomes of it. Title and due are compared for listed tasks only, so cases
    // that appear in neither list leave them empty.
    struct Case {
        const char* name;
        platform::TaskItem task;
        bool dueToday;
        bool upcoming;
        QString title;
        std::optional<double> due;
    };
    platform::TaskItem done = task(QStringLiteral("l/done"), QStringLiteral("Done"), berlinTime(2026, 3, 10, 8));
    done.isCompleted = true;
    platform::TaskItem untitled = task(QStringLiteral("l/none"), QString(), berlinTime(2026, 3, 10, 12));
    // A missing title differs from an empty or blank one, so it gets its own case beside the title
    // of spaces.
    untitled.title.reset();
    const std::vector<Case> cases = {
        {"a date-only due is 09:00 that day",
         task(QStringLiteral("l/a"), QStringLiteral("Pay rent"), berlinTime(2026, 3, 10, 0), true), true, true,
         QStringLiteral("Pay rent"), berlinSeconds(2026, 3, 10, 9)},
        {"overdue by a week", task(QStringLiteral("l/b"), QStringLiteral("Old"), berlinTime(2026, 3, 3, 10)), true,
         true, QStringLiteral("Old"), berlinSeconds(2026, 3, 3, 10)},
        {"tomorrow is upcoming only",
         task(QStringLiteral("l/c"), QStringLiteral("Later"), berlinTime(2026, 3, 11, 15)), false, true,
         QStringLiteral("Later"), berlinSeconds(2026, 3, 11, 15)},
        {"the day after tomorrow is in neither",
         task(QStringLiteral("l/d"), QStringLiteral("Far"), berlinTime(2026, 3, 12, 0)), false, false, {}, {}},
        {"no due time is in neither", task(QStringLiteral("l/e"), QStringLiteral("Someday"), std::nullopt), false,
         false, {}, {}},
        {"a title of spaces is Untitled",
         task(QStringLiteral("l/f"), QStringLiteral("   "), berlinTime(2026, 3, 10, 11)), true, true,
         QStringLiteral("Untitled"), berlinSeconds(2026, 3, 10, 11)},
        {"no title is Untitled", untitled, true, true, QStringLiteral("Untitled"), berlinSeconds(2026, 3, 10, 12)},
        {"a completed task is in neither", done, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case keeps lists and store from carrying over.
        ReminderFixture f;
        f.store->setTasks({c.task});
        auto service = f.make();
        service->refresh();
        f.queue.runAll();
        // The store is asked for tasks up to midnight at the start of 12 March, the end of
        // tomorrow. That instant is itself excluded: the task due exactly then is listed nowhere.
        EXPECT_EQ(f.store->lastEnd(), berlinTime(2026, 3, 12, 0));
        // Today's list reaches back without a lower bound that these cases meet: the task due a
        // week ago still counts.
        EXPECT_EQ(service->dueToday().size(), c.dueToday ? 1u : 0u);
        EXPECT_EQ(service->upcoming().size(), c.upcoming ? 1u : 0u);
        for (const auto& list : {service->dueToday(), service->upcoming()}) {
            for (const ReminderItem& item : list) {
                EXPECT_EQ(item.title, c.title);
                // For the date-only task the stored due is midnight, but the item carries 09:00,
                // so it doesn't look overdue from the start of the day.
                EXPECT_EQ(item.due, c.due);
                EXPECT_EQ(item.color, (EventColor{1.0, 128.0 / 255.0, 0.0}));
                EXPECT_FALSE(item.isCompleted);
            }
        }
    }
}

// "Early" is overdue since yesterday and leads both lists, "alpha" and "zeta" tie at 11:00 today,
// and "Beta" is due tomorrow, so it appears in the upcoming list alone.
TEST(ReminderService, OrdersTheListsAndAssignsOnlyChanges) {
    ReminderFixture f;
    f.store->setTasks({task(QStringLiteral("l/1"), QStringLiteral("zeta"), berlinTime(2026, 3, 10, 11)),
                       task(QStringLiteral("l/2"), QStringLiteral("Beta"), berlinTime(2026, 3, 11, 8)),
                       task(QStringLiteral("l/3"), QStringLiteral("alpha"), berlinTime(2026, 3, 10, 11)),
                       task(QStringLiteral("l/4"), QStringLiteral("Early"), berlinTime(2026, 3, 9, 11))});
    auto service = f.make();
    // The spies are attached before the first refresh, so they count the initial fill as well.
    QSignalSpy today(service.get(), &ReminderService::dueTodayChanged);
    QSignalSpy upcoming(service.get(), &ReminderService::upcomingChanged);
    service->refresh();
    f.queue.runAll();
    // Today's by time, equal times by title ignoring case; upcoming by time, equal times in
    // the store's order.
    EXPECT_EQ(titles(service->dueToday()), (QStringList{"Early", "alpha", "zeta"}));
    // The tie keeps "zeta" ahead of "alpha" because the store lists it first, while today's list
    // swaps them by title.
    EXPECT_EQ(titles(service->upcoming()), (QStringList{"Early", "zeta", "alpha", "Beta"}));
    service->refresh();
    f.queue.runAll();
    // The second fetch brought equal lists, so the one signal counted is that of the first.
    EXPECT_EQ(today.count(), 1);
    EXPECT_EQ(upcoming.count(), 1);
}

// Two fetches are left waiting together and finished in either order; in both cases the result of
// the later refresh has to stand.
TEST(ReminderService, OnlyTheNewestFetchIsApplied) {
    for (const bool newerLast : {false, true}) {
        SCOPED_TRACE(newerLast ? "the newer fetch ends last" : "the older fetch ends last");
        ReminderFixture f;
        f.store->setTasks({task(QStringLiteral("l/1"), QStringLiteral("First"), berlinTime(2026, 3, 10, 11))});
        auto service = f.make();
        service->refresh();
        // The older fetch read the store before the change, the newer one after it.
        f.queue.run(0);
        // The first fetch is applied normally, so the lists hold something before the two compete.
        ASSERT_EQ(titles(service->dueToday()), QStringList{"First"});
        f.store->setTasks({task(QStringLiteral("l/2"), QStringLiteral("Second"), berlinTime(2026, 3, 10, 12))});
        service->refresh();
        f.store->setTasks({task(QStringLiteral("l/3"), QStringLiteral("Third"), berlinTime(2026, 3, 10, 13))});
        service->refresh();
        // Each fetch reads the store as it is when it runs: the older one finds "Stale".
        if (newerLast) {
            f.store->setTasks({task(QStringLiteral("l/2"), QStringLiteral("Stale"), berlinTime(2026, 3, 10, 12))});
            // The older fetch waits at index 0. After it has run, the newer one moves to index 0,
            // which is why the second call uses 0 again.
            f.queue.run(0);
            f.store->setTasks({task(QStringLiteral("l/3"), QStringLiteral("Newest"), berlinTime(2026, 3, 10, 13))});
            f.queue.run(0);
        } else {
            f.store->setTasks({task(QStringLiteral("l/3"), QStringLiteral("Newest"), berlinTime(2026, 3, 10, 13))});
            // Index 1 is the newer fetch, so it finishes first; the older one then arrives with
            // "Stale" and must be dropped.
            f.queue.run(1);
            f.store->setTasks({task(QStringLiteral("l/2"), QStringLiteral("Stale"), berlinTime(2026, 3, 10, 12))});
            f.queue.run(0);
        }
        EXPECT_EQ(titles(service->dueToday()), QStringList{"Newest"});
        EXPECT_EQ(titles(service->upcoming()), QStringList{"Newest"});
    }
}

// Covers a fetch that was started with access and ends after access was lost.
TEST(ReminderService, LostAccessEmptiesTheListsAndDropsALateResult) {
    ReminderFixture f;
    f.store->setTasks({task(QStringLiteral("l/1"), QStringLiteral("Call"), berlinTime(2026, 3, 10, 11))});
    auto service = f.make();
    service->refresh();
    f.queue.runAll();
    ASSERT_EQ(service->dueToday().size(), 1u);
    // A fetch under way when the store goes away.
    service->refresh();
    f.store->setAvailable(false);
    QSignalSpy access(service.get(), &ReminderService::accessChanged);
    // This refresh notices at once that the store is gone: access and lists change without the
    // queue being run.
    service->refresh();
    EXPECT_EQ(service->access(), ReminderAccess::denied);
    EXPECT_EQ(access.count(), 1);
    EXPECT_TRUE(service->dueToday().empty());
    EXPECT_TRUE(service->upcoming().empty());
    // The store answers again, so the waiting fetch succeeds. Empty lists afterwards thus show
    // that its result was discarded, not that it failed.
    f.store->setAvailable(true);
    f.queue.runAll();
    EXPECT_TRUE(service->dueToday().empty());
    // The first fetch and the late one. The refresh that found the store gone did not fetch.
    EXPECT_EQ(f.store->fetchCount(), 2);
}

// Here the store is still there when the refresh starts and is gone when the fetch runs, so the
// denial comes from the fetch itself and shows after the queue has run.
TEST(ReminderService, AStoreThatStopsAnsweringDuringAFetchIsDenied) {
    ReminderFixture f;
    f.store->setTasks({task(QStringLiteral("l/1"), QStringLiteral("Call"), berlinTime(2026, 3, 10, 11))});
    auto service = f.make();
    service->refresh();
    f.queue.runAll();
    service->refresh();
    f.store->setAvailable(false);
    f.queue.runAll();
    EXPECT_EQ(service->access(), ReminderAccess::denied);
    EXPECT_TRUE(service->upcoming().empty());
}

// The item is taken out of both lists before the save runs. A failed save has to undo that and
// tell the user.
TEST(ReminderService, ACompletionLeavesAtOnceAndComesBackWhenItFails) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the save fails" : "the save succeeds");
        ReminderFixture f;
        f.store->setTasks({task(QStringLiteral("l/1"), QStringLiteral("Call"), berlinTime(2026, 3, 10, 11)),
                           task(QStringLiteral("l/2"), QStringLiteral("Mail"), berlinTime(2026, 3, 10, 12))});
        auto service = f.make();
        service->refresh();
        f.queue.runAll();
        f.store->setFailsSaves(fails);
        // The front item is "Call", due at 11:00, ahead of "Mail" at 12:00.
        service->complete(service->dueToday().front());
        // Before the store has seen it.
        EXPECT_EQ(titles(service->dueToday()), QStringList{"Mail"});
        EXPECT_EQ(titles(service->upcoming()), QStringList{"Mail"});
        f.queue.runAll();
        if (!fails) {
            EXPECT_EQ(service->status(), std::nullopt);
            // The order of tasks in the store is unchanged, so the front one is still "Call".
            EXPECT_TRUE(f.store->tasks().front().isCompleted);
            EXPECT_EQ(titles(service->dueToday()), QStringList{"Mail"});
            continue;
        }
        EXPECT_EQ(service->status(), QStringLiteral("Couldn't complete the reminder"));
        // "Call" returns to its sorted place ahead of "Mail", not to the end.
        EXPECT_EQ(titles(service->dueToday()), (QStringList{"Call", "Mail"}));
        // The message lasts 2.5 seconds: it is still there after 2.4 and gone after a further 0.1.
        f.timers.advance(2.4);
        EXPECT_TRUE(service->status().has_value());
        f.timers.advance(0.1);
        EXPECT_EQ(service->status(), std::nullopt);
    }
}

// In both cases nothing may reach the queue, since a queued task would be a write to the store.
TEST(ReminderService, CompletingWithoutAccessOrAnUnknownReminderDoesNothing) {
    ReminderFixture f;
    f.store->setTasks({task(QStringLiteral("l/1"), QStringLiteral("Call"), berlinTime(2026, 3, 10, 11))});
    auto service = f.make();
    service->refresh();
    f.queue.runAll();
    // A copy of a listed item with another id, so the id alone makes it unknown.
    ReminderItem stranger = service->dueToday().front();
    stranger.id = QStringLiteral("l/unknown");
    service->complete(stranger);
    EXPECT_EQ(f.queue.pending(), 0u);
    f.store->setAvailable(false);
    service->refresh();
    // The store is back, but no refresh has run since, so the service still regards access as
    // denied.
    f.store->setAvailable(true);
    // The id is that of a real task in the store, yet access is denied and the lists are empty, so
    // the completion is ignored.
    service->complete(ReminderItem{QStringLiteral("l/1"), QStringLiteral("Call"), 0.0, false, std::nullopt});
    EXPECT_EQ(f.queue.pending(), 0u);
    EXPECT_FALSE(f.store->tasks().front().isCompleted);
}

// Adding needs no refresh beforehand; the queue then runs the save and, after a success, the fetch
// that follows it.
TEST(ReminderService, AddsToTheDefaultList) {
    struct Case {
        const char* name;
        std::optional<double> due;
        bool hasDefaultList;
        bool failsSaves;
        std::optional<QString> status;
        bool refreshes;
    };
    // The 15 extra seconds check that a due time is passed on to the second and not cut to the
    // minute.
    const double at = berlinSeconds(2026, 3, 10, 10, 30) + 15;
    const std::vector<Case> cases = {
        {"with a due time", at, true, false, QStringLiteral("Added to Reminders"), true},
        {"without one", std::nullopt, true, false, QStringLiteral("Added to Reminders"), true},
        {"no default list", at, false, false, QStringLiteral("No default Reminders list"), false},
        {"the save fails", at, true, true, QStringLiteral("Couldn't add the reminder"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReminderFixture f;
        f.store->setHasDefaultList(c.hasDefaultList);
        f.store->setFailsSaves(c.failsSaves);
        auto service = f.make();
        service->add(ParsedReminder{QStringLiteral("Call Sam"), c.due});
        f.queue.runAll();
        // The fake store records the attempt even when it refuses it, so the size is 1 in the
        // failing cases too.
        ASSERT_EQ(f.store->added().size(), 1u);
        const platform::NewTask added = f.store->added().front();
        EXPECT_EQ(added.title, QStringLiteral("Call Sam"));
        if (c.due) {
            ASSERT_TRUE(added.due.has_value());
            EXPECT_EQ(added.due->toSecsSinceEpoch(), berlinTime(2026, 3, 10, 10, 30).toSecsSinceEpoch() + 15);
            // A task with a due time also gets an alarm at that same moment; one without has
            // neither.
            EXPECT_EQ(added.alarm, added.due);
        } else {
            EXPECT_FALSE(added.due.has_value());
            EXPECT_FALSE(added.alarm.has_value());
        }
        EXPECT_EQ(service->status(), c.status);
        // After a successful add the lists are fetched again to pick up the new task. After a
        // failure nothing changed, so there is no fetch.
        EXPECT_EQ(f.store->fetchCount(), c.refreshes ? 1 : 0);
        EXPECT_EQ(f.beeps, 0);
    }
}

// The refusal is immediate: the beep comes without the queue being run, and no message is shown.
TEST(ReminderService, AddingWhileDeniedBeepsAndSavesNothing) {
    ReminderFixture f;
    f.store->setAvailable(false);
    auto service = f.make();
    service->add(ParsedReminder{QStringLiteral("Call Sam"), std::nullopt});
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(service->access(), ReminderAccess::denied);
    EXPECT_EQ(f.queue.pending(), 0u);
    EXPECT_EQ(service->status(), std::nullopt);
}

// Counting from the first message, it would clear at 2.5 seconds. The second arrives at 2.0 and so
// has to last until 4.5.
TEST(ReminderService, ANewerMessageReplacesTheOlderForAFullPeriod) {
    ReminderFixture f;
    f.store->setHasDefaultList(false);
    auto service = f.make();
    service->add(ParsedReminder{QStringLiteral("One"), std::nullopt});
    f.queue.runAll();
    f.timers.advance(2.0);
    f.store->setHasDefaultList(true);
    service->add(ParsedReminder{QStringLiteral("Two"), std::nullopt});
    f.queue.runAll();
    EXPECT_EQ(service->status(), QStringLiteral("Added to Reminders"));
    // The first message's clearing time passes without clearing the second.
    f.timers.advance(2.0);
    EXPECT_EQ(service->status(), QStringLiteral("Added to Reminders"));
    // This brings the time to 4.5 seconds, a full 2.5 after the second message.
    f.timers.advance(0.5);
    EXPECT_EQ(service->status(), std::nullopt);
}

TEST(ReminderService, AStoreChangeRefreshes) {
    ReminderFixture f;
    auto service = f.make();
    // Creating the service does not fetch by itself, so the list below is due to the store's
    // change notice.
    EXPECT_EQ(f.queue.pending(), 0u);
    f.store->setTasks({task(QStringLiteral("l/1"), QStringLiteral("Call"), berlinTime(2026, 3, 10, 11))});
    // Setting the tasks and announcing the change are separate steps in the fake store; the
    // announcement is what makes the service queue a fetch.
    f.store->change();
    f.queue.runAll();
    EXPECT_EQ(titles(service->dueToday()), QStringList{"Call"});
}

}  // namespace
}  // namespace orbly::testing
