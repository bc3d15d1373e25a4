/*
 * Checks the conversion between two time origins, the clock that reads Linux time, and a clock
 * that tests move by hand. Both clocks offer uptime, wall time, boot time and a wait on a
 * condition variable with an uptime deadline. Waits may return early, so waiting threads loop on
 * their own condition. Several tests have no timeout: a missed wake-up shows as a hang.
 */
#include "kit/foundation/clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace orbly {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ReferenceDate, ConvertsBothWays) {
    struct Case {
        double since1970;
        double since2001;
    };
    // The origins lie 978307200 seconds apart, so 1700000000.5 becomes 721692800.5. These values
    // and halves are exact in a double, which is why plain equality works in both directions.
    const Case cases[] = {
        {978307200.0, 0.0},
        {0.0, -978307200.0},
        {1700000000.5, 721692800.5},
        {978307199.0, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since1970);
        EXPECT_EQ(secondsSinceReferenceDate(c.since1970), c.since2001);
        EXPECT_EQ(secondsSince1970(c.since2001), c.since1970);
    }
}

double readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(SystemClock, ReadsTheLinuxClocks) {
    const auto clock = SystemClock::shared();
    // Repeated calls hand out the same object, so holders of the clock all share one.
    EXPECT_EQ(clock, SystemClock::shared());

    // Reading the same clock before and after encloses the tested value, so no tolerance is needed
    // however slowly the test runs.
    const double monotonicBefore = readClock(CLOCK_MONOTONIC);
    const double uptime = clock->uptime();
    const double monotonicAfter = readClock(CLOCK_MONOTONIC);
    EXPECT_GE(uptime, monotonicBefore);
    EXPECT_LE(uptime, monotonicAfter);

    const double wallBefore = readClock(CLOCK_REALTIME);
    const double now = clock->now();
    const double wallAfter = readClock(CLOCK_REALTIME);
    EXPECT_GE(now, wallBefore);
    EXPECT_LE(now, wallAfter);

    // Time since boot counts sleep, uptime does not: boot lies at least uptime ago.
    const double sinceBoot = clock->now() - clock->bootTime();
    // The slack of one second covers the time that passes between the separate readings.
    EXPECT_GE(sinceBoot + 1.0, readClock(CLOCK_MONOTONIC));
    EXPECT_NEAR(sinceBoot, readClock(CLOCK_BOOTTIME), 5.0);
}

TEST(SystemClock, WaitReturnsAtOnceForAPastDeadline) {
    const auto clock = SystemClock::shared();
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    // Nobody ever notifies here, so a wait that treated any of these deadlines as still ahead
    // would block for good. NaN needs care because every ordering comparison with it is false.
    clock->waitUntil(cv, lock, clock->uptime() - 1.0);
    clock->waitUntil(cv, lock, -kInf);
    clock->waitUntil(cv, lock, kNaN);
    EXPECT_TRUE(lock.owns_lock());
}

// An endless deadline must neither overflow nor block a notification.
TEST(SystemClock, EndlessWaitWakesOnNotify) {
    const auto clock = SystemClock::shared();
    std::mutex mutex;
    std::condition_variable_any cv;
    bool done = false;
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        // If the flag is set before this thread gets the mutex, the loop is skipped and no
        // notification is needed.
        while (!done) {
            clock->waitUntil(cv, lock, kInf);
        }
    });
    {
        // Setting the flag under the mutex closes the gap between the waiter's check and its wait,
        // where a notification would be lost.
        std::lock_guard guard(mutex);
        done = true;
        cv.notify_all();
    }
    waiter.join();
}

struct ManualState {
    double uptime;
    double now;
    double bootTime;
};

void expectState(const ManualClock& clock, const ManualState& expected) {
    EXPECT_EQ(clock.uptime(), expected.uptime);
    EXPECT_EQ(clock.now(), expected.now);
    EXPECT_EQ(clock.bootTime(), expected.bootTime);
}

TEST(ManualClock, MovesOnlyWhenTold) {
    // Boot time starts as wall time minus uptime: 1000 - 100 = 900.
    ManualClock clock(100.0, 1000.0);
    expectState(clock, {100.0, 1000.0, 900.0});

    clock.advance(5.0);  // awake: uptime and wall move, boot stays
    expectState(clock, {105.0, 1005.0, 900.0});

    // Boot stays at 900 although wall minus uptime is now 960, so it has to be kept on its own and
    // not derived from the other two.
    clock.sleep(60.0);  // asleep: only the wall moves
    expectState(clock, {105.0, 1065.0, 900.0});

    // The wall jumps by 1000, from 1065 to 2065, and boot moves by the same amount, from 900 to
    // 1900.
    clock.setNow(2065.0);  // the wall clock is set: boot time jumps along
    expectState(clock, {105.0, 2065.0, 1900.0});

    // Unlike advance, this moves uptime alone; wall and boot time keep their values.
    clock.setUptime(110.0);
    expectState(clock, {110.0, 2065.0, 1900.0});

    // Uptime never goes back; nonsense amounts change nothing.
    clock.setUptime(50.0);
    clock.setUptime(kNaN);
    clock.advance(-1.0);
    clock.advance(kNaN);
    clock.advance(kInf);
    clock.sleep(-1.0);
    clock.sleep(kNaN);
    clock.setNow(kNaN);
    clock.setNow(kInf);
    expectState(clock, {110.0, 2065.0, 1900.0});
}

TEST(ManualClock, WaitReturnsAtOnceWhenDue) {
    ManualClock clock(10.0);
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    // A deadline equal to the current uptime is already due.
    clock.waitUntil(cv, lock, 10.0);
    clock.waitUntil(cv, lock, 3.0);
    EXPECT_TRUE(lock.owns_lock());
}

// Each way of moving uptime wakes a waiter whose deadline it reaches, with no
// notification of the waiter's own.
TEST(ManualClock, MovingTimeWakesWaiters) {
    // The move is a plain function pointer, which works because the lambdas below capture nothing.
    struct Case {
        const char* name;
        void (*move)(ManualClock&);
    };
    const Case cases[] = {
        {"advance", [](ManualClock& c) { c.advance(5.0); }},
        {"setUptime", [](ManualClock& c) { c.setUptime(5.0); }},
        {"small steps", [](ManualClock& c) {
             for (int i = 0; i < 50; ++i) {
                 c.advance(0.1);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        std::mutex mutex;
        std::condition_variable_any cv;
        std::thread waiter([&] {
            std::unique_lock lock(mutex);
            // Fifty additions of 0.1 need not add up to exactly 5.0, so the deadline sits a hair
            // below it.
            while (clock.uptime() < 5.0 - 1e-9) {
                clock.waitUntil(cv, lock, 5.0 - 1e-9);
            }
        });
        // The waiter may not have started yet. Then it finds the time already reached and skips
        // the loop; otherwise the clock itself has to wake it, as this thread never touches cv.
        c.move(clock);
        waiter.join();
    }
}

}  // namespace
}  // namespace orbly
