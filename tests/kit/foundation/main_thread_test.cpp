/*
 * Checks how work done on a background serial queue is handed to the main thread, how outdated
 * results are discarded, and how the timer scheduler treats odd delays. The test body itself runs
 * on the main thread and stands in for the event loop: posted calls run only when it calls
 * deliverPosted, so a test can look at the state before and after delivery. A QCoreApplication
 * must exist. Queue delays follow a manual clock and pass without real waiting.
 */
#include "kit/foundation/main_thread.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orbly {
namespace {

class MainThreadTest : public ::testing::Test {
protected:
    // Posted calls are queued events; this delivers them on the main thread.
    static void deliverPosted() { QCoreApplication::processEvents(); }

    // Declared before the queue because members are initialised in declaration order and the queue
    // is built from this clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    SerialQueue queue{"app.corvana.orbly.main-thread-test", clock};
};

TEST_F(MainThreadTest, QueueTaskHandsItsResultToTheMainThread) {
    QObject context;
    const QPointer<QObject> guard(&context);
    QThread* ranOn = nullptr;
    QThread* postedFrom = nullptr;
    std::vector<int> results;

    // sync blocks until the task has run, so capturing locals by reference is fine and all three
    // calls are already posted when it returns.
    ASSERT_TRUE(queue.sync([&] {
        postedFrom = QThread::currentThread();
        for (int i = 1; i <= 3; ++i) {
            // The loop counter is copied, as the loop is long over when the call is delivered.
            postToMainThread(guard, [&, i] {
                ranOn = QThread::currentThread();
                results.push_back(i);
            });
        }
    }));
    EXPECT_TRUE(results.empty());  // queued, never run inline

    deliverPosted();
    EXPECT_EQ(results, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    // Shows that the task really ran on another thread, without which the hand-over would prove
    // nothing.
    EXPECT_NE(postedFrom, ranOn);
}

TEST_F(MainThreadTest, CarriesMoveOnlyResults) {
    QObject context;
    const QPointer<QObject> guard(&context);
    std::unique_ptr<std::string> received;
    ASSERT_TRUE(queue.sync([&] {
        auto result = std::make_unique<std::string>("transcript");
        // The closure owns a unique_ptr and cannot be copied, so it must be moved all the way to
        // the main thread. It is mutable so that the result can be moved out again.
        postToMainThread(guard, [&, result = std::move(result)]() mutable { received = std::move(result); });
    }));
    deliverPosted();
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(*received, "transcript");
}

TEST_F(MainThreadTest, DropsTheCallWhenTheContextIsGone) {
    auto* context = new QObject;
    const QPointer<QObject> guard(context);
    // The use count of this pointer reveals whether any closure holding a copy is still alive.
    auto captured = std::make_shared<int>(0);
    bool ran = false;

    ASSERT_TRUE(queue.sync([&] { postToMainThread(guard, [&ran, captured] { ran = true; }); }));
    delete context;  // gone before the main thread gets to the call
    deliverPosted();
    EXPECT_FALSE(ran);

    // A context already gone at posting time drops the call at once.
    ASSERT_TRUE(queue.sync([&] { postToMainThread(guard, [&ran, captured] { ran = true; }); }));
    deliverPosted();
    EXPECT_FALSE(ran);
    // Back to one owner: both dropped closures were destroyed along with their captures, not
    // merely skipped.
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(Generation, OnlyTheNewestTokenIsCurrent) {
    Generation generation;
    // A fresh counter accepts token 0 until next is called for the first time.
    EXPECT_TRUE(generation.isCurrent(0));
    const auto first = generation.next();
    const auto second = generation.next();
    EXPECT_NE(first, second);
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));
    EXPECT_EQ(generation.current(), second);
}

// Two scans started one after the other; the older one's result arrives last and must
// not overwrite the newer one.
TEST_F(MainThreadTest, StaleResultsAreDropped) {
    QObject owner;
    const QPointer<QObject> guard(&owner);
    Generation generation;
    std::vector<std::string> applied;

    // The token is taken when the scan starts and compared when its result is delivered. Both
    // happen on the main thread, so the counter is never touched from the queue.
    auto startScan = [&](std::string result, double takesSeconds) {
        const auto token = generation.next();
        queue.asyncAfter(takesSeconds, [&, token, result] {
            postToMainThread(guard, [&, token, result] {
                if (generation.isCurrent(token)) {
                    applied.push_back(result);
                }
            });
        });
    };
    startScan("old", 5.0);
    startScan("new", 1.0);

    // Both delays fall within the ten seconds. "new" comes due at 1 s with the current token and
    // is applied; "old" follows at 5 s with the earlier token and is dropped.
    clock->advance(10.0);
    // The queue must have finished posting before events are processed, or a result could be
    // missed.
    ASSERT_TRUE(queue.waitUntilIdle());
    deliverPosted();
    EXPECT_EQ(applied, (std::vector<std::string>{"new"}));
}

TEST_F(MainThreadTest, TimerSchedulerRunsDueTasksOnTheEventLoopNeverInsideTheCall) {
    const MainThreadScheduler schedule = mainThreadTimerScheduler();
    std::vector<std::string> ran;
    // Zero, negative and NaN delays all count as due at once, yet still wait for the event loop
    // and keep their order.
    schedule(0, [&] { ran.push_back("zero"); });
    schedule(-3, [&] { ran.push_back("negative"); });
    schedule(std::nan(""), [&] { ran.push_back("nan"); });
    schedule(1e12, [&] { ran.push_back("far"); });  // capped, never overflowing into "now"
    schedule(1, {});
    EXPECT_TRUE(ran.empty());
    for (int i = 0; i < 4; ++i) {
        deliverPosted();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"zero", "negative", "nan"}));
}

}  // namespace
}  // namespace orbly
