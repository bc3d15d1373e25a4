#include "kit/foundation/serial_queue.h"

#include "kit/foundation/clock.h"
#include "kit/foundation/log.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orbly {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What ran, in order; filled on the queue, read by the test.
class Trace {
public:
    void add(std::string name) {
        std::lock_guard guard(mutex_);
        names_.push_back(std::move(name));
    }
    std::vector<std::string> names() const {
        std::lock_guard guard(mutex_);
        return names_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
};

using Names = std::vector<std::string>;

// A one-way signal between threads (plain mutex and condition variable, which race
// detectors understand).
class Flag {
public:
    void set() {
        std::lock_guard guard(mutex_);
        set_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return set_; });
    }
    // Bounded, for outcomes that a fault would leave pending forever.
    bool waitFor(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

// Holds the queue's thread inside a task until released, so that everything submitted
// meanwhile is waiting in the queue together.
class Gate {
public:
    SerialQueue::Task closedTask() {
        return [opened = opened_] { opened->wait(); };
    }
    void open() { opened_->set(); }

private:
    std::shared_ptr<Flag> opened_ = std::make_shared<Flag>();
};

class SerialQueueTest : public ::testing::Test {
protected:
    SerialQueue::Task record(std::string name) {
        return [this, name = std::move(name)] { trace.add(name); };
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1.7e9);
    std::unique_ptr<SerialQueue> queue = std::make_unique<SerialQueue>("app.corvana.orbly.test", clock);
    Trace trace;
};

TEST_F(SerialQueueTest, RunsAsyncTasksInSubmissionOrder) {
    Names expected;
    for (int i = 0; i < 200; ++i) {
        expected.push_back(std::to_string(i));
        queue->async(record(expected.back()));
    }
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(trace.names(), expected);
    EXPECT_EQ(queue->label(), "app.corvana.orbly.test");
}

struct DelayedCase {
    const char* name;
    std::vector<std::pair<std::string, double>> tasks;  // name, delay
    std::vector<std::pair<double, Names>> steps;        // advance by, everything run so far
};

const DelayedCase kDelayedCases[] = {
    {"deadline order",
     {{"a", 5.0}, {"b", 1.0}, {"c", 3.0}},
     {{0.0, {}}, {1.0, {"b"}}, {1.5, {"b"}}, {0.5, {"b", "c"}}, {100.0, {"b", "c", "a"}}}},
    {"ties keep submission order", {{"a", 2.0}, {"b", 2.0}, {"c", 2.0}}, {{1.9, {}}, {0.1, {"a", "b", "c"}}}},
    {"one jump past several deadlines",
     {{"a", 3.0}, {"b", 1.0}, {"c", 2.0}, {"d", 1.0}},
     {{10.0, {"b", "d", "c", "a"}}}},
    {"bad delays count as zero",
     {{"late", 1.0}, {"nan", kNaN}, {"negative", -1.0}, {"zero", 0.0}, {"minus inf", -kInf}},
     {{0.0, {"nan", "negative", "zero", "minus inf"}}, {1.0, {"nan", "negative", "zero", "minus inf", "late"}}}},
    {"endless delays are capped, not overflowed",
     {{"inf", kInf}, {"huge", 1e300}, {"soon", 1.0}},
     {{1e6, {"soon"}}, {SerialQueue::kMaxDelay, {"soon", "inf", "huge"}}}},
};

TEST_F(SerialQueueTest, RunsDelayedTasksInDeadlineOrderWhenTheClockMoves) {
    for (const auto& c : kDelayedCases) {
        SCOPED_TRACE(c.name);
        Trace caseTrace;
        SerialQueue caseQueue("case", clock);
        for (const auto& [name, delay] : c.tasks) {
            caseQueue.asyncAfter(delay, [&caseTrace, name] { caseTrace.add(name); });
        }
        for (const auto& [advance, expected] : c.steps) {
            clock->advance(advance);
            ASSERT_TRUE(caseQueue.waitUntilIdle());
            EXPECT_EQ(caseTrace.names(), expected) << "after advancing " << advance;
        }
    }
}

// A task submitted now runs after tasks whose deadlines passed earlier, even if the
// queue had no chance to run them yet.
TEST_F(SerialQueueTest, TaskDueNowRunsAfterEarlierDueTasks) {
    Gate gate;
    queue->async(gate.closedTask());
    queue->asyncAfter(4.0, record("due at 104"));
    queue->asyncAfter(2.0, record("due at 102"));
    queue->asyncAfter(9.0, record("due at 109"));
    clock->advance(5.0);
    queue->async(record("async at 105"));
    queue->asyncAfter(0.0, record("zero delay at 105"));
    queue->asyncAfter(1.0, record("due at 106"));
    gate.open();
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(trace.names(), (Names{"due at 102", "due at 104", "async at 105", "zero delay at 105"}));
    clock->advance(10.0);
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(trace.names(), (Names{"due at 102", "due at 104", "async at 105", "zero delay at 105",
                                    "due at 106", "due at 109"}));
}

TEST_F(SerialQueueTest, SyncRunsAfterDueTasksAndWaits) {
    queue->async(record("a"));
    queue->asyncAfter(0.0, record("b"));
    queue->asyncAfter(1.0, record("later"));
    EXPECT_TRUE(queue->sync(record("sync")));
    EXPECT_EQ(trace.names(), (Names{"a", "b", "sync"}));

    bool ranEmpty = queue->sync({});  // an empty task is a plain barrier
    EXPECT_TRUE(ranEmpty);
}

TEST_F(SerialQueueTest, RefusesToWaitForItselfOnItsOwnThread) {
    std::vector<std::string> logged;
    const auto previous = setLogSink([&](LogLevel, std::string_view, std::string_view message) {
        logged.emplace_back(message);
    });

    bool innerRan = false;
    bool syncResult = true;
    bool idleResult = true;
    bool current = false;
    ASSERT_TRUE(queue->sync([&] {
        current = queue->isCurrent();
        syncResult = queue->sync([&] { innerRan = true; });
        idleResult = queue->waitUntilIdle();
    }));
    setLogSink(previous);

    EXPECT_TRUE(current);
    EXPECT_FALSE(syncResult);
    EXPECT_FALSE(idleResult);
    EXPECT_FALSE(queue->isCurrent());
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_FALSE(innerRan);  // refused, not postponed
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("app.corvana.orbly.test"), std::string::npos);
}

