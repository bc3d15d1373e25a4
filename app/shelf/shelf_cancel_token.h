#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace orbly {

// Cancellation of one shelf job, shared by the job, its views and the running conversion.
// Safe from any thread; handlers run outside the lock, so a handler may read the token.
class ShelfCancelToken {
public:
    // The first call marks the token and runs the handlers once, in registration order, on
    // the calling thread; later calls do nothing.
    void cancel();
    bool isCancelled() const;
    // Runs the handler at once when the token is cancelled already. A handler stays until
    // the token is cancelled, so it must be harmless when it runs late.
    void onCancel(std::function<void()> handler);

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::vector<std::function<void()>> handlers_;
};

}  // namespace orbly
