/*
 * Runs DebouncedWriter<int> on a clock moved by hand, so delays, retry gaps and the longest wait
 * are checked without real sleeping. Harness supplies the write and event callbacks, which record
 * into vectors under a mutex and can be told to fail or throw. A typical test schedules values,
 * moves time with advance, which also waits for the writer's queue, and then compares the recorded
 * values, times, events and failure count. The last test builds its own writer around a locked
 * mutex, to look at its state in the middle of a write.
 */
#include "kit/foundation/debounced_writer.h"

#include "kit/foundation/versioned_json_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orbly {
namespace {

using Writer = DebouncedWriter<int>;

// A writer over a manual clock that records every write with the time it ran.
struct Harness {
    // Uptime starts at 100, which is why the burst test expects its write near 100.1 + 0.5.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1000.0);
    // Guards writes and events, which the callbacks fill from the writer's side while the test
    // reads them.
    std::mutex mutex;
    std::vector<std::pair<int, double>> writes;  // value, uptime
    std::vector<Writer::Event> events;
    // Tests flip these two flags without taking the mutex, so they have to be atomic.
    std::atomic<bool> failing{false};
    std::atomic<bool> throwing{false};
    // Declared last, so it is destroyed first: the callbacks reach the members above through this.
    std::shared_ptr<Writer> writer;

    explicit Harness(double delay = 0.5, WriteRetryPolicy policy = WriteRetryPolicy::standard()) {
        writer = Writer::create(
            "app.corvana.orbly.test.writer", delay, policy,
            [this](const Writer::Event& event) {
                std::lock_guard guard(mutex);
                events.push_back(event);
            },
            [this](const int& value) -> std::expected<void, std::string> {
                std::lock_guard guard(mutex);
                // Recorded before the outcome is decided, so failed and throwing attempts count in
                // writes too.
                writes.emplace_back(value, clock->uptime());
                if (throwing) {
                    throw std::runtime_error("disk gone");
                }
                if (failing) {
                    return std::unexpected(std::string("disk full"));
                }
                return {};
            },
            clock);
    }

    // Moves time forward in small steps, letting the writer's queue catch up at each.
    void advance(double seconds, double step = 0.125) {
        // The tolerance keeps rounding from adding a step: fifty steps of 0.01 may sum to slightly
        // less than 0.5.
        for (double done = 0; done < seconds - 1e-9; done += step) {
            clock->advance(step);
            // Without this wait the clock could run on before a due write is recorded, and its
            // time and that of its retry would come out late.
            writer->waitUntilIdle();
        }
    }

