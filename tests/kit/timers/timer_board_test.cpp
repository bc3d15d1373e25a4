/*
 * Checks the board that holds up to eight countdown timers and a stopwatch, along with the
 * detector for jumps of the wall clock. The board takes the current time with each call, so the
 * tests play through hours without waiting. A timer is running with an end time, paused with the
 * seconds left, or finished with the time it ended; toggle and finishDue move it between these
 * states. When the wall clock jumps, shift moves the stored times by the same amount so that
 * running timers keep their remaining time.
 */
#include "kit/foundation/l10n.h"
#include "kit/timers/timer_board.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace orbly {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Whole seconds of this size, and their sums with the small offsets used here, are exact in a
// double, so the tests can compare them with EXPECT_EQ.
constexpr double T = 800'000'000;

class TimerBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    // A board of `count` running timers of 60 s started at T, with the given ones finished.
    static TimerBoard boardWith(int count, std::initializer_list<int> finished = {}) {
        TimerBoard board;
        for (int i = 0; i < count; ++i) {
            board.add(QString::number(i), Uuid::random(), 60, T);
        }
        for (const int index : finished) {
            // Timers started at T with 60 s are due at exactly T + 60, so this call finishes the
            // chosen ones and leaves the others running.
            board.update(board.timers()[static_cast<std::size_t>(index)].id,
                         [](CountdownTimer& timer) { timer.finishIfDue(T + 60); });
        }
        return board;
    }
};

TEST_F(TimerBoardTest, AddRefusesBadDurations) {
    TimerBoard board;
    // One second is the shortest length accepted. Shorter, negative and non-finite lengths are
    // refused and add nothing to the board.
    for (const double duration : {0.5, kNaN, kInf, -5.0}) {
        EXPECT_EQ(board.add(std::nullopt, Uuid::random(), duration, T), std::nullopt) << duration;
    }
    EXPECT_TRUE(board.timers().empty());
    const auto added = board.add(std::nullopt, Uuid::random(), 1, T);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->endsAt(), T + 1);
}

TEST_F(TimerBoardTest, AddLabelsFromTheDuration) {
    TimerBoard board;
    EXPECT_EQ(board.add(std::nullopt, Uuid::random(), 300, T)->label, QStringLiteral("5 min"));
    EXPECT_EQ(board.add(std::nullopt, Uuid::random(), 90, T)->label, QStringLiteral("1:30"));
    EXPECT_EQ(board.add(QStringLiteral("Tea"), Uuid::random(), 90, T)->label, QStringLiteral("Tea"));
    // An empty label that was passed in is kept. Only a missing one is replaced by a text made
    // from the duration.
    EXPECT_EQ(board.add(QString(), Uuid::random(), 90, T)->label, QString());
}

TEST_F(TimerBoardTest, FullBoardEvictsTheFirstFinishedTimer) {
    // With eight timers a new one needs room. The first finished timer, at index 2, gives way, the
    // later ones move down (5 → 4) and the new timer goes to the end. The second finished timer
    // stays.
    TimerBoard board = boardWith(8, {2, 5});
    const Uuid third = board.timers()[2].id;
    const Uuid sixth = board.timers()[5].id;
    const Uuid added = Uuid::random();
    ASSERT_TRUE(board.add(QStringLiteral("new"), added, 60, T));
    ASSERT_EQ(board.timers().size(), 8u);
    EXPECT_EQ(board.timers()[7].id, added);
    EXPECT_FALSE(board.timers()[2].id == third);
    EXPECT_EQ(board.timers()[4].id, sixth);

    // Without a finished timer there is nothing to give up: the add is refused and the running
    // timers are left as they were.
    TimerBoard full = boardWith(8);
    const TimerBoard before = full;
    EXPECT_EQ(full.add(std::nullopt, Uuid::random(), 60, T), std::nullopt);
    EXPECT_EQ(full, before);
}

TEST_F(TimerBoardTest, ConstructorKeepsTheFirstEight) {
    std::vector<CountdownTimer> timers;
    for (int i = 0; i < 10; ++i) {
        timers.push_back(CountdownTimer::started(Uuid::random(), QString::number(i), 60, T));
    }
    // The limit of eight holds for the constructor too, which drops the timers after the eighth
    // instead of refusing the list.
    const TimerBoard board(timers, Stopwatch());
    ASSERT_EQ(board.timers().size(), 8u);
    EXPECT_EQ(board.timers()[7].label, QStringLiteral("7"));
}

