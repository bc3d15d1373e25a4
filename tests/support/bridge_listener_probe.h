/*
 * Collects a bridge listener's messages and closes into two lists that a test can wait on and
 * read. The callbacks set by attach append under one mutex and signal one condition variable; the
 * waits sleep on it until a list is long enough, and the readers copy a list out under the same
 * lock. The free functions build the input side, a hello message and the bytes of a frame.
 */
#pragma once

#include "app/mailcodes/bridge_listener.h"
#include "kit/bridge/bridge_frame.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orbly::testing {

// Records what a bridge listener reports through its callbacks, from its queue.
class BridgeListenerProbe {
public:
    // Both callbacks hold a bare pointer to this probe, so it must outlive every callback the
    // listener can still make.
    void attach(BridgeListener& listener) {
        listener.setOnMessage([this](std::int32_t fd, const BridgeMessage& message) {
            std::lock_guard lock(mutex_);
            messages_.emplace_back(fd, message);
            changed_.notify_all();
        });
        listener.setOnClose([this](std::int32_t fd) {
            std::lock_guard lock(mutex_);
            closes_.push_back(fd);
            changed_.notify_all();
        });
    }

    std::vector<std::pair<std::int32_t, BridgeMessage>> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::int32_t> closes() const {
        std::lock_guard lock(mutex_);
        return closes_;
    }
    // Waits (generously) for this many messages or closes in all.
    bool waitForMessages(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The count is a total since the last clear, not new arrivals: after two messages, waiting
        // for 3 needs just one more. On timeout the result is false.
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return messages_.size() >= count; });
    }
    bool waitForCloses(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return closes_.size() >= count; });
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
        closes_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::int32_t, BridgeMessage>> messages_;
    std::vector<std::int32_t> closes_;
};

// The bytes of one frame, as the mail app would send them.
inline std::string frameBytes(const BridgeMessage& message) {
    const auto frame = BridgeFrame::encode(message);
    // A message that cannot be encoded gives an empty string, not an error.
    return frame ? frame->toStdString() : std::string();
}

inline BridgeMessage helloFrom(const QString& app) {
    return BridgeMessage::hello(BridgeHello{app, QStringLiteral("1.0"), {QStringLiteral("code")}, std::nullopt});
}

}  // namespace orbly::testing
