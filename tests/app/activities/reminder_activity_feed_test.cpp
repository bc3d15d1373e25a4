/*
 * Drives a reminder feed through a day in Berlin without waiting for real time, and checks what it
 * shows, what it announces and when it asks to be woken. A fixture gives the feed a list the test
 * controls, a manual clock and an alarm that only records the request. A test fills the list,
 * starts the feed, moves the clock, then fires the wake-up or signals a change, and compares the
 * recorded calls. The expected times follow one window per reminder, from ten minutes before it is
 * due to fifteen minutes after, with wake-ups half a second past a boundary.
 */
#include "app/activities/reminder_activity_feed.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/clock.h"
#include "platform/observers/clock_changes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orbly::testing {
namespace {

// A fixed zone keeps the expected times the same whatever zone the machine runs in.
const QTimeZone kBerlin("Europe/Berlin");

// Seconds since 1970 of a wall time in Berlin on 2026-03-10.
double at(int hour, int minute, double second = 0) {
    // QDateTime gives whole seconds here, so the fraction is added afterwards. Halves such as 0.5
    // are exact in a double of this size, which lets the tests compare alarm times with plain
    // equality.
    return static_cast<double>(QDateTime(QDate(2026, 3, 10), QTime(hour, minute), kBerlin).toSecsSinceEpoch()) +
           second;
}

// A reminder service whose `upcoming` the test sets.
class ListedReminders final : public ReminderService {
public:
    ReminderAccess access() const override { return ReminderAccess::granted; }
    std::vector<ReminderItem> dueToday() const override { return items; }
    std::vector<ReminderItem> upcoming() const override { return items; }
    std::optional<QString> status() const override { return std::nullopt; }
    void refresh() override {}
    void add(const ParsedReminder&) override {}
    void complete(const ReminderItem& item) override {
        std::erase_if(items, [&item](const ReminderItem& other) { return other.id == item.id; });
        Q_EMIT upcomingChanged();
    }
    void set(std::vector<ReminderItem> list) {
        items = std::move(list);
        Q_EMIT upcomingChanged();
    }
    // Assigning this directly emits nothing, which suits filling the list before the feed starts;
    // later changes go through set() or complete() so that the signal goes out.
    std::vector<ReminderItem> items;
};

ReminderItem due(const QString& title, double secondsSince1970) {
    return ReminderItem{title, title, secondsSinceReferenceDate(secondsSince1970), false, std::nullopt};
}

// The feed over a manual clock; the wake-up is recorded, and fired by the test.
struct FeedFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(50.0, at(9, 0));
    ListedReminders service;
    platform::FakeClockChanges clockChanges;
    std::optional<double> alarmAt;  // seconds since 1970
    std::function<void()> fire;
    std::vector<std::optional<LiveActivity>> changes;
    std::vector<LiveActivity> announced;
    // Declared last so that it is destroyed first: the feed holds pointers to the service and the
    // clock changes, and callbacks that write to the members above.
    std::unique_ptr<ReminderActivityFeed> feed;

    FeedFixture() {
        ReminderActivityFeed::Environment environment;
        environment.service = [this] { return &service; };
        environment.clock = clock;
        environment.clockChanges = &clockChanges;
        environment.alarm = [this](std::optional<double> seconds, std::function<void()> wake) {
            // The feed asks for a wait relative to now; it is stored as an absolute time. At 09:00
            // a wait of 3000.5 seconds becomes 09:50:00.5. An empty request clears the alarm.
            alarmAt = seconds ? std::optional(clock->now() + *seconds) : std::nullopt;
            fire = std::move(wake);
        };
        clockChanges.start();
        feed = std::make_unique<ReminderActivityFeed>(std::move(environment));
    }