    std::vector<int> values() {
        std::lock_guard guard(mutex);
        std::vector<int> out;
        for (const auto& [value, at] : writes) {
            out.push_back(value);
        }
        return out;
    }
};

TEST(WriteRetryPolicy, ClampsAndBacksOff) {
    const auto clamped = WriteRetryPolicy::make(0, 0, 0);
    EXPECT_EQ(clamped, (WriteRetryPolicy{0.001, 0.001, 1}));
    // NaN fails every ordered comparison, so a clamp can let it through depending on operand
    // order; here it must land on the floor.
    const auto nan = WriteRetryPolicy::make(NAN, NAN, 5);
    EXPECT_EQ(nan, (WriteRetryPolicy{0.001, 0.001, 5}));
    // A longest delay below the first one is raised to it, 1 to 2 here.
    EXPECT_EQ(WriteRetryPolicy::make(2, 1, 3).maxDelay, 2);

    const auto standard = WriteRetryPolicy::standard();
    // The delay doubles from 1 s and stops at 60: attempt 6 gives 32, attempt 7 would give 64 and
    // gets 60. Attempts below 1 count as the first, and the huge ones must not overflow the
    // doubling.
    const struct {
        std::int64_t attempt;
        double delay;
    } cases[] = {{-4, 1}, {0, 1}, {1, 1}, {2, 2}, {6, 32}, {7, 60}, {31, 60}, {32, 60}, {INT64_MAX, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(standard.delay(c.attempt), c.delay) << c.attempt;
    }
    EXPECT_EQ(WriteRetryPolicy::make(10, 5, 1).delay(0), 10);
}

TEST(DebouncedWriter, BurstWritesTheLastValueOnceAfterTheDelay) {
    Harness h;
    for (int i = 1; i <= 10; ++i) {
        h.writer->schedule(i);
        h.advance(0.01, 0.01);
    }
    EXPECT_TRUE(h.values().empty());
    h.advance(0.5, 0.01);
    ASSERT_EQ(h.values(), std::vector<int>{10});
    // The tenth schedule comes at about 100.09, so the write is due near 100.59; the tolerance
    // covers one step of 0.01.
    EXPECT_NEAR(h.writes[0].second, 100.1 + 0.5, 0.011);
    EXPECT_FALSE(h.writer->hasPendingWrite());
}

// A value that never stops changing is still written, at least every longest wait.
TEST(DebouncedWriter, ALongestWaitWritesAValueThatKeepsChanging) {
    Harness h;
    h.writer->setLongestWait(2.0);
    const double start = h.clock->uptime();
    int value = 0;
    // Changes come faster than the 0.5 s delay, so the delay alone would not run out before the
    // loop ends.
    for (int i = 0; i < 20; ++i) {  // a change every 0.25 s for 5 s
        h.writer->schedule(++value);
        h.advance(0.25);
    }
    h.advance(0.5);
    std::vector<std::pair<int, double>> writes;
    {
        std::lock_guard guard(h.mutex);
        writes = h.writes;
    }
    ASSERT_EQ(writes.size(), 3u);
    // At 2 s the value of 1.75 s (the eighth), at 4 s the sixteenth, and the last after the
    // quiet half second.
    EXPECT_EQ(writes[0].first, 8);
    // The tolerance of 0.13 is just over one 0.125 s step of advance.
    EXPECT_NEAR(writes[0].second - start, 2.0, 0.13);
    EXPECT_EQ(writes[1].first, 16);
    EXPECT_NEAR(writes[1].second - start, 4.0, 0.13);
    EXPECT_EQ(writes[2].first, 20);
    // Value 20 is scheduled at 4.75 s, and its half second ends at 5.25 s.
    EXPECT_NEAR(writes[2].second - start, 5.0 + 0.25, 0.13);

    // Without one, the same typing is written once, after it stops.
    Harness quiet;
    for (int i = 0; i < 20; ++i) {
        quiet.writer->schedule(i);
        quiet.advance(0.25);
    }
    quiet.advance(0.5);
    EXPECT_EQ(quiet.values(), std::vector<int>{19});
}

TEST(DebouncedWriter, SkipsTheValueAlreadyOnDisk) {
    Harness h;
    h.writer->markWritten(7);
    h.writer->schedule(7);
    // The value counts as pending until its delay ends; the match with the disk then drops it
    // without a write.
    EXPECT_TRUE(h.writer->hasPendingWrite());
    h.advance(1);
    EXPECT_TRUE(h.values().empty());
    EXPECT_FALSE(h.writer->hasPendingWrite());
}

TEST(DebouncedWriter, FailuresBackOffReportOnceAndRecover) {
    Harness h;
    h.failing = true;
    h.writer->schedule(1);
    // The first attempt comes after 0.5 s and eight retries follow, nine attempts in all, which
    // leaves eight gaps to measure.
    h.advance(0.5 + 1 + 2 + 4 + 8 + 16 + 32 + 60 + 60);
    std::vector<double> gaps;
    {
        std::lock_guard guard(h.mutex);
        for (std::size_t i = 1; i < h.writes.size(); ++i) {
            gaps.push_back(h.writes[i].second - h.writes[i - 1].second);
        }
    }
    const std::vector<double> expected = {1, 2, 4, 8, 16, 32, 60, 60};
    ASSERT_EQ(gaps.size(), expected.size());
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        EXPECT_NEAR(gaps[i], expected[i], 0.13) << "retry " << i + 1;
    }
    {
        std::lock_guard guard(h.mutex);
        // The standard policy reports at the third failure, and the six failures after it add no
        // further event.
        ASSERT_EQ(h.events.size(), 1u);
        ASSERT_TRUE(h.events[0].isFailing());
        const auto& failing = std::get<Writer::Event::Failing>(h.events[0].value);
        EXPECT_EQ(failing.attempts, 3);
        EXPECT_EQ(failing.error, "disk full");
    }
    EXPECT_EQ(h.writer->failureCount(), 9);
    EXPECT_TRUE(h.writer->hasPendingWrite());

    h.failing = false;
    // The retry delay is at its cap, so the tenth attempt comes 60 s after the ninth.
    h.advance(60);
    EXPECT_EQ(h.writer->failureCount(), 0);
    EXPECT_FALSE(h.writer->hasPendingWrite());
    h.advance(120);
    std::lock_guard guard(h.mutex);
    ASSERT_EQ(h.events.size(), 2u);
    EXPECT_TRUE(h.events[1].isRecovered());
    EXPECT_EQ(h.writes.size(), 10u) << "nothing more once it worked";
}

TEST(DebouncedWriter, TwoFailuresThenSuccessReportNothing) {
    Harness h;
    h.failing = true;
    h.writer->schedule(1);
    h.advance(0.5 + 1);  // two failures
    ASSERT_EQ(h.writer->failureCount(), 2);
    h.failing = false;
    // The third attempt is due 2 s after the second and succeeds, one short of the three failures
    // that get reported. With no failing event sent, no recovered event follows either.
    h.advance(2);
    EXPECT_EQ(h.writer->failureCount(), 0);
    std::lock_guard guard(h.mutex);
    EXPECT_TRUE(h.events.empty());
}

TEST(DebouncedWriter, FailureForgetsWhatIsOnDiskAndANewScheduleCancelsTheRetry) {
    Harness h;
    h.writer->schedule(5);
    h.advance(0.5);
    h.failing = true;
    // A failed write leaves the disk contents unknown, so the 5 written before no longer counts as
    // being there.
    h.writer->schedule(6);
    h.advance(0.5);
    ASSERT_EQ(h.writer->failureCount(), 1);
    h.failing = false;
    // The retry of 6 is due 1 s after the failure; a schedule now makes it stale.
    h.writer->schedule(5);
    h.advance(0.5);
    EXPECT_EQ(h.values(), (std::vector<int>{5, 6, 5})) << "5 is written again after the failure";
    // Passes the moment when the retry of 6 was due.
    h.advance(3);
    EXPECT_EQ(h.values(), (std::vector<int>{5, 6, 5}));
}

TEST(DebouncedWriter, AWriteThatThrowsIsAFailureAndTheValueIsRetried) {
    // The last argument is the number of failures before a report, so a single throw already sends
    // the failing event.
    Harness h(0.5, WriteRetryPolicy::make(1.0, 60.0, 1));
    h.throwing = true;
    h.writer->schedule(5);
    h.advance(0.5);
    EXPECT_EQ(h.writer->failureCount(), 1);
    EXPECT_TRUE(h.writer->hasPendingWrite()) << "the value is kept";
    h.throwing = false;
    h.advance(20);
    EXPECT_EQ(h.values(), (std::vector<int>{5, 5}));
    EXPECT_EQ(h.writer->failureCount(), 0);
    EXPECT_FALSE(h.writer->hasPendingWrite());
    std::lock_guard guard(h.mutex);
    ASSERT_EQ(h.events.size(), 2u);
    ASSERT_TRUE(h.events[0].isFailing());
    EXPECT_EQ(std::get<Writer::Event::Failing>(h.events[0].value).error, "disk gone");
    EXPECT_TRUE(h.events[1].isRecovered());
}

TEST(DebouncedWriter, AThrownWriteBecomesTheOwnersErrorType) {
    EXPECT_EQ(writeErrorFromException<std::string>("disk gone"), "disk gone");
    EXPECT_EQ(writeErrorFromException<FileError>("disk gone").description(), "write: disk gone");
    EXPECT_EQ(writeErrorFromException<JsonFileSaveError>("disk gone").description(), "write: disk gone");
    // An int has no room for the text, so the result is just 0.
    EXPECT_EQ(writeErrorFromException<int>("disk gone"), 0);
}

TEST(DebouncedWriter, FlushWritesAtOnceAndTheDelayedAttemptDoesNothing) {
    Harness h;
    h.writer->flush();
    EXPECT_TRUE(h.values().empty());
    h.writer->schedule(3);
    h.writer->flush();
    // Read without moving the clock or waiting: flush has to finish the write before it returns.
    EXPECT_EQ(h.values(), std::vector<int>{3});
    h.advance(1);
    EXPECT_EQ(h.values(), std::vector<int>{3});
}

TEST(DebouncedWriter, ReleasedWriterNeverWrites) {
    Harness h;
    h.writer->schedule(1);
    h.writer.reset();
    // Moves the clock directly, because Harness::advance would dereference the writer that was
    // just reset.
    h.clock->advance(5);
    std::lock_guard guard(h.mutex);
    EXPECT_TRUE(h.writes.empty());
}

TEST(DebouncedWriter, PendingWhileWritingOnlyWithANewerValue) {
    auto clock = std::make_shared<ManualClock>();
    std::mutex gate;
    // Held before anything is scheduled, so the write blocks inside the callback until the test
    // lets go.
    std::unique_lock hold(gate);
    std::atomic<bool> entered{false};
    std::shared_ptr<DebouncedWriter<int>> writer = DebouncedWriter<int>::create(
        "app.corvana.orbly.test.gate", 0.1, WriteRetryPolicy::standard(), nullptr,
        [&](const int&) -> std::expected<void, std::string> {
            entered = true;
            std::lock_guard wait(gate);
            return std::unexpected(std::string("no"));
        },
        clock);
    writer->schedule(1);
    // No waitUntilIdle here: the write cannot finish while this thread holds the gate, so waiting
    // would deadlock.
    clock->advance(0.2);
    while (!entered) {
        std::this_thread::yield();
    }
    // The value being written is not pending; a newer one scheduled meanwhile is.
    EXPECT_FALSE(writer->hasPendingWrite());
    writer->schedule(2);
    EXPECT_TRUE(writer->hasPendingWrite());
    hold.unlock();
    writer->waitUntilIdle();
    EXPECT_TRUE(writer->hasPendingWrite()) << "the newer value is still pending after the failure";
}

}  // namespace
}  // namespace orbly
