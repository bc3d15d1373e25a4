#pragma once

#include "kit/foundation/clock.h"
#include "kit/foundation/log.h"
#include "kit/foundation/serial_queue.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace orbly {

// Back-off of a writer whose saves fail.
struct WriteRetryPolicy {
    double initialDelay = 1.0;
    double maxDelay = 60.0;
    std::int64_t reportAfter = 3;

    // Clamps: initialDelay ≥ 0.001 (NaN → 0.001); maxDelay ≥ initialDelay (NaN →
    // initialDelay); reportAfter ≥ 1.
    static WriteRetryPolicy make(double initialDelay, double maxDelay, std::int64_t reportAfter) {
        WriteRetryPolicy policy;
        policy.initialDelay = std::isnan(initialDelay) || initialDelay < 0.001 ? 0.001 : initialDelay;
        policy.maxDelay = std::isnan(maxDelay) || maxDelay < policy.initialDelay ? policy.initialDelay : maxDelay;
        policy.reportAfter = reportAfter < 1 ? 1 : reportAfter;
        return policy;
    }
    // 1 s, doubling up to 60 s, reported after 3 failures in a row.
    static WriteRetryPolicy standard() { return make(1.0, 60.0, 3); }

    // The wait before retry number `attempt` (below 1 counts as 1).
    double delay(std::int64_t attempt) const {
        if (attempt < 1) {
            attempt = 1;
        }
        if (attempt > 31) {
            return maxDelay;
        }
        const double wait = initialDelay * std::ldexp(1.0, static_cast<int>(attempt - 1));
        return wait < maxDelay ? wait : maxDelay;
    }

    friend bool operator==(const WriteRetryPolicy&, const WriteRetryPolicy&) = default;
};

// What a writer tells its owner: a run of failures became serious, or writing works again.
template <class Error>
struct DebouncedWriterEvent {
    struct Failing {
        Error error;
        std::int64_t attempts = 0;
    };
    struct Recovered {};
    std::variant<Failing, Recovered> value;

    bool isFailing() const { return std::holds_alternative<Failing>(value); }
    bool isRecovered() const { return std::holds_alternative<Recovered>(value); }
};

// The error a writer records for a `write` that threw instead of returning an error: the
// error type's `fromException(what)` when it has one, else the error made from the text,
// else its default value.
template <class Error>
Error writeErrorFromException(const std::string& what) {
    if constexpr (requires { { Error::fromException(what) } -> std::convertible_to<Error>; }) {
        return Error::fromException(what);
    } else if constexpr (std::is_constructible_v<Error, std::string>) {
        return Error(what);
    } else {
        return Error{};
    }
}

// Saves a value in the background once it has stopped changing for `delay` seconds (or,
// with a longest wait, once that long has passed since the first change not yet written),
// on its own serial queue; skips a value equal to the one on disk; retries a failed save
// with back-off until it works or a newer value replaces it. Tasks hold the writer
// weakly: a writer released with a value pending drops it, so owners flush first.
template <class Value, class Error = std::string>
class DebouncedWriter : public std::enable_shared_from_this<DebouncedWriter<Value, Error>> {
public:
    using WriteFunction = std::function<std::expected<void, Error>(const Value&)>;
    using Event = DebouncedWriterEvent<Error>;
    using EventHandler = std::function<void(const Event&)>;

    static std::shared_ptr<DebouncedWriter> create(std::string label, double delay, WriteRetryPolicy retry,
                                                   EventHandler onEvent, WriteFunction write,
                                                   std::shared_ptr<const Clock> clock = SystemClock::shared()) {
        return std::shared_ptr<DebouncedWriter>(new DebouncedWriter(std::move(label), delay, retry,
                                                                    std::move(onEvent), std::move(write),
                                                                    std::move(clock)));
    }

    DebouncedWriter(const DebouncedWriter&) = delete;
    DebouncedWriter& operator=(const DebouncedWriter&) = delete;

    // Records the value as pending and arranges one attempt `delay` from now, or sooner
    // when the longest wait since the first unwritten change ends before that.
    void schedule(Value value) {
        std::int64_t generation = 0;
        double after = delay_;
        {
            std::lock_guard guard(lock_);
            pending_ = std::move(value);
            generation = ++generation_;
            if (longestWait_ > 0) {
                const double now = clock_->uptime();
                if (!pendingSince_) {
                    pendingSince_ = now;
                }
                after = std::max(0.0, std::min(after, *pendingSince_ + longestWait_ - now));
            }
        }
        post(after, generation);
    }

