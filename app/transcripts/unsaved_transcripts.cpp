/*
 * Holds documents by id and runs a loop of delayed saves: keep() stores one and arms a timer, the
 * timer runs retry(), and each answer either drops the document through saved() or arms the timer
 * again. One flag, armed_, covers the whole map, so several refusals in a round lead to a single
 * next try. The alive_ token guards both callbacks, which may come after the object is gone.
 * saveNow() stands outside this loop and reports to the log only, without onSaved.
 */
#include "app/transcripts/unsaved_transcripts.h"

#include "kit/foundation/log_categories.h"

namespace orbly {

UnsavedTranscripts::UnsavedTranscripts(std::shared_ptr<TranscriptStoreWorker> store, MainThreadScheduler schedule)
    : store_(std::move(store)), schedule_(schedule ? std::move(schedule) : mainThreadTimerScheduler()) {}

void UnsavedTranscripts::keep(const TranscriptDocument& document) {
    documents_.insert_or_assign(document.id, document);
    arm();
}

std::optional<TranscriptDocument> UnsavedTranscripts::find(const QString& transcriptID) const {
    const auto found = documents_.find(transcriptID);
    if (found == documents_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void UnsavedTranscripts::forget(const QString& transcriptID) { documents_.erase(transcriptID); }

void UnsavedTranscripts::arm() {
    if (armed_ || documents_.empty() || !store_) {
        return;
    }
    armed_ = true;
    std::weak_ptr<char> alive = alive_;
    schedule_(retryInterval, [this, alive] {
        if (alive.lock()) {
            // Cleared before retry(), so that a refusal answered at once can arm the next try.
            armed_ = false;
            retry();
        }
    });
}

void UnsavedTranscripts::retry() {
    std::weak_ptr<char> alive = alive_;
    // A copy: an answer may come at once and take its transcript out of the map.
    const auto documents = documents_;
    for (const auto& [id, document] : documents) {
        store_->save(document, [this, alive, id](std::expected<void, TranscriptStoreWorker::Error> result) {
            if (!alive.lock()) {
                return;
            }
            if (result) {
                saved(id);
            } else {
                arm();
            }
        });
    }
}

void UnsavedTranscripts::saved(const QString& transcriptID) {
    const auto found = documents_.find(transcriptID);
    // Nothing to report if forget() dropped it while the save was under way.
    if (found == documents_.end()) {
        return;
    }
    // Copied out because the erase destroys the entry, and erased before onSaved so that the
    // listener no longer finds it here.
    const TranscriptDocument document = found->second;
    documents_.erase(found);
    qCInfo(lcCallTranscript).noquote() << QStringLiteral("session %1 saved on a later try").arg(transcriptID);
    if (onSaved) {
        onSaved(document);
    }
}

void UnsavedTranscripts::saveNow() {
    if (!store_) {
        return;
    }
    for (auto it = documents_.begin(); it != documents_.end();) {
        const auto result = store_->saveAfterQueued(it->second);
        if (result) {
            qCInfo(lcCallTranscript).noquote() << QStringLiteral("session %1 saved at once").arg(it->first);
            it = documents_.erase(it);
        } else {
            qCWarning(lcCallTranscript).noquote() << QStringLiteral("session %1 not saved: %2")
                                                         .arg(it->first, QString::fromStdString(result.error().description()));
            ++it;
        }
    }
}

}  // namespace orbly
