#pragma once

#include "kit/dictation/dictation_event.h"
#include "kit/dictation/dictation_refiner.h"
#include "kit/dictation/dictation_request.h"
#include "kit/dictation/dictation_streaming_refiner.h"
#include "kit/dictation/dictation_text_pipeline.h"
#include "kit/dictation/dictation_transcript.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"

#include <QString>

#include <functional>
#include <memory>

namespace orbly {

// Turns one dictation run's engine events into its final text: keeps the transcript, runs
// the text pipeline over its final part and, when refinement applies, hands every completed
// sentence to a streaming refiner while the user still speaks. Never fails and never
// blocks; a refinement problem only leaves a sentence as the rules made it. Lives on the
// main thread, held by shared pointer (the run owns it).
class DictationTextSession : public std::enable_shared_from_this<DictationTextSession> {
    struct Key {};

public:
    // How long `finish` waits, in total, for refinements still in flight.
    static constexpr double finishBudget = 1.2;

    // Refinement applies only with a refiner that is available for the request, and only
    // for dictation (never for call transcripts); otherwise the refiner is let go. The
    // clock and scheduler time the wait of `finish`.
    static std::shared_ptr<DictationTextSession> create(
        DictationRequest request, DictationTextPipeline pipeline, std::shared_ptr<DictationRefiner> refiner,
        std::shared_ptr<const Clock> clock = SystemClock::shared(),
        MainThreadScheduler scheduler = mainThreadTimerScheduler());

    DictationTextSession(Key, DictationRequest request, DictationTextPipeline pipeline,
                         std::shared_ptr<DictationRefiner> refiner, std::shared_ptr<const Clock> clock,
                         MainThreadScheduler scheduler);

    // Readies the model when the run refines; nothing otherwise.
    void prewarm();
    // One engine event: segments update the transcript (final ones feed the refiner), a
    // no-speech failure marks the run silent, everything else is ignored.
    void handle(const DictationEvent& event);
    // The run's final text (maybe empty), on the main thread, never before this call
    // returns: the pipeline's output of the final segments with refined sentences merged in
    // and numbers, tone rules and dictionary terms applied once more.
    void finish(std::function<void(QString)> completion);
    // Stops all pending refinement work.
    void cancel();

    const DictationRequest& request() const { return request_; }
    const DictationTextPipeline& pipeline() const { return pipeline_; }
    const DictationTranscript& transcript() const { return transcript_; }
    bool speechDetected() const { return speechDetected_; }
    bool isRefining() const { return streaming_ != nullptr; }
    // The run's refiner; null when the run does not refine.
    const DictationStreamingRefiner* streamingRefiner() const { return streaming_.get(); }
    // The whole transcript, partial segment included, through a pipeline with every switch off.
    QString rawText() const;
    // The final transcript through the session's own pipeline.
    QString currentText() const;

private:
    void finishNow(std::function<void(QString)> completion);
    QString run(const DictationTextPipeline& pipeline, const QString& text, bool speechDetected) const;

    DictationRequest request_;
    DictationTextPipeline pipeline_;
    DictationTranscript transcript_;
    bool speechDetected_ = true;
    std::shared_ptr<DictationStreamingRefiner> streaming_;
    QString lastRuleInput_;
};

}  // namespace orbly