TEST_F(SerialQueueTest, CancelsPendingDelayedTasks) {
    auto captured = std::make_shared<int>(0);
    auto token = queue->asyncAfter(5.0, [captured, this] { trace.add("cancelled"); });
    const auto copy = token;
    auto kept = queue->asyncAfter(5.0, record("kept"));
    auto debounced = queue->asyncAfter(3.0, record("debounced"));
    ASSERT_EQ(captured.use_count(), 2);

    EXPECT_TRUE(token.cancel());
    EXPECT_EQ(captured.use_count(), 1);  // captures released at once
    EXPECT_FALSE(token.cancel());
    EXPECT_FALSE(SerialQueue::Token(copy).cancel());

    // A debounced writer: cancel the waiting attempt and post a new one.
    EXPECT_TRUE(debounced.cancel());
    queue->asyncAfter(3.0, record("rescheduled"));

    clock->advance(10.0);
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(trace.names(), (Names{"rescheduled", "kept"}));
    EXPECT_FALSE(kept.cancel());  // already ran
    EXPECT_FALSE(SerialQueue::Token().cancel());

    auto orphan = queue->asyncAfter(1.0, record("orphan"));
    queue.reset();
    EXPECT_FALSE(orphan.cancel());
}

TEST_F(SerialQueueTest, ExceptionsAreLoggedAndTheQueueCarriesOn) {
    struct Line {
        LogLevel level;
        std::string category;
        std::string message;
    };
    std::mutex mutex;
    std::vector<Line> lines;
    const auto previous = setLogSink([&](LogLevel level, std::string_view category, std::string_view message) {
        std::lock_guard guard(mutex);
        lines.push_back({level, std::string(category), std::string(message)});
    });

    queue->async([] { throw std::runtime_error("disk on fire"); });
    queue->async([] { throw 42; });
    queue->asyncAfter(1.0, [] { throw std::logic_error("delayed"); });
    queue->async(record("after"));
    EXPECT_TRUE(queue->sync([] { throw std::runtime_error("in sync"); }));
    clock->advance(1.0);
    ASSERT_TRUE(queue->waitUntilIdle());
    queue->async(record("still alive"));
    ASSERT_TRUE(queue->waitUntilIdle());
    setLogSink(previous);

    EXPECT_EQ(trace.names(), (Names{"after", "still alive"}));
    const char* expected[] = {
        "Orbly: a task on app.corvana.orbly.test threw: disk on fire",
        "Orbly: a task on app.corvana.orbly.test threw: unknown exception",
        "Orbly: a task on app.corvana.orbly.test threw: in sync",
        "Orbly: a task on app.corvana.orbly.test threw: delayed",
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, LogLevel::error);
        EXPECT_EQ(lines[i].category, "foundation");
        EXPECT_EQ(lines[i].message, expected[i]);
    }
}

