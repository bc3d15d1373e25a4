#include "kit/foundation/clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace orbly {

double secondsSinceReferenceDate(double secondsSince1970) {
    return secondsSince1970 - kReferenceDateOffset;
}

double secondsSince1970(double secondsSinceReferenceDate) {
    return secondsSinceReferenceDate + kReferenceDateOffset;
}

namespace {

double readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A timed wait is cut into pieces of at most a day: far deadlines never overflow the
// conversion to nanoseconds, and waking once a day costs nothing.
constexpr double kLongestWait = 86400.0;

}  // namespace

std::shared_ptr<SystemClock> SystemClock::shared() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

double SystemClock::uptime() const {
    return readClock(CLOCK_MONOTONIC);
}

double SystemClock::now() const {
    return readClock(CLOCK_REALTIME);
}

double SystemClock::bootTime() const {
    const double sinceBoot = readClock(CLOCK_BOOTTIME);
    return readClock(CLOCK_REALTIME) - sinceBoot;
}

void SystemClock::waitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                            double deadline) const {
    const double remaining = std::min(deadline - uptime(), kLongestWait);
    if (!(remaining > 0.0)) {
        return;
    }
    // Rounded up: waking a hair early would only spin once more.
    const auto wait = std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(remaining * 1e9)));
    cv.wait_for(lock, wait);
}

ManualClock::ManualClock(double uptime, double now)
    : uptime_(uptime), now_(now), bootTime_(now - uptime) {}

double ManualClock::uptime() const {
    std::lock_guard guard(mutex_);
    return uptime_;
}

double ManualClock::now() const {
    std::lock_guard guard(mutex_);
    return now_;
}

double ManualClock::bootTime() const {
    std::lock_guard guard(mutex_);
    return bootTime_;
}

namespace {

// The caller's lock and the clock's, released together when the wait begins: a time
// change between the deadline check and the wait still wakes the waiter.
class BothLocks {
public:
    BothLocks(std::unique_lock<std::mutex>& outer, std::unique_lock<std::mutex>& inner)
        : outer_(outer), inner_(inner) {}
    void lock() {
        outer_.lock();
        inner_.lock();
    }
    void unlock() {
        inner_.unlock();
        outer_.unlock();
    }

private:
    std::unique_lock<std::mutex>& outer_;
    std::unique_lock<std::mutex>& inner_;
};

}  // namespace

void ManualClock::waitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                            double deadline) const {
    std::unique_lock own(mutex_);
    if (uptime_ >= deadline) {
        return;
    }
    waiters_.push_back(&cv);
    BothLocks both(lock, own);
    cv.wait(both);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &cv));
}

void ManualClock::wakeWaiters() const {
    // Waiters leave the list only under mutex_, so every pointer here is alive.
    for (auto* cv : waiters_) {
        cv->notify_all();
    }
}

void ManualClock::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        return;
    }
    std::lock_guard guard(mutex_);
    uptime_ += seconds;
    now_ += seconds;
    wakeWaiters();
}

void ManualClock::setUptime(double uptime) {
    if (!std::isfinite(uptime)) {
        return;
    }
    std::lock_guard guard(mutex_);
    if (uptime <= uptime_) {
        return;
    }
    uptime_ = uptime;
    wakeWaiters();
}

void ManualClock::setNow(double now) {
    if (!std::isfinite(now)) {
        return;
    }
    std::lock_guard guard(mutex_);
    bootTime_ += now - now_;
    now_ = now;
    wakeWaiters();
}

void ManualClock::sleep(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        return;
    }
    std::lock_guard guard(mutex_);
    now_ += seconds;
    wakeWaiters();
}

}  // namespace orbly
