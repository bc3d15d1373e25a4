#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>

// Handing background results back to the main thread, which owns all observable state.
namespace orbly {

// Queues call to run on the main thread (the QCoreApplication's thread), after the
// events already posted there. The call is dropped when context is gone by then, and
// when there is no application object. context lives on the main thread; the function
// may be called from any thread. Take the
// QPointer on the main thread (when the work starts), so that a context being destroyed
// meanwhile is never touched from the background.
void postToMainThread(QPointer<QObject> context, std::move_only_function<void()> call);

// Runs a task on the main thread once `seconds` have passed. Owners that wait take one, so
// tests drive the wait with a manual clock instead of sleeping.
using MainThreadScheduler = std::function<void(double seconds, std::function<void()> task)>;

// Precise single-shot Qt timers on the main thread; call it there. A delay that is negative
// or not a number runs the task at the next turn of the event loop; long ones are capped.
// Without an application object nothing runs.
MainThreadScheduler mainThreadTimerScheduler();

// Tells stale results from current ones: each new request takes next(), and its result
// is used only while isCurrent(token) still holds. Starts at 0, which is current until
// the first next(). Thread-safe.
class Generation {
public:
    using Token = std::uint64_t;

    Token next() { return value_.fetch_add(1) + 1; }
    Token current() const { return value_.load(); }
    bool isCurrent(Token token) const { return token == value_.load(); }

private:
    std::atomic<Token> value_{0};
};

}  // namespace orbly
