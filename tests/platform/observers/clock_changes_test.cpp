/*
 * Tests that clockDidChange is emitted when the system clock is set, first on a fake driven by
 * hand, then on the timerfd backend with the real clock. Both report only between start() and
 * stop(). The real backend's reports need a running event loop, which the signal spy's wait()
 * provides.
 */
#include "platform/observers/clock_changes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

namespace orbly::platform {
namespace {

TEST(FakeClockChanges, ReportsOnlyWhileRunning) {
    FakeClockChanges changes;
    QSignalSpy spy(&changes, &ClockChanges::clockDidChange);
    changes.change();
    EXPECT_EQ(spy.count(), 0);
    changes.start();
    changes.change();
    changes.change();
    // Two, not three: the change made before start() is dropped, not kept for later.
    EXPECT_EQ(spy.count(), 2);
    changes.stop();
    changes.change();
    EXPECT_EQ(spy.count(), 2);
}

// Setting the realtime clock (to the time it already shows, so nothing moves) cancels
// the timer; the backend reports once per set and keeps watching. Needs CAP_SYS_TIME.
TEST(TimerfdClockChanges, ReportsEverySetOfTheClock) {
    TimerfdClockChanges changes;
    changes.start();
    ASSERT_TRUE(changes.isRunning()) << changes.lastError().toStdString();
    QSignalSpy spy(&changes, &ClockChanges::clockDidChange);

    const auto setClockToNow = [] {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return ::clock_settime(CLOCK_REALTIME, &now) == 0;
    };
    if (!setClockToNow()) {
        GTEST_SKIP() << "cannot set the clock here (errno " << errno << ")";
    }
    // Waiting here keeps the two sets apart, as two before the timer is read could show as one.
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(setClockToNow());
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(changes.isRunning());

    // Stopped: nothing more.
    changes.stop();
    ASSERT_TRUE(setClockToNow());
    // Gives a report still on its way the chance to arrive before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 2);
}

TEST(TimerfdClockChanges, StartsAndStopsIdempotently) {
    TimerfdClockChanges changes;
    changes.start();
    changes.start();
    EXPECT_TRUE(changes.isRunning());
    EXPECT_TRUE(changes.lastError().isEmpty());
    changes.stop();
    changes.stop();
    EXPECT_FALSE(changes.isRunning());
}

}  // namespace
}  // namespace orbly::platform
