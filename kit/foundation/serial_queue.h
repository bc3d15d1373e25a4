#pragma once

#include "kit/foundation/clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orbly {

// Runs tasks one at a time on a named thread of its own. Every task has a deadline on the
// clock's uptime (now for async, now + delay for asyncAfter); tasks run in deadline
// order, ties in submission order, so a task submitted now runs after every task that
// was already due. Time comes from the injected clock: with a ManualClock, delayed
// tasks run when the test advances it, without real sleeping.
//
// The thread starts with the first task and ends once the queue has had nothing queued
// for kIdleExit seconds of the clock's uptime; the next task starts a new one. A queue
// that is seldom used so holds no thread while idle. A task must therefore not count on
// one thread across tasks (thread-locals may be gone, a QObject created in a task has no
// event loop to keep); isCurrent and sync's refusal hold on whichever thread runs it.
//
// A task that throws is logged (category "foundation") and the queue carries on.
//
// Destruction is deterministic: the running task finishes; every task already due when
// the destructor starts (by the clock's uptime then) still runs, in order; tasks not yet
// due are dropped unrun; tasks submitted once destruction has begun (for example by the
// draining tasks) are dropped. The destructor returns when the thread has ended and
// the dropped tasks (and their captures) are released. When the last owner drops the
// queue from inside one of its own tasks, the destructor cannot wait for itself: it
// returns at once and the thread drains as above after that task, then ends.
class SerialQueue {
    struct State;

public:
    using Task = std::move_only_function<void()>;

    // Longer delays are cut to this (about 31 years): a deadline never overflows.
    static constexpr double kMaxDelay = 1.0e9;

    // How long the thread outlives the queue's last task.
    static constexpr double kIdleExit = 5.0;

    // A handle to one delayed task. Copies refer to the same task; an empty token, and
    // any token once its task has run, been cancelled or dropped, cancels nothing.
    class Token {
    public:
        Token() = default;

        // Removes the task if it has not started yet; true when it did (the task will
        // never run and its captures are released now). A task already running is not
        // waited for.
        bool cancel();

    private:
        friend class SerialQueue;
        Token(std::weak_ptr<State> state, double deadline, std::uint64_t sequence)
            : state_(std::move(state)), deadline_(deadline), sequence_(sequence) {}

        std::weak_ptr<State> state_;
        double deadline_ = 0.0;
        std::uint64_t sequence_ = 0;
    };

    // The thread is named after the label's last 15 bytes (the system's limit), cut at
    // a character boundary. A null clock means the system clock.
    explicit SerialQueue(std::string label, std::shared_ptr<const Clock> clock = SystemClock::shared());
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;

    // True on the queue's own thread, i.e. inside one of its tasks.
    bool isCurrent() const;

    // Runs the task once everything already due has run.
    void async(Task task);

    // Runs the task once the clock's uptime reaches now + delay. A NaN or negative delay
    // counts as 0, a delay above kMaxDelay as kMaxDelay.
    Token asyncAfter(double delaySeconds, Task task);

    // Runs the task on the queue (after everything already due) and waits for it. Refuses
    // and returns false, without running the task, when called from the queue's own
    // thread (that wait could never end) or once destruction has begun. Returns true
    // when the task ran, also when it threw (the exception is logged, not passed on).
    [[nodiscard]] bool sync(Task task);

    // Waits until no task is running and none is due by the clock's uptime. With a
    // ManualClock this is how a test lets the queue catch up after submitting work or
    // advancing the clock. Refuses (false) on the queue's own thread.
    bool waitUntilIdle();

private:
    static void run(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace orbly
