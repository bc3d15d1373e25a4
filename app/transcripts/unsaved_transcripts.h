#pragma once

#include "app/transcripts/call_transcript_seams.h"
#include "kit/foundation/main_thread.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orbly {

// Transcripts whose save the store refused (a full disk): kept in memory, where Copy still
// finds them, and saved again every `retryInterval` until the store takes them; a last try,
// synchronous, at quit. Main thread only.
class UnsavedTranscripts {
public:
    static constexpr double retryInterval = 30.0;

    UnsavedTranscripts(std::shared_ptr<TranscriptStoreWorker> store, MainThreadScheduler schedule);

    // Keeps the document (replacing one of the same id) and arms the next try.
    void keep(const TranscriptDocument& document);
    std::optional<TranscriptDocument> find(const QString& transcriptID) const;
    bool isEmpty() const { return documents_.empty(); }
    // Drops a transcript the user deleted.
    void forget(const QString& transcriptID);
    // Saves every one now, after what the store has queued; the ones still refused stay.
    void saveNow();

    // The store took a kept transcript at last.
    std::function<void(const TranscriptDocument&)> onSaved;

private:
    void arm();
    void retry();
    void saved(const QString& transcriptID);

    std::shared_ptr<TranscriptStoreWorker> store_;
    MainThreadScheduler schedule_;
    std::map<QString, TranscriptDocument> documents_;
    bool armed_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace orbly
