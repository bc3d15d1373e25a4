#include "kit/foundation/serial_queue.h"

#include "kit/foundation/log.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace orbly {

namespace {

// Deadline first, then submission order.
using Key = std::pair<double, std::uint64_t>;

double normalizedDelay(double delay) {
    if (!(delay > 0.0)) {  // NaN and negatives
        return 0.0;
    }
    return std::min(delay, SerialQueue::kMaxDelay);
}

// Linux allows 15 bytes; the tail of a reverse-DNS label is the telling part.
std::string threadName(const std::string& label) {
    constexpr std::size_t kLimit = 15;
    std::size_t start = label.size() > kLimit ? label.size() - kLimit : 0;
    while (start < label.size() && (static_cast<unsigned char>(label[start]) & 0xC0) == 0x80) {
        ++start;
    }
    return label.substr(start);
}

constexpr std::string_view kLogCategory = "foundation";

}  // namespace

namespace {
// The state of the queue whose thread this is: a queue's thread changes as it ends and
// restarts, so its identity cannot tell.
thread_local const void* currentQueue = nullptr;
}  // namespace

struct SerialQueue::State : std::enable_shared_from_this<SerialQueue::State> {
    // Nested rather than in an anonymous namespace: State has external linkage.
    // A sync caller's wait; it lives on that caller's stack until finished is set.
    struct SyncWait {
        bool finished = false;
        bool ran = false;
    };

    struct Entry {
        SerialQueue::Task task;
        SyncWait* sync = nullptr;
    };

    State(std::string label, std::shared_ptr<const Clock> clock)
        : label(std::move(label)), clock(std::move(clock)) {}

    const std::string label;
    const std::shared_ptr<const Clock> clock;
    std::mutex mutex;
    std::thread thread;       // the running worker, or the last one, which has ended
    bool workerAlive = false;
    std::condition_variable_any wake;   // the worker: new task, stop, clock moved
    std::condition_variable progress;   // sync and idle waiters: a task ended, queue idle
    std::map<Key, Entry> tasks;
    std::uint64_t nextSequence = 0;
    bool running = false;
    bool stopping = false;
    double stopUptime = 0.0;  // tasks due by then still run during destruction

    // With mutex held. The limit tasks are due against.
    double dueLimit() const { return stopping ? stopUptime : clock->uptime(); }

    bool idle() const { return !running && (tasks.empty() || tasks.begin()->first.first > dueLimit()); }

    void runTask(Task& task) const {
        if (!task) {
            return;
        }
        try {
            task();
        } catch (const std::exception& e) {
            logFailure(kLogCategory, "a task on " + label + " threw", e.what());
        } catch (...) {
            logFailure(kLogCategory, "a task on " + label + " threw", "unknown exception");
        }
    }

    // Returns the key, or nothing when destruction has begun and the task was dropped.
    std::optional<Key> enqueue(double delay, Task task, SyncWait* sync) {
        std::unique_lock lock(mutex);
        if (stopping) {
            lock.unlock();  // the task's captures are released outside the lock
            return std::nullopt;
        }
        const Key key{clock->uptime() + normalizedDelay(delay), nextSequence++};
        tasks.emplace(key, Entry{std::move(task), sync});
        std::thread ended;
        if (workerAlive) {
            wake.notify_one();
        } else {
            ended = std::exchange(thread, std::thread(&SerialQueue::run, shared_from_this()));
            workerAlive = true;
        }
        lock.unlock();
        if (ended.joinable()) {
            ended.join();  // it has left its loop; only its return is left
        }
        return key;
    }
};

SerialQueue::SerialQueue(std::string label, std::shared_ptr<const Clock> clock)
    : state_(std::make_shared<State>(std::move(label), clock ? std::move(clock) : SystemClock::shared())) {}

