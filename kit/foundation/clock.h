#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The clocks every owner of time reads through. Models never read a clock; their owners
// take a Clock so that tests drive time with a ManualClock and never sleep.
namespace orbly {

// Seconds between 1970-01-01 and the reference date 2001-01-01 (both 00:00:00 UTC).
inline constexpr double kReferenceDateOffset = 978307200.0;

// Wall time as seconds since 1970 → seconds since the reference date.
double secondsSinceReferenceDate(double secondsSince1970);

// Wall time as seconds since the reference date → seconds since 1970.
double secondsSince1970(double secondsSinceReferenceDate);

class Clock {
public:
    virtual ~Clock() = default;

    // Seconds of CLOCK_MONOTONIC: never jumps, stands still while the machine sleeps.
    virtual double uptime() const = 0;

    // Wall time, seconds since 1970 (CLOCK_REALTIME); jumps when the clock is set.
    virtual double now() const = 0;

    // Wall time at which the machine booted: now() minus CLOCK_BOOTTIME. CLOCK_BOOTTIME
    // keeps counting while the machine sleeps, so this value moves only when the wall
    // clock is set, which is what drift detection looks for.
    virtual double bootTime() const = 0;

    // Blocks on cv until it is notified, uptime() reaches deadline, or it wakes
    // spuriously; lock is held on entry and on return. Callers re-check their
    // condition. A deadline already reached returns at once.
    virtual void waitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                           double deadline) const = 0;
};

class SystemClock final : public Clock {
public:
    // The process's one system clock.
    static std::shared_ptr<SystemClock> shared();

    double uptime() const override;
    double now() const override;
    double bootTime() const override;
    void waitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                   double deadline) const override;
};

// A clock for tests: time moves only when the test moves it, and every move wakes
// whatever waits on the clock. Thread-safe.
class ManualClock final : public Clock {
public:
    // bootTime starts as now − uptime (no sleep so far).
    explicit ManualClock(double uptime = 0.0, double now = 0.0);

    double uptime() const override;
    double now() const override;
    double bootTime() const override;
    void waitUntil(std::condition_variable_any& cv, std::unique_lock<std::mutex>& lock,
                   double deadline) const override;

    // Time passes while the machine is awake: uptime and wall time both move forward.
    // Negative and non-finite amounts are ignored.
    void advance(double seconds);

    // Moves uptime forward to the given value; an earlier or non-finite value is ignored
    // (uptime never goes back). Wall time stays.
    void setUptime(double uptime);

    // The wall clock is set: boot time, being now − time since boot, jumps along. A
    // non-finite value is ignored.
    void setNow(double now);

    // The machine sleeps for the given time: wall time moves, uptime and boot time do
    // not. Negative and non-finite amounts are ignored.
    void sleep(double seconds);

private:
    void wakeWaiters() const;  // with mutex_ held

    mutable std::mutex mutex_;
    mutable std::vector<std::condition_variable_any*> waiters_;
    double uptime_;
    double now_;
    double bootTime_;
};

}  // namespace orbly
