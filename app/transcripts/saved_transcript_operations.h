#pragma once

#include "app/transcripts/call_transcript_model.h"
#include "app/transcripts/call_transcript_seams.h"
#include "app/transcripts/call_transcript_summarizer.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/settings_store.h"

#include <memory>

namespace orbly {

// The controller's work on transcripts already saved: the model's list, closing
// unfinished ones and pruning expired ones with a wake-up at the next expiry, summaries,
// and copying, shelving and deleting for the views. All file work goes through the store
// worker; answers are published in the model. Main thread only; nothing it starts outlives
// it with effect.
class CallTranscriptSavedOperations final : public SavedTranscriptOperations {
public:
    // The wake-up comes this long after the next expiry.
    static constexpr double retentionWakeDelay = 1.0;
    // The longest wait the scheduler takes (INT_MAX milliseconds); a longer one is taken in
    // steps.
    static constexpr double longestWait = 2147483.647;

    struct Services {
        Services(CallTranscriptModel& model, SettingsStore& settings, const Clock& clock)
            : model(model), settings(settings), clock(clock) {}

        CallTranscriptModel& model;
        SettingsStore& settings;
        const Clock& clock;
        std::shared_ptr<TranscriptStoreWorker> store;
        MainThreadScheduler schedule;
        CallTranscriptSummarizer::Environment summarizer;
    };

    explicit CallTranscriptSavedOperations(Services services);

    void setHost(Host host) override { host_ = std::move(host); }
    void reloadSaved() override;
    void refreshRetention() override;
    void tidyAfterChange() override;
    void summarize(const QString& transcriptID) override;
    void copyTranscript(const QString& transcriptID) override;
    void addToShelf(const QString& transcriptID) override;
    void deleteTranscript(const QString& transcriptID) override;
    void deleteAll() override;
    void stopRetentionTimer() override { retentionTimer_.next(); }

    // Replaces the wake-up: none without a date.
    void scheduleRetentionTimer(const std::optional<QDateTime>& expiry);

private:
    void armRetentionTimer(Generation::Token token, const QDateTime& at);
    void tidy(TranscriptRetention retention, std::optional<QString> except, bool reload);
    std::optional<QString> runningID() const;
    // The transcript as kept in memory when the store refused it, else from the store.
    void load(const QString& transcriptID,
              std::function<void(std::expected<TranscriptDocument, TranscriptStoreWorker::Error>)> done);
    QDateTime now() const;

    Services services_;
    Host host_;
    Generation retentionTimer_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace orbly
