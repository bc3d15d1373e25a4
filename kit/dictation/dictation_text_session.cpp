/*
 * Gathers recognised segments and turns them into the text of one dictation run. Each new final
 * segment sends the whole final transcript through the pipeline again, and the sentences that are
 * complete go to the streaming refiner while more speech comes in. At the end the same pipeline
 * runs over the finished transcript, the refiner merges its sentences into that result, and a
 * reduced pipeline tidies the merged text. Without a refiner the pipeline's output is the result.
 */
#include "kit/dictation/dictation_text_session.h"

#include "kit/dictation/dictation_sentence_splitter.h"

#include <QCoreApplication>

namespace orbly {

std::shared_ptr<DictationTextSession> DictationTextSession::create(DictationRequest request,
                                                                   DictationTextPipeline pipeline,
                                                                   std::shared_ptr<DictationRefiner> refiner,
                                                                   std::shared_ptr<const Clock> clock,
                                                                   MainThreadScheduler scheduler) {
    // Key is private, so this is the only way in from outside; finish relies on shared_from_this,
    // which needs a shared owner.
    return std::make_shared<DictationTextSession>(Key{}, std::move(request), std::move(pipeline), std::move(refiner),
                                                  std::move(clock), std::move(scheduler));
}

DictationTextSession::DictationTextSession(Key, DictationRequest request, DictationTextPipeline pipeline,
                                           std::shared_ptr<DictationRefiner> refiner,
                                           std::shared_ptr<const Clock> clock, MainThreadScheduler scheduler)
    : request_(std::move(request)), pipeline_(std::move(pipeline)) {
    if (refiner && isAvailable(refiner->availability(request_)) && request_.purpose == DictationPurpose::dictation) {
        streaming_ = DictationStreamingRefiner::create(std::move(refiner), request_.mode, request_.locale, finishBudget,
                                                       std::move(clock), std::move(scheduler));
    }
}

QString DictationTextSession::run(const DictationTextPipeline& pipeline, const QString& text,
                                  bool speechDetected) const {
    return pipeline.run(text, request_.locale, request_.mode, speechDetected);
}

void DictationTextSession::prewarm() {
    if (streaming_) {
        streaming_->prewarm();
    }
}

void DictationTextSession::handle(const DictationEvent& event) {
    if (event.kind == DictationEvent::Kind::failed) {
        if (event.error.kind == DictationError::Kind::noSpeech) {
            // Nothing here sets this back to true, so segments that arrive later do not undo a
            // silent result.
            speechDetected_ = false;
        }
        return;
    }
    if (event.kind != DictationEvent::Kind::segment || !event.segment) {
        return;
    }
    transcript_.apply(*event.segment);
    if (!event.segment->isFinal || !streaming_) {
        return;  // partial segments never reach the refiner
    }
    const QString raw = transcript_.finalText();
    // A final segment that leaves the joined text unchanged, or still empty, costs no second
    // pipeline run.
    if (raw == lastRuleInput_) {
        return;
    }
    lastRuleInput_ = raw;
    const QString cleaned = run(pipeline_, raw, speechDetected_);
    // Completeness is judged on what was said, not on what the rules made of it.
    auto pieces = DictationSentenceSplitter::split(cleaned);
    if (!DictationSentenceSplitter::endsSentence(raw) && !pieces.isEmpty()) {
        pieces.removeLast();  // it may still grow
    }
    for (const auto& piece : pieces) {
        streaming_->submit(piece.sentence);
    }
}

void DictationTextSession::finish(std::function<void(QString)> completion) {
    // The posted call holds the session alive, and the transcript is read only when it runs, so
    // events handled in between still count.
    postToMainThread(QCoreApplication::instance(), [self = shared_from_this(), completion]() mutable {
        self->finishNow(std::move(completion));
    });
}

void DictationTextSession::finishNow(std::function<void(QString)> completion) {
    if (!speechDetected_) {
        if (streaming_) {
            streaming_->cancelAll();
        }
        completion(QString());
        return;
    }
    const QString cleaned = run(pipeline_, transcript_.finalText(), true);
    if (!streaming_ || cleaned.isEmpty()) {
        completion(cleaned);
        return;
    }
    // The callback keeps the session alive until the refiner answers, even if the run has let go
    // of it.
    streaming_->finish(cleaned, [self = shared_from_this(), completion = std::move(completion)](QString merged) {
        // Numbers, tone rules and dictionary spellings get the last word over what the model
        // wrote; commands, fillers, corrections and replacements do not run twice.
        DictationPipelineOptions last;
        last.numbers = self->pipeline_.options.numbers;
        last.toneRules = self->pipeline_.options.toneRules;
        last.terms = self->pipeline_.options.terms;
        completion(self->run(DictationTextPipeline(last), merged, true));
    });
}

void DictationTextSession::cancel() {
    if (streaming_) {
        streaming_->cancelAll();
    }
}

// Passing true for speech keeps the words visible even when the run was marked silent, where
// currentText gives an empty string.
QString DictationTextSession::rawText() const {
    return run(DictationTextPipeline(DictationPipelineOptions::none()), transcript_.text(), true);
}

QString DictationTextSession::currentText() const { return run(pipeline_, transcript_.finalText(), speechDetected_); }

}  // namespace orbly