SerialQueue::~SerialQueue() {
    std::thread worker;
    {
        std::lock_guard guard(state_->mutex);
        state_->stopping = true;
        state_->stopUptime = state_->clock->uptime();
        state_->wake.notify_all();
        worker = std::move(state_->thread);
    }
    if (!worker.joinable()) {
        return;
    }
    if (isCurrent()) {
        // Called from one of our own tasks: the thread finishes the drain by itself.
        worker.detach();
    } else {
        worker.join();
    }
}

const std::string& SerialQueue::label() const {
    return state_->label;
}

bool SerialQueue::isCurrent() const {
    return currentQueue == state_.get();
}

void SerialQueue::async(Task task) {
    state_->enqueue(0.0, std::move(task), nullptr);
}

SerialQueue::Token SerialQueue::asyncAfter(double delaySeconds, Task task) {
    const auto key = state_->enqueue(delaySeconds, std::move(task), nullptr);
    if (!key) {
        return {};
    }
    return Token(state_, key->first, key->second);
}

bool SerialQueue::sync(Task task) {
    if (isCurrent()) {
        log(LogLevel::warning, kLogCategory, "sync on " + state_->label + " from its own thread refused");
        return false;
    }
    State::SyncWait wait;
    if (!state_->enqueue(0.0, std::move(task), &wait)) {
        return false;
    }
    std::unique_lock lock(state_->mutex);
    state_->progress.wait(lock, [&] { return wait.finished; });
    return wait.ran;
}

bool SerialQueue::waitUntilIdle() {
    if (isCurrent()) {
        return false;
    }
    std::unique_lock lock(state_->mutex);
    state_->progress.wait(lock, [&] { return state_->idle(); });
    return true;
}

bool SerialQueue::Token::cancel() {
    const auto state = state_.lock();
    if (!state) {
        return false;
    }
    Task removed;
    {
        std::lock_guard guard(state->mutex);
        const auto it = state->tasks.find(Key{deadline_, sequence_});
        if (it == state->tasks.end()) {
            return false;
        }
        removed = std::move(it->second.task);
        state->tasks.erase(it);
        state->progress.notify_all();
    }
    return true;
}

void SerialQueue::run(std::shared_ptr<State> state) {
    const std::string name = threadName(state->label);
    pthread_setname_np(pthread_self(), name.c_str());
    currentQueue = state.get();

    std::unique_lock lock(state->mutex);
    double idleSince = state->clock->uptime();
    for (;;) {
        if (state->tasks.empty()) {
            if (state->stopping) {
                break;
            }
            state->progress.notify_all();
            const double exitAt = idleSince + SerialQueue::kIdleExit;
            if (state->clock->uptime() >= exitAt) {
                break;  // the next task starts a new thread
            }
            state->clock->waitUntil(state->wake, lock, exitAt);
            continue;
        }
        const auto first = state->tasks.begin();
        const double deadline = first->first.first;
        if (deadline > state->dueLimit()) {
            if (state->stopping) {
                break;
            }
            state->progress.notify_all();
            state->clock->waitUntil(state->wake, lock, deadline);
            continue;
        }
        State::Entry entry = std::move(first->second);
        state->tasks.erase(first);
        state->running = true;
        lock.unlock();
        state->runTask(entry.task);
        entry.task = nullptr;  // captures go before the next task starts, outside the lock
        lock.lock();
        state->running = false;
        idleSince = state->clock->uptime();
        if (entry.sync) {
            entry.sync->ran = true;
            entry.sync->finished = true;
        }
        state->progress.notify_all();
    }

    state->workerAlive = false;
    // Destruction: whatever is left was not due when it began (nothing is left on an idle end).
    auto dropped = std::move(state->tasks);
    state->tasks.clear();
    for (auto& [key, entry] : dropped) {
        if (entry.sync) {
            entry.sync->finished = true;
        }
    }
    state->progress.notify_all();
    lock.unlock();
    dropped.clear();
    currentQueue = nullptr;
}

}  // namespace orbly
