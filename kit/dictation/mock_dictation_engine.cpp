/*
 * Replays a fixed run of dictation events in place of real recognition. A run opens in begin,
 * which puts ready and the script into the stream it returns and keeps that stream's continuation.
 * finish then adds the tail and a finished event, while cancel ends the run with a cancelled
 * error. Both close the stream through finishStream, which also makes room for the next run.
 */
#include "kit/dictation/mock_dictation_engine.h"

#include "kit/foundation/main_thread.h"

#include <QCoreApplication>

#include <utility>

namespace orbly {

namespace {

// The completions of availability, prepare and finish all take this route to the main thread.
void later(std::function<void()> call) {
    postToMainThread(QCoreApplication::instance(), std::move(call));
}

}  // namespace

MockDictationEngine::MockDictationEngine()
    : MockDictationEngine(QStringLiteral("mock"), defaultScript(), defaultTail(),
                          DictationAvailability::of(DictationAvailability::Kind::available)) {}

MockDictationEngine::MockDictationEngine(QString id, std::vector<DictationEvent> script,
                                         std::vector<DictationEvent> tail, DictationAvailability availabilityResult)
    : script(std::move(script)), tail(std::move(tail)), availabilityResult(availabilityResult), id_(std::move(id)) {}

std::vector<DictationEvent> MockDictationEngine::defaultScript() {
    return {
        DictationEvent::levelOf(0.4),
        DictationEvent::segmentOf(DictationSegment(QStringLiteral("Hello there"), false, 0.0, 0.6)),
        DictationEvent::levelOf(0.7),
        DictationEvent::segmentOf(
            DictationSegment(QStringLiteral("Hello there. Dictation is listening."), true, 0.0, 1.9)),
    };
}

std::vector<DictationEvent> MockDictationEngine::defaultTail() {
    return {DictationEvent::segmentOf(DictationSegment(QStringLiteral("That is all for now."), true, 2.1, 3.4))};
}

void MockDictationEngine::availability(const DictationLocale&, std::function<void(DictationAvailability)> completion) {
    // The result is copied into the call now, so changing availabilityResult afterwards does not
    // alter an answer already on its way.
    later([completion = std::move(completion), result = availabilityResult] {
        // Calling an empty std::function throws, so a caller may leave the completion out.
        if (completion) {
            completion(result);
        }
    });
}

void MockDictationEngine::prepare(const DictationLocale&,
                                  std::function<void(std::expected<void, DictationError>)> completion) {
    ++prepareCount_;
    later([completion = std::move(completion)] {
        if (completion) {
            completion({});
        }
    });
}

std::expected<DictationEventStream, DictationError> MockDictationEngine::begin(const DictationRequest& request) {
    // Tested before the running state, so a set startError wins even during a run. Either failure
    // leaves the current run and lastRequest_ as they were.
    if (startError) {
        return std::unexpected(*startError);
    }
    if (isRunning_) {
        return std::unexpected(DictationError::of(DictationError::Kind::microphoneBusy));
    }
    isRunning_ = true;
    lastRequest_ = request;
    auto [stream, continuation] = DictationEventStream::make();
    continuation.yield(DictationEvent::ready());
    for (const DictationEvent& event : script) {
        continuation.yield(event);
    }
    // Moved only after the last yield above, because the local continuation must not be used once
    // it is moved from.
    continuation_ = std::move(continuation);
    return stream;
}

void MockDictationEngine::finish(std::function<void()> completion) {
    // Without a run nothing is yielded, yet the completion below is still posted, so finishing
    // twice or after a cancel also answers the caller.
    if (isRunning_ && continuation_) {
        for (const DictationEvent& event : tail) {
            continuation_->yield(event);
        }
        finishStream(DictationEvent::finished());
    }
    later([completion = std::move(completion)] {
        if (completion) {
            completion();
        }
    });
}

void MockDictationEngine::cancel() {
    if (isRunning_) {
        finishStream(DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled)));
    }
}

void MockDictationEngine::finishStream(DictationEvent last) {
    if (continuation_) {
        continuation_->yield(std::move(last));
        continuation_->finish();
    }
    // Cleared together with the flag, so a later finish or cancel finds no run and cannot yield
    // into the closed stream.
    continuation_.reset();
    isRunning_ = false;
}

}  // namespace orbly
