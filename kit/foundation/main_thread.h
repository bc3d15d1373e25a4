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