    void start() {
        feed->start([this](const std::optional<LiveActivity>& a) { changes.push_back(a); },
                    [this](const LiveActivity& a) { announced.push_back(a); });
        settle();
    }
    static void settle() {
        // Several passes, because a handler run in one pass may queue work for the next.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
    // Moves the clock to the wake-up and fires it.
    void wake() {
        // A fatal assertion leaves only this helper, not the calling test, but it keeps the empty
        // optional from being read below.
        ASSERT_TRUE(alarmAt.has_value());
        clock->advance(*alarmAt - clock->now());
        fire();
    }
    std::optional<QString> current() const {
        const auto activity = feed->currentActivity();
        if (!activity) {
            return std::nullopt;
        }
        return activity->get<LiveActivity::Reminder>()->title;
    }
    // Empty both when nothing was reported and when the last report was "no activity"; a test that
    // must tell these apart looks at `changes` itself.
    QString lastChange() const {
        if (changes.empty() || !changes.back()) {
            return QString();
        }
        return changes.back()->get<LiveActivity::Reminder>()->title;
    }
};

TEST(ReminderActivityFeed, FollowsOneReminderThroughItsWindow) {
    FeedFixture f;
    f.service.items = {due(QStringLiteral("Call Sam"), at(10, 0))};
    f.start();
    // 09:00: nothing yet; the window opens at 09:50.
    EXPECT_EQ(f.current(), std::nullopt);
    // The start itself reports, even with nothing to show. The size is asserted first because
    // back() on an empty vector is undefined.
    ASSERT_FALSE(f.changes.empty());
    EXPECT_EQ(f.changes.back(), std::nullopt);
    EXPECT_EQ(f.alarmAt, at(9, 50, 0.5));
    // 09:50:00.5: due soon, nothing announced; next the due time.
    f.wake();
    EXPECT_EQ(f.current(), QStringLiteral("Call Sam"));
    EXPECT_EQ(f.lastChange(), QStringLiteral("Call Sam"));
    EXPECT_TRUE(f.announced.empty());
    EXPECT_EQ(f.alarmAt, at(10, 0, 0.5));
    // 10:00:00.5: announced once; the window closes at 10:15.
    f.wake();
    ASSERT_EQ(f.announced.size(), 1u);
    const auto* peek = f.announced.front().get<LiveActivity::Reminder>();
    ASSERT_NE(peek, nullptr);
    EXPECT_EQ(peek->title, QStringLiteral("Call Sam"));
    EXPECT_EQ(peek->due.toSecsSinceEpoch(), static_cast<qint64>(at(10, 0)));
    EXPECT_EQ(f.current(), QStringLiteral("Call Sam"));
    EXPECT_EQ(f.alarmAt, at(10, 15, 0.5));
    // 10:15:00.5: gone, and nothing left to wait for.
    f.wake();
    EXPECT_EQ(f.current(), std::nullopt);
    EXPECT_EQ(f.changes.back(), std::nullopt);
    EXPECT_EQ(f.alarmAt, std::nullopt);
    EXPECT_EQ(f.announced.size(), 1u);
}

TEST(ReminderActivityFeed, AfterASleepOnlyTheLastReminderDueIsAnnounced) {
    FeedFixture f;
    f.clock->setNow(at(9, 59));
    f.service.items = {due(QStringLiteral("First"), at(10, 0)), due(QStringLiteral("Second"), at(10, 5))};
    f.start();
    // Asleep until 10:07; the wake's evaluation announces.
    f.clock->setNow(at(10, 7));
    // The wake-up set for 10:00:00.5 is never fired here; the argument lets this evaluation
    // announce what fell due since 09:59. Both reminders did, and only the later one is announced.
    f.feed->refresh(true);
    ASSERT_EQ(f.announced.size(), 1u);
    EXPECT_EQ(f.announced.front().get<LiveActivity::Reminder>()->title, QStringLiteral("Second"));
    // What is shown follows a different rule from what is announced: at 10:07 First is still
    // inside its window, open until 10:15, and is due earlier than Second.
    EXPECT_EQ(f.current(), QStringLiteral("First"));
    EXPECT_EQ(f.lastChange(), QStringLiteral("First"));
}

TEST(ReminderActivityFeed, AChangeOfTheListReEvaluatesWithoutAnnouncing) {
    FeedFixture f;
    f.clock->setNow(at(9, 55));
    f.service.items = {due(QStringLiteral("First"), at(10, 0)), due(QStringLiteral("Second"), at(10, 10))};
    f.start();
    EXPECT_EQ(f.lastChange(), QStringLiteral("First"));
    // This moment is both First's due time and the opening of Second's window, ten minutes before
    // 10:10.
    EXPECT_EQ(f.alarmAt, at(10, 0, 0.5));
    // Completed after it fell due, before the wake-up: it leaves and is never announced.
    f.clock->setNow(at(10, 1));
    f.service.complete(f.service.items.front());
    f.settle();
    // Second takes over at once, since 10:01 lies in its window, although First's own window would
    // have run until 10:15.
    EXPECT_EQ(f.lastChange(), QStringLiteral("Second"));
    EXPECT_EQ(f.alarmAt, at(10, 10, 0.5));
    // A list change that lands after a reminder's due time takes it as seen.
    f.clock->setNow(at(10, 11));
    // The same list again: the signal alone causes the evaluation, one minute after Second fell
    // due.
    f.service.set(f.service.items);
    f.settle();
    f.wake();
    EXPECT_TRUE(f.announced.empty());
}

TEST(ReminderActivityFeed, EqualDueTimesGiveTheFirstInTheList) {
    FeedFixture f;
    f.clock->setNow(at(9, 58));
    // Zulu stands before Alpha so that an ordering by title would fail the test.
    f.service.items = {due(QStringLiteral("Zulu"), at(10, 0)), due(QStringLiteral("Alpha"), at(10, 0))};
    f.start();
    EXPECT_EQ(f.current(), QStringLiteral("Zulu"));
    EXPECT_EQ(f.lastChange(), QStringLiteral("Zulu"));
}

TEST(ReminderActivityFeed, ASetClockReAimsTheWakeUp) {
    FeedFixture f;
    f.service.items = {due(QStringLiteral("Call Sam"), at(10, 0))};
    f.start();
    EXPECT_EQ(f.alarmAt, at(9, 50, 0.5));
    // The wall clock jumps to 09:55 without monotonic time passing.
    const double uptime = f.clock->uptime();
    f.clock->setNow(at(9, 55));
    // The alarm was aimed as a wait from 09:00, so the feed has to be told of the jump to aim
    // again. The results are compared without settle(), so it must react within this call.
    f.clockChanges.change();
    EXPECT_EQ(f.clock->uptime(), uptime);
    EXPECT_EQ(f.lastChange(), QStringLiteral("Call Sam"));
    EXPECT_EQ(f.alarmAt, at(10, 0, 0.5));
}

TEST(ReminderActivityFeed, StoppedOrWithoutAServiceItDoesNothing) {
    FeedFixture f;
    f.service.items = {due(QStringLiteral("Call Sam"), at(10, 0))};
    f.start();
    ASSERT_TRUE(f.alarmAt.has_value());
    f.feed->stop();
    // Stopping has to withdraw the pending wake-up by an empty request, not merely ignore it when
    // it fires.
    EXPECT_EQ(f.alarmAt, std::nullopt);
    const std::size_t changes = f.changes.size();
    f.service.set({due(QStringLiteral("Other"), at(9, 58))});
    f.settle();
    EXPECT_EQ(f.changes.size(), changes);

    ReminderActivityFeed::Environment none;
    none.service = [] { return static_cast<ReminderService*>(nullptr); };
    none.clock = f.clock;
    // Starts with a value so that the empty result at the end proves the feed called the alarm.
    std::optional<double> aimed = 1;
    none.alarm = [&aimed](std::optional<double> seconds, std::function<void()>) { aimed = seconds; };
    ReminderActivityFeed alone(std::move(none));
    int calls = 0;
    // Both callbacks share one counter, so zero rules out changes and announcements alike.
    alone.start([&calls](const std::optional<LiveActivity>&) { ++calls; }, [&calls](const LiveActivity&) { ++calls; });
    FeedFixture::settle();
    alone.refresh(true);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(aimed, std::nullopt);
    EXPECT_EQ(alone.currentActivity(), std::nullopt);
}

}  // namespace
}  // namespace orbly::testing
