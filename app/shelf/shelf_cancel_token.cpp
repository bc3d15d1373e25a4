/*
 * One mutex guards the flag and the handler list, so a handler registered before the cancel is
 * swapped out and run by `cancel`, and one registered after it runs at once in `onCancel`; none is
 * missed.
 */
#include "app/shelf/shelf_cancel_token.h"

namespace orbly {

void ShelfCancelToken::cancel() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard guard(lock_);
        if (cancelled_) {
            return;
        }
        cancelled_ = true;
        handlers.swap(handlers_);
    }
    for (const auto& handler : handlers) {
        handler();
    }
}

bool ShelfCancelToken::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

void ShelfCancelToken::onCancel(std::function<void()> handler) {
    {
        std::lock_guard guard(lock_);
        if (!cancelled_) {
            handlers_.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

}  // namespace orbly
