#include "kit/dictation/dictation_engine.h"

#include "kit/foundation/main_thread.h"

#include <QCoreApplication>

namespace orbly {

struct DictationEventStream::State : std::enable_shared_from_this<State> {
    std::deque<DictationEvent> pending;
    bool finished = false;       // the producer has ended the stream
    bool endDelivered = false;   // the consumer has been told
    bool deliveryQueued = false;
    EventHandler onEvent;
    EndHandler onEnd;

    void scheduleDelivery() {
        if (deliveryQueued || !onEvent || endDelivered) {
            return;
        }
        deliveryQueued = true;
        // The queued call keeps the stream alive until it has run, so a consumer that drops
        // its handle after attaching still gets everything.
        postToMainThread(QCoreApplication::instance(), [self = shared_from_this()] { self->deliver(); });
    }

    void deliver() {
        deliveryQueued = false;
        while (!pending.empty() && onEvent) {
            const DictationEvent event = std::move(pending.front());
            pending.pop_front();
            EventHandler handler = onEvent;  // the handler may replace itself
            handler(event);
        }
        if (finished && pending.empty() && !endDelivered && onEvent) {
            endDelivered = true;
            EndHandler end = std::move(onEnd);
            // Dropping the handlers breaks any cycle through a handler that holds the stream.
            onEvent = nullptr;
            onEnd = nullptr;
            if (end) {
                end();
            }
        }
    }
};

void DictationEventStream::Continuation::yield(DictationEvent event) {
    if (!state_ || state_->finished) {
        return;
    }
    const bool terminal = event.isTerminal();
    state_->pending.push_back(std::move(event));
    if (terminal) {
        state_->finished = true;
    }
    state_->scheduleDelivery();
}

void DictationEventStream::Continuation::finish() {
    if (!state_ || state_->finished) {
        return;
    }
    state_->finished = true;
    state_->scheduleDelivery();
}

bool DictationEventStream::Continuation::isFinished() const { return !state_ || state_->finished; }

std::pair<DictationEventStream, DictationEventStream::Continuation> DictationEventStream::make() {
    auto state = std::make_shared<State>();
    return {DictationEventStream(state), Continuation(state)};
}

void DictationEventStream::consume(EventHandler onEvent, EndHandler onEnd) {
    if (state_->endDelivered) {
        return;
    }
    state_->onEvent = std::move(onEvent);
    state_->onEnd = std::move(onEnd);
    state_->scheduleDelivery();
}

std::size_t DictationEventStream::pendingCount() const { return state_->pending.size(); }

bool DictationEventStream::isFinished() const { return state_->finished; }

}  // namespace orbly
