// The recorder's saves: the copy at the start, checkpoints, the final save after a stop and
// the one at teardown, and what the user learns when the store refuses one (a full disk).
#include "app/transcripts/transcript_session_recorder.h"

#include "app/transcripts/transcript_save_failure.h"
#include "kit/foundation/log_categories.h"

#include <climits>

namespace orbly {

void TranscriptSessionRecorder::noteSave(const std::expected<void, TranscriptStoreWorker::Error>& result) {
    std::optional<QString> problem;
    if (!result) {
        problem = transcriptSaveFailureText(result.error());
        qCWarning(lcCallTranscript).noquote()
            << QStringLiteral("session %1 not saved: %2")
                   .arg(session_.id, QString::fromStdString(result.error().description()));
    }
    if (problem == saveProblem_) {
        return;
    }
    saveProblem_ = problem;
    if (onSaveProblem) {
        onSaveProblem(saveProblem_);
    }
}

void TranscriptSessionRecorder::saveCopy(std::function<void()> done) {
    std::weak_ptr<char> alive = alive_;
    env_.store->save(document_, [this, alive, done = std::move(done)](const auto& result) {
        if (!alive.lock()) {
            return;
        }
        noteSave(result);
        // A store that refused keeps being asked while the session runs: space may return.
        if (!result && !finished_) {
            scheduleCheckpoint();
        }
        if (done) {
            done();
        }
    });
}

void TranscriptSessionRecorder::saveFinal(StopDone done) {
    std::weak_ptr<char> alive = alive_;
    env_.store->save(document_, [this, alive, done = std::move(done)](const auto& result) {
        if (!alive.lock()) {
            return;
        }
        noteSave(result);
        if (!result) {
            // Kept in memory by the caller, which tries again; never reported as saved.
            done(Stopped(document_, transcriptSaveFailureText(result.error())));
            return;
        }
        qCInfo(lcCallTranscript).noquote() << QStringLiteral("session %1 saved, %2 turns, %3 echoes, %4 dictation")
                                                  .arg(session_.id)
                                                  .arg(assembler_.turns().size())
                                                  .arg(assembler_.droppedEchoes())
                                                  .arg(assembler_.droppedDictation());
        done(Stopped(document_));
    });
}

std::vector<TranscriptTurn> TranscriptSessionRecorder::wholeTurns() const {
    // The lines still being heard are kept as they read now: their engines are cancelled and
    // will never finish them.
    std::vector<TranscriptTurn> turns;
    for (TranscriptTurn turn : assembler_.recentTurns(INT_MAX)) {
        if (!turn.isFinal && turn.text.trimmed().isEmpty()) {
            continue;
        }
        turn.isFinal = true;
        turns.push_back(std::move(turn));
    }
    return turns;
}

void TranscriptSessionRecorder::abandon() {
    if (finished_) {
        return;
    }
    stopping_ = true;
    finished_ = true;
    checkpoints_.next();
    checkpointPending_ = false;
    soundWatch_.next();
    subscriptions_.reset();
    if (capture_) {
        capture_->stop();
    }
    closeFeeds();
    for (auto& [side, engine] : engines_) {
        engine->cancel();
    }
    for (auto& [side, consumer] : consumers_) {
        consumer->cancelled = true;
    }
    consumers_.clear();
    document_.turns = wholeTurns();
    document_.endedAt = now();
    // After whatever checkpoint is still queued, so the file ends as written here.
    const auto saved = env_.store->saveAfterQueued(document_);
    if (!saved) {
        qCWarning(lcCallTranscript).noquote()
            << QStringLiteral("session %1 not saved: %2").arg(session_.id, QString::fromStdString(saved.error().description()));
        return;
    }
    qCInfo(lcCallTranscript).noquote()
        << QStringLiteral("session %1 saved at once, %2 turns").arg(session_.id).arg(document_.turns.size());
}

// Checkpoints.

bool TranscriptSessionRecorder::toggleStar(const Uuid& lineID) {
    return !finished_ && assembler_.toggleStar(lineID);
}

void TranscriptSessionRecorder::scheduleCheckpoint() {
    if (checkpointPending_ || finished_) {
        return;
    }
    checkpointPending_ = true;
    const Generation::Token token = checkpoints_.next();
    std::weak_ptr<char> alive = alive_;
    env_.schedule(checkpointDelay, [this, alive, token] {
        if (!alive.lock() || !checkpoints_.isCurrent(token)) {
            return;
        }
        checkpointPending_ = false;
        saveCheckpoint();
    });
}

void TranscriptSessionRecorder::saveCheckpoint(std::function<void()> done) {
    if (finished_) {
        return;
    }
    document_.turns = assembler_.turns();
    saveCopy(std::move(done));
}

}  // namespace orbly
