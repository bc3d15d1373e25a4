// The call-transcript controller's saves: what a stop leaves, the end peek that waits for
// it, transcripts the store refused, and the save at quit.
#include "app/transcripts/call_transcript_controller.h"

#include "kit/transcripts/call_transcript_preferences.h"

#include <algorithm>
#include <ranges>

namespace orbly {

void CallTranscriptController::clearNotices() {
    callHeard_ = false;
    model_.setCallSilent(false);
    model_.setSaveProblem(std::nullopt);
    model_.setMicrophoneMissing(false);
}

bool CallTranscriptController::holdPeek(const LiveActivity& activity) {
    const auto* transcript = activity.get<CallTranscriptActivity>();
    if (!transcript || transcript->state != CallTranscriptActivity::State::ended) {
        return false;
    }
    // The stop just made comes last (the machine's stop effect runs right before its peek).
    const auto held = std::ranges::find_if(stopping_ | std::views::reverse, [transcript](const Stopping& s) {
        return s.recorder && s.recorder->session().call.id == transcript->callID;
    });
    if (held == std::ranges::end(stopping_ | std::views::reverse)) {
        return false;
    }
    held->peek = activity;
    return true;
}

void CallTranscriptController::afterStop(const CallTranscriptRecorder::Stopped& stopped,
                                         const std::optional<LiveActivity>& peek) {
    if (const auto& document = stopped.document) {
        if (stopped.saveFailure && unsaved_) {
            // Kept in memory with Copy, tried again until the store takes it.
            unsaved_->keep(*document);
            model_.setUnsaved(document->callID, document->id);
            model_.setFailure(*stopped.saveFailure);
            model_.setFailureTranscriptID(document->id);
            panel().wanted = true;
            panel().update();
        } else if (!stopped.saveFailure) {
            model_.setLastSaved(document->callID, document->id);
            if (services_.settings.boolValue(CallTranscriptPreferences::summaryEnabledKey) && services_.saved) {
                services_.saved->summarize(document->id);
            }
        }
    }
    if (services_.saved) {
        services_.saved->reloadSaved();
        services_.saved->tidyAfterChange();
    }
    if (peek && env_ && env_->peek) {
        env_->peek(*peek, std::nullopt);
    }
}

void CallTranscriptController::unsavedSaved(const TranscriptDocument& document) {
    model_.clearUnsaved(document.id);
    model_.setLastSaved(document.callID, document.id);
    if (model_.failureTranscriptID() == document.id) {
        model_.clearFailure();
        panel().update();
    }
    if (services_.saved) {
        services_.saved->reloadSaved();
        services_.saved->tidyAfterChange();
    }
}

void CallTranscriptController::saveBeforeQuit() {
    // The running recorder stays: the switch-off that follows finds it finished.
    if (recorder_) {
        recorder_->abandon();
    }
    for (const Stopping& stopping : stopping_) {
        stopping.recorder->abandon();
    }
    if (unsaved_) {
        unsaved_->saveNow();
    }
}

}  // namespace orbly
