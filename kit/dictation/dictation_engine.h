#pragma once

#include "kit/dictation/dictation_error.h"
#include "kit/dictation/dictation_event.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/dictation/dictation_request.h"

#include <QString>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <utility>

namespace orbly {

// The events of one run, from the engine to one consumer, on the main thread. The stream
// buffers without bound, so an engine never waits for its consumer; events put in before
// the consumer attaches are kept and delivered first. Delivery is always a queued call on
// the main thread, never inside `yield` or `consume`, so an engine may put events in while
// it is itself being called. After a terminal event (finished or failed) or `finish` the
// stream takes nothing more.
class DictationEventStream {
    struct State;

public:
    // The producing end, kept by the engine.
    class Continuation {
    public:
        // Puts an event in; ignored once the stream has ended. A terminal event ends it.
        void yield(DictationEvent event);
        // Ends the stream without a further event.
        void finish();
        bool isFinished() const;

    private:
        friend class DictationEventStream;
        explicit Continuation(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    using EventHandler = std::function<void(const DictationEvent&)>;
    using EndHandler = std::function<void()>;

    // A new open stream and its producing end.
    static std::pair<DictationEventStream, Continuation> make();

    // Attaches the one consumer: every event in order, then `onEnd` once the stream has
    // ended and everything was delivered. A second call replaces the handlers.
    void consume(EventHandler onEvent, EndHandler onEnd = {});

    // Events put in and not yet delivered.
    std::size_t pendingCount() const;
    // The producer has ended the stream (events may still be waiting for delivery).
    bool isFinished() const;

private:
    explicit DictationEventStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Every recognition engine: the app's capturing engine, the mock. Used from the main
// thread only. Completions are called once, on the main thread, never before the call
// that takes them has returned.
class DictationEngine {
public:
    virtual ~DictationEngine() = default;

    // Identifies the engine (the app's engines report their recogniser's identifier).
    virtual QString id() const = 0;
    // Between a successful `begin` and the end of that run.
    virtual bool isRunning() const = 0;

    virtual void availability(const DictationLocale& locale, std::function<void(DictationAvailability)> completion) = 0;
    // Readies models for the locale.
    virtual void prepare(const DictationLocale& locale,
                         std::function<void(std::expected<void, DictationError>)> completion) = 0;
    // Starts a run and gives its events, or fails at once (microphoneBusy while a run is
    // active).
    virtual std::expected<DictationEventStream, DictationError> begin(const DictationRequest& request) = 0;
    // Ends the run normally: its stream's last event is finished, or failed when the
    // engine judges the run a failure. `completion` follows once the run has ended.
    virtual void finish(std::function<void()> completion) = 0;
    // Ends the run at once with failed(cancelled); nothing when no run is going.
    virtual void cancel() = 0;
};

}  // namespace orbly