// Sets a flag when destroyed, i.e. when the queue releases the task holding it.
struct ReleaseSignal {
    explicit ReleaseSignal(std::shared_ptr<Flag> f) : flag(std::move(f)) {}
    ~ReleaseSignal() { flag->set(); }
    std::shared_ptr<Flag> flag;
};

// A ManualClock that tells when a given thread first reads the uptime: the destructor
// reads it once it has begun shutting down, which lets a test hold the queue's thread
// until destruction is under way.
class ShutdownSpyClock final : public Clock {
public:
    double uptime() const override {
        if (std::this_thread::get_id() == watched_.load()) {
            read_.set();
        }
        return inner_.uptime();
    }
    double now() const override { return inner_.now(); }
    double bootTime() const override { return inner_.bootTime(); }
    void waitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                   double deadline) const override {
        inner_.waitUntil(cv, lock, deadline);
    }

    void watch(std::thread::id thread) { watched_ = thread; }
    void waitUntilReadByWatched() { read_.wait(); }

private:
    ManualClock inner_{100.0};
    std::atomic<std::thread::id> watched_{};
    mutable Flag read_;
};

TEST(SerialQueueDestruction, RunsDueTasksAndDropsTheRest) {
    auto clock = std::make_shared<ShutdownSpyClock>();
    auto queue = std::make_unique<SerialQueue>("shutdown", clock);
    SerialQueue* raw = queue.get();
    Trace trace;
    auto record = [&trace](std::string name) { return [&trace, name] { trace.add(name); }; };
    auto dropped = std::make_shared<int>(0);

    Gate gate;
    raw->async(gate.closedTask());
    raw->async([&] {
        trace.add("a");
        raw->async(record("submitted while draining"));  // too late: dropped
    });
    raw->asyncAfter(10.0, [dropped, &trace] { trace.add("not due"); });
    raw->asyncAfter(0.0, record("b"));
    auto token = raw->asyncAfter(kInf, [dropped, &trace] { trace.add("never"); });
    raw->async(record("c"));

    Flag go;
    std::thread destroyer([&] {
        go.wait();
        queue.reset();
    });
    clock->watch(destroyer.get_id());
    go.set();
    clock->waitUntilReadByWatched();  // destruction has begun, the queue's thread is still held
    gate.open();
    destroyer.join();

    EXPECT_EQ(trace.names(), (Names{"a", "b", "c"}));
    EXPECT_EQ(dropped.use_count(), 1);  // the dropped tasks are gone with the queue
    EXPECT_FALSE(token.cancel());
}

TEST_F(SerialQueueTest, DestroyedFromItsOwnTaskStillDrains) {
    auto dueRan = std::make_shared<Flag>();
    auto released = std::make_shared<Flag>();
    auto drainThread = std::make_shared<std::thread::id>();
    SerialQueue* raw = queue.get();

    Gate gate;
    raw->async(gate.closedTask());
    raw->async([this] { queue.reset(); });  // the last owner lets go on the queue's thread
    raw->async([dueRan, drainThread] {
        *drainThread = std::this_thread::get_id();
        dueRan->set();
    });
    raw->asyncAfter(1.0, [signal = std::make_shared<ReleaseSignal>(released)] {
        ADD_FAILURE() << "a task not yet due ran";
    });
    gate.open();

    ASSERT_TRUE(dueRan->waitFor(std::chrono::seconds(30)));
    ASSERT_TRUE(released->waitFor(std::chrono::seconds(30)));
    EXPECT_NE(*drainThread, std::this_thread::get_id());
    EXPECT_EQ(queue, nullptr);
}