TEST_F(TimerBoardTest, ToggleFollowsTheRowButton) {
    TimerBoard board;
    const Uuid id = Uuid::random();
    board.add(std::nullopt, id, 300, T);
    // Pausing stores the time left, 300 - 298 = 2 s, and resuming at T + 1000 turns it back into
    // an end time of T + 1002. The time spent paused therefore costs nothing.
    board.toggle(id, T + 298);
    EXPECT_EQ(board.timers()[0].state, CountdownTimer::State(CountdownTimer::Paused{2}));
    board.toggle(id, T + 1000);
    EXPECT_EQ(board.timers()[0].state, CountdownTimer::State(CountdownTimer::Running{T + 1002}));
    board.toggle(id, T + 1003);  // past the end: finished at the planned end
    EXPECT_EQ(board.timers()[0].state, CountdownTimer::State(CountdownTimer::Finished{T + 1002}));
    board.toggle(id, T + 2000);  // restart with the full length
    EXPECT_EQ(board.timers()[0].state, CountdownTimer::State(CountdownTimer::Running{T + 2300}));
    board.toggle(Uuid::random(), T);  // unknown id: nothing
    EXPECT_EQ(board.timers()[0].endsAt(), T + 2300);
}

TEST_F(TimerBoardTest, FinishDueReturnsTimersInOrderOfTheirPlannedEnds) {
    TimerBoard board;
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
    board.add(std::nullopt, a, 11, T - 10);   // ends T+1
    board.add(std::nullopt, b, 5, T - 10);    // ends T−5
    board.add(std::nullopt, c, 10, T - 20);   // ends T−10
    board.add(std::nullopt, d, 15, T - 20);   // ends T−5, after b in board order
    // The result is ordered by end time, not by place on the board: c ended at T - 10, and b and d
    // both at T - 5, where board order breaks the tie. Each finish time is the planned end, not
    // the time of this call.
    const auto finished = board.finishDue(T);
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].id, c);
    EXPECT_EQ(finished[0].finishedAt(), T - 10);
    EXPECT_EQ(finished[1].id, b);
    EXPECT_EQ(finished[2].id, d);
    EXPECT_EQ(finished[2].finishedAt(), T - 5);
    EXPECT_TRUE(board.timers()[0].isRunning());
    // A finished timer is reported once, so a second call at the same time cannot raise its alert
    // again.
    EXPECT_TRUE(board.finishDue(T).empty());
    EXPECT_EQ(board.nextDeadline(), T + 1);
}

TEST_F(TimerBoardTest, DeadlinesAndTicking) {
    TimerBoard board;
    const Uuid id = Uuid::random();
    board.add(std::nullopt, id, 60, T);
    board.add(std::nullopt, Uuid::random(), 30, T);
    EXPECT_EQ(board.nextDeadline(), T + 30);
    EXPECT_TRUE(board.isTicking());

    // After this one timer is finished and the other paused. Neither has an end to wait for, so
    // there is no deadline, although the paused one still counts as unfinished.
    board.update(board.timers()[1].id, [](CountdownTimer& timer) { timer.finishIfDue(T + 30); });
    board.toggle(id, T + 10);  // paused
    EXPECT_EQ(board.nextDeadline(), std::nullopt);
    EXPECT_TRUE(board.hasUnfinishedTimers());
    EXPECT_FALSE(board.isTicking());
    // A running stopwatch needs its display refreshed but has no end: the board is ticking without
    // having a deadline.
    board.stopwatch().start(T);
    EXPECT_EQ(board.nextDeadline(), std::nullopt);
    EXPECT_TRUE(board.isTicking());

    board.clearFinished();
    EXPECT_EQ(board.timers().size(), 1u);
    board.remove(id);
    EXPECT_TRUE(board.timers().empty());
    EXPECT_FALSE(board.hasUnfinishedTimers());
}

