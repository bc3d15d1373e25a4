/*
 * Passes log lines to one sink shared by the whole process and drops them when there is none. The
 * mutex guards only the pointer to the sink: log copies that pointer under the lock and calls the
 * sink after releasing it. A slow sink therefore holds up no other thread's logging, and a sink
 * that logs does not deadlock on this mutex.
 */
#include "kit/foundation/log.h"

#include <memory>
#include <mutex>
#include <utility>

namespace orbly {

namespace {

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<const LogSink> sink;
};

SinkSlot& slot() {
    static SinkSlot instance;
    return instance;
}

}  // namespace

std::string_view toString(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::warning:
        return "warning";
    case LogLevel::error:
        return "error";
    }
    return "error";
}

LogSink setLogSink(LogSink sink) {
    // An empty function becomes a null pointer, which is what hasLogSink and log test for.
    auto next = sink ? std::make_shared<const LogSink>(std::move(sink)) : nullptr;
    std::shared_ptr<const LogSink> previous;
    {
        std::lock_guard guard(slot().mutex);
        previous = std::exchange(slot().sink, std::move(next));
    }
    // Copied, not moved, because a log call on another thread may still be running the old sink.
    return previous ? *previous : LogSink{};
}

bool hasLogSink() {
    std::lock_guard guard(slot().mutex);
    return slot().sink != nullptr;
}

void log(LogLevel level, std::string_view category, std::string_view message) noexcept {
    std::shared_ptr<const LogSink> sink;
    {
        std::lock_guard guard(slot().mutex);
        sink = slot().sink;
    }
    if (!sink) {
        return;
    }
    // Logging is what failure paths do last; a failing sink must not add a failure.
    try {
        (*sink)(level, category, message);
    } catch (...) {
    }
}

std::string failureLine(std::string_view failure, std::string_view description) {
    std::string line = "Orbly: ";
    line.append(failure);
    line.append(": ");
    line.append(description);
    return line;
}

void logFailure(std::string_view category, std::string_view failure, std::string_view description) noexcept {
    // Saves building the line when nobody listens. A sink removed after this check is handled by
    // log itself.
    if (!hasLogSink()) {
        return;
    }
    try {
        log(LogLevel::error, category, failureLine(failure, description));
    } catch (...) {
        // Only the line's allocation can fail here.
    }
}

}  // namespace orbly