// With the real clock, a far-off task neither hangs destruction nor overflows the wait.
TEST(SerialQueue, SystemClockRunsDelayedTasksAndStopsPromptly) {
    Flag ran;
    {
        SerialQueue queue("real");
        queue.asyncAfter(kInf, [] { ADD_FAILURE() << "an endless delay ran"; });
        queue.asyncAfter(SerialQueue::kMaxDelay, [] { ADD_FAILURE() << "a capped delay ran"; });
        queue.asyncAfter(0.01, [&] { ran.set(); });
        EXPECT_TRUE(ran.waitFor(std::chrono::seconds(30)));
    }
}

TEST(SerialQueue, NamesItsThreadAfterTheLabelsTail) {
    struct Case {
        std::string label;
        std::string thread;
    };
    const Case cases[] = {
        {"orbly.socket", "orbly.socket"},
        {"exactly15chars!", "exactly15chars!"},
        {"app.corvana.orbly.timers", "na.orbly.timers"},
        {"ab\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},  // never half a character
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SerialQueue queue(c.label, std::make_shared<ManualClock>());
        std::string name;
        ASSERT_TRUE(queue.sync([&] {
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
        }));
        EXPECT_EQ(name, c.thread);
    }
}

// Threads of this process named `name` (/proc/self/task/*/comm).
int threadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            ++count;
        }
    }
    return count;
}

// Bounded: a thread that should end but never does fails rather than hangs.
bool threadEnds(const std::string& name) {
    for (int i = 0; i < 10000; ++i) {
        if (threadsNamed(name) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// An idle queue holds no thread: it starts with the first task, ends once the queue has
// been empty for kIdleExit, and a later task starts another that is the queue's own just
// the same (order kept, sync from inside refused).
TEST_F(SerialQueueTest, HoldsAThreadOnlyWhileItHasWork) {
    const std::string name = "vana.orbly.test";  // the label's last 15 bytes
    // An earlier test's queue joined its thread, which the kernel may still list for a
    // while on a busy machine.
    ASSERT_TRUE(threadEnds(name));

    int running = -1;
    ASSERT_TRUE(queue->sync([&] { running = threadsNamed(name); }));
    EXPECT_EQ(running, 1);

    clock->advance(SerialQueue::kIdleExit);
    ASSERT_TRUE(threadEnds(name));
    EXPECT_FALSE(queue->isCurrent());

    bool current = false;
    bool nestedSync = true;
    queue->async(record("a"));
    queue->async([&] {
        current = queue->isCurrent();
        nestedSync = queue->sync([] {});
        running = threadsNamed(name);
    });
    queue->async(record("b"));
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(trace.names(), (Names{"a", "b"}));
    EXPECT_TRUE(current);
    EXPECT_FALSE(nestedSync);
    EXPECT_EQ(running, 1);
}

// A delayed task keeps the thread past the idle period; it runs when due, and the thread
// ends only after it.
TEST_F(SerialQueueTest, KeepsItsThreadForAPendingDelayedTask) {
    const std::string name = "vana.orbly.test";
    ASSERT_TRUE(threadEnds(name));  // an earlier test's, on its way out
    Flag ran;
    queue->asyncAfter(10 * SerialQueue::kIdleExit, [&] { ran.set(); });
    ASSERT_TRUE(queue->sync([] {}));  // the thread has named itself
    clock->advance(2 * SerialQueue::kIdleExit);
    EXPECT_EQ(threadsNamed(name), 1);
    clock->advance(8 * SerialQueue::kIdleExit);
    ASSERT_TRUE(ran.waitFor(std::chrono::seconds(30)));
    // The idle period starts once the task has returned: the clock moves only after it did.
    ASSERT_TRUE(queue->waitUntilIdle());
    clock->advance(SerialQueue::kIdleExit);
    EXPECT_TRUE(threadEnds(name));
}

// Submissions from several threads: each thread's tasks keep their order, none is lost,
// and tasks never overlap (the unguarded counter would show it under a race detector).
TEST_F(SerialQueueTest, TakesTasksFromManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kTasks = 500;
    int total = 0;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTasks; ++i) {
                if (i % 2 == 0) {
                    queue->async([&, t, i] {
                        ++total;
                        seen[t].push_back(i);
                    });
                } else {
                    ASSERT_TRUE(queue->sync([&, t, i] {
                        ++total;
                        seen[t].push_back(i);
                    }));
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(queue->waitUntilIdle());
    EXPECT_EQ(total, kThreads * kTasks);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) {
            EXPECT_EQ(seen[t][i], i);
        }
    }
}

}  // namespace
}  // namespace orbly