    // A value that keeps changing is still written at least this often (seconds); 0, the
    // default, waits for the quiet time alone.
    void setLongestWait(double seconds) {
        std::lock_guard guard(lock_);
        longestWait_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    }

    // Records the value as already on disk; the pending value is not touched.
    void markWritten(Value value) {
        std::lock_guard guard(lock_);
        lastWritten_ = std::move(value);
    }

    // Runs one forced attempt now on the queue and waits for it. Must not be called
    // from the writer's own queue (write or onEvent): it would wait for itself, so it
    // is refused there.
    void flush() {
        std::weak_ptr<DebouncedWriter> weak = this->weak_from_this();
        (void)queue_->sync([weak] {
            if (auto self = weak.lock()) {
                self->attemptWrite(0, true);
            }
        });
    }

    bool hasPendingWrite() const {
        std::lock_guard guard(lock_);
        return pending_.has_value();
    }

    std::int64_t failureCount() const {
        std::lock_guard guard(lock_);
        return failures_;
    }

    const WriteRetryPolicy& retry() const { return retry_; }
    double delay() const { return delay_; }

    // For tests: waits until nothing is due on the writer's queue.
    void waitUntilIdle() { queue_->waitUntilIdle(); }

private:
    DebouncedWriter(std::string label, double delay, WriteRetryPolicy retry, EventHandler onEvent,
                    WriteFunction write, std::shared_ptr<const Clock> clock)
        : clock_(clock),
          queue_(std::make_unique<SerialQueue>(std::move(label), std::move(clock))),
          delay_(delay),
          write_(std::move(write)),
          retry_(retry),
          onEvent_(std::move(onEvent)) {}

    void post(double after, std::int64_t generation) {
        std::weak_ptr<DebouncedWriter> weak = this->weak_from_this();
        queue_->asyncAfter(after, [weak, generation] {
            if (auto self = weak.lock()) {
                self->attemptWrite(generation, false);
            }
        });
    }

    // One attempt, on the queue only.
    void attemptWrite(std::int64_t generation, bool forced) {
        std::optional<Value> taken;
        {
            std::lock_guard guard(lock_);
            if (!forced && generation != generation_) {
                return;  // a newer value has its own attempt on the way
            }
            if (!pending_) {
                return;
            }
            taken.swap(pending_);
            pendingSince_.reset();
            if (lastWritten_ && *lastWritten_ == *taken) {
                return;
            }
        }
        Value& value = *taken;
        std::expected<void, Error> result = callWrite(value);
        if (result) {
            bool wasReported = false;
            {
                std::lock_guard guard(lock_);
                lastWritten_ = std::move(value);
                wasReported = failures_ >= retry_.reportAfter;
                failures_ = 0;
            }
            if (wasReported && onEvent_) {
                onEvent_(Event{typename Event::Recovered{}});
            }
            return;
        }
        std::int64_t failures = 0;
        std::optional<std::int64_t> retryGeneration;
        {
            std::lock_guard guard(lock_);
            failures = ++failures_;
            // What is on disk is no longer known: never skip the next value as unchanged.
            lastWritten_.reset();
            if (!pending_) {
                pending_ = std::move(value);
                retryGeneration = ++generation_;
            }
        }
        if (failures == retry_.reportAfter && onEvent_) {
            onEvent_(Event{typename Event::Failing{std::move(result.error()), failures}});
        }
        if (retryGeneration) {
            post(retry_.delay(failures), *retryGeneration);
        }
    }

    // A write that throws is a failed write like any other: the value stays pending and
    // is retried, never dropped.
    std::expected<void, Error> callWrite(const Value& value) {
        std::string what;
        try {
            return write_(value);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "unknown exception";
        }
        logFailure("foundation", "a write on " + queue_->label() + " threw", what);
        return std::unexpected(writeErrorFromException<Error>(what));
    }

    const std::shared_ptr<const Clock> clock_;
    std::unique_ptr<SerialQueue> queue_;
    const double delay_;
    const WriteFunction write_;
    const WriteRetryPolicy retry_;
    const EventHandler onEvent_;

    mutable std::mutex lock_;
    std::optional<Value> pending_;
    std::int64_t generation_ = 0;
    std::optional<Value> lastWritten_;
    std::int64_t failures_ = 0;
    double longestWait_ = 0;
    // When the oldest change not yet taken for a write came (uptime).
    std::optional<double> pendingSince_;
};

}  // namespace orbly
