#pragma once

#include "kit/dictation/dictation_engine.h"

#include <optional>
#include <vector>

namespace orbly {

// A scripted engine that replays fixed events; for tests and previews, unused by the app.
class MockDictationEngine final : public DictationEngine {
public:
    // Id "mock", the default script and tail, available.
    MockDictationEngine();
    MockDictationEngine(QString id, std::vector<DictationEvent> script, std::vector<DictationEvent> tail,
                        DictationAvailability availabilityResult);

    // Replayed after ready when a run begins.
    std::vector<DictationEvent> script;
    // Replayed before finished when a run finishes.
    std::vector<DictationEvent> tail;
    DictationAvailability availabilityResult;
    // When set, every begin fails with it.
    std::optional<DictationError> startError;

    // A partial and a final greeting with two levels.
    static std::vector<DictationEvent> defaultScript();
    // One more final sentence.
    static std::vector<DictationEvent> defaultTail();

    QString id() const override { return id_; }
    bool isRunning() const override { return isRunning_; }
    // The request of the latest run that began.
    const std::optional<DictationRequest>& lastRequest() const { return lastRequest_; }
    int prepareCount() const { return prepareCount_; }

    void availability(const DictationLocale& locale, std::function<void(DictationAvailability)> completion) override;
    void prepare(const DictationLocale& locale,
                 std::function<void(std::expected<void, DictationError>)> completion) override;
    std::expected<DictationEventStream, DictationError> begin(const DictationRequest& request) override;
    void finish(std::function<void()> completion) override;
    void cancel() override;

private:
    // Puts the last event in, closes the stream and ends the run.
    void finishStream(DictationEvent last);

    QString id_;
    bool isRunning_ = false;
    std::optional<DictationRequest> lastRequest_;
    int prepareCount_ = 0;
    std::optional<DictationEventStream::Continuation> continuation_;
};

}  // namespace orbly