TEST_F(TimerBoardTest, RemainingAndProgress) {
    const auto timer = CountdownTimer::started(Uuid::random(), std::nullopt, 100, T);
    EXPECT_EQ(timer.progress(T), 0);
    EXPECT_EQ(timer.remaining(T + 25), 75);
    EXPECT_DOUBLE_EQ(timer.progress(T + 25), 0.25);
    EXPECT_EQ(timer.remaining(T + 500), 0);
    EXPECT_EQ(timer.progress(T + 500), 1);
    // An unusable time reads as nothing left rather than passing NaN on to the display.
    EXPECT_EQ(timer.remaining(kNaN), 0);

    const CountdownTimer clamped(Uuid::random(), QStringLiteral("x"), kNaN, CountdownTimer::Paused{0.5});
    EXPECT_EQ(clamped.duration, 1);
    // The label is made from the length after it has been raised to 1 s; 0.2 s itself would round
    // to zero.
    EXPECT_EQ(CountdownTimer::started(Uuid::random(), std::nullopt, 0.2, T).label, QStringLiteral("1 s"));
}

TEST_F(TimerBoardTest, ShiftMovesOnlyRunningThings) {
    TimerBoard board;
    const Uuid running = Uuid::random(), paused = Uuid::random();
    board.add(std::nullopt, running, 60, T);
    board.add(std::nullopt, paused, 60, T);
    board.toggle(paused, T + 20);
    board.stopwatch().start(T);

    // The running end moves from T + 60 to T + 3660 and the stopwatch start moves by the same 3600
    // s. The paused timer holds a remaining time, 40 s, and not a point in time, so it must stay
    // as it is.
    board.shift(3600);
    EXPECT_EQ(board.timers()[0].endsAt(), T + 3660);
    EXPECT_EQ(board.timers()[1].remaining(T), 40);
    EXPECT_EQ(board.stopwatch().startedAt, T + 3600);
    EXPECT_EQ(board.stopwatch().elapsed(T + 3610), 10);

    const TimerBoard before = board;
    board.shift(kInf);
    board.shift(kNaN);
    EXPECT_EQ(board, before);
}

TEST_F(TimerBoardTest, StopwatchLaps) {
    Stopwatch stopwatch;
    stopwatch.lap(5);  // stopped: nothing
    stopwatch.toggle(10);
    stopwatch.lap(15);
    stopwatch.pause(20);
    stopwatch.start(30);
    stopwatch.lap(32);
    // Laps are total running times, not clock times: the second is the 10 s gathered before the
    // pause plus 32 - 30 = 2. The splits are the differences, 5 and 12 - 5 = 7.
    EXPECT_EQ(stopwatch.laps, (std::vector<double>{5, 12}));
    EXPECT_EQ(stopwatch.lapSplits(), (std::vector<double>{5, 7}));
    EXPECT_EQ(stopwatch.elapsed(40), 20);
    EXPECT_EQ(stopwatch.elapsed(25), 10);  // a clock before the start adds nothing

    stopwatch.reset();
    EXPECT_EQ(stopwatch, Stopwatch());
    // A negative or NaN starting amount becomes 0.
    EXPECT_EQ(Stopwatch(-3, std::nullopt, {}).accumulated, 0);
    EXPECT_EQ(Stopwatch(kNaN, std::nullopt, {}).accumulated, 0);
}

TEST_F(TimerBoardTest, WallClockDriftReportsOnlyRealJumps) {
    // The offset is wall time minus steady time, here 100. Each small change is taken into the
    // offset without a report, so slow drift does not add up to a jump: 100 → 100.6 → 101.2.
    WallClockDrift drift(1100, 1000);
    EXPECT_EQ(drift.update(1100.6 + 5, 1005), std::nullopt);
    EXPECT_NEAR(drift.offset, 100.6, 1e-9);
    EXPECT_EQ(drift.update(1101.2 + 10, 1010), std::nullopt);
    const auto jump = drift.update(1160 + 20, 1020);
    ASSERT_TRUE(jump);
    // The jump is measured from the last offset, 160 - 101.2 = 58.8, not from the first one, which
    // would give 60.
    EXPECT_NEAR(*jump, 58.8, 1e-9);
    // A NaN reading is ignored and leaves the offset at 160, so the next real reading is still
    // compared with a usable value.
    EXPECT_EQ(drift.update(kNaN, 1030), std::nullopt);
    EXPECT_EQ(drift.offset, 160);
    EXPECT_EQ(*drift.update(100 + 40, 40), -60);  // backwards counts too
}

}  // namespace
}  // namespace orbly
