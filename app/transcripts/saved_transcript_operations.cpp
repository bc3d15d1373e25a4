/*
 * Runs the work on stored transcripts by chaining asynchronous store calls and publishing their
 * results in the model. Retention forms a loop: a tidy reports the remaining entries, the next
 * expiry arms a wake-up, and the wake-up reads the setting and tidies again. Each callback that
 * touches this object first locks a weak copy of alive_, so an answer that comes after destruction
 * does nothing. Copying and shelving prefer a transcript the host still holds unsaved over the
 * stored one.
 */
#include "app/transcripts/saved_transcript_operations.h"

#include "kit/foundation/log_categories.h"
#include "kit/transcripts/call_transcript_preferences.h"

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

using SummaryState = CallTranscriptModel::SummaryState;

}  // namespace

CallTranscriptSavedOperations::CallTranscriptSavedOperations(Services services) : services_(std::move(services)) {
    if (!services_.schedule) {
        services_.schedule = mainThreadTimerScheduler();
    }
}

QDateTime CallTranscriptSavedOperations::now() const {
    // The clock gives seconds and Qt takes whole milliseconds, so 12.3456 s is rounded to 12346
    // ms.
    return QDateTime::fromMSecsSinceEpoch(std::llround(services_.clock.now() * 1000.0), Qt::UTC);
}

std::optional<QString> CallTranscriptSavedOperations::runningID() const {
    return host_.runningID ? host_.runningID() : std::nullopt;
}

void CallTranscriptSavedOperations::reloadSaved() {
    std::weak_ptr<char> alive = alive_;
    services_.store->index([this, alive](TranscriptStoreWorker::Entries entries) {
        if (alive.lock()) {
            services_.model.setSaved(std::move(entries));
        }
    });
}

void CallTranscriptSavedOperations::refreshRetention() {
    // Read from the settings afresh, so a wake-up also picks up a retention changed since the last
    // tidy. The model gets it first, because tidyAfterChange takes its value from there.
    const TranscriptRetention retention = CallTranscriptPreferences::retention(services_.settings);
    services_.model.setRetention(retention);
    tidy(retention, runningID(), true);
}

void CallTranscriptSavedOperations::tidyAfterChange() {
    // Uses the retention already published and leaves the list alone; it prunes and sets the next
    // wake-up.
    tidy(services_.model.retention(), runningID(), false);
}

void CallTranscriptSavedOperations::tidy(TranscriptRetention retention, std::optional<QString> except, bool reload) {
    // One date serves both the pruning and the search for the next expiry, so an entry cannot fall
    // between two readings of the clock.
    const QDateTime date = now();
    std::weak_ptr<char> alive = alive_;
    services_.store->tidy(std::move(except), retention, date,
                          [this, alive, retention, date, reload](TranscriptStoreWorker::Entries entries) {
                              if (!alive.lock()) {
                                  return;
                              }
                              // The timer is replaced even when nothing is left to expire, which
                              // retires a wake-up set for entries that are gone.
                              scheduleRetentionTimer(nextExpiry(retention, entries, date));
                              if (reload) {
                                  reloadSaved();
                              }
                          });
}

void CallTranscriptSavedOperations::scheduleRetentionTimer(const std::optional<QDateTime>& expiry) {
    // Taking a new token comes before the check for a date, so a call without one still makes the
    // pending wake-up stale.
    const Generation::Token token = retentionTimer_.next();
    if (!expiry) {
        return;
    }
    // With a delay of 1.0 s, an expiry at 12:00:00.000 wakes at 12:00:01.000, when the entry is
    // past its limit and not just at it.
    armRetentionTimer(token, expiry->addMSecs(std::llround(retentionWakeDelay * 1000.0)));
}

void CallTranscriptSavedOperations::armRetentionTimer(Generation::Token token, const QDateTime& at) {
    // A time already past waits 0 s. A wake-up 2592001 s away (30 days and the delay) first waits
    // 2147483.647 s; the callback then finds it is early and arms the remaining 444517.353 s with
    // the same token.
    const double wait = std::clamp(double(now().msecsTo(at)) / 1000.0, 0.0, longestWait);
    std::weak_ptr<char> alive = alive_;
    // The scheduler cannot cancel: a superseded wake-up finds its token stale, and one that
    // comes early (a wait past the scheduler's cap, a clock set back) waits again.
    services_.schedule(wait, [this, alive, token, at] {
        if (!alive.lock() || !retentionTimer_.isCurrent(token)) {
            return;
        }
        if (now() < at) {
            armRetentionTimer(token, at);
            return;
        }
        refreshRetention();
    });
}

void CallTranscriptSavedOperations::summarize(const QString& transcriptID) {
    CallTranscriptModel& model = services_.model;
    // A second request during a run is dropped, so two summaries of one transcript do not race to
    // save. A done or failed one may be run again.
    if (const auto state = model.summaries().constFind(transcriptID);
        state != model.summaries().cend() && *state == SummaryState::running) {
        return;
    }
    model.setSummaryState(transcriptID, SummaryState::running);
    std::weak_ptr<char> alive = alive_;
    services_.store->load(transcriptID, [this, alive, transcriptID](
                                            std::expected<TranscriptDocument, TranscriptStoreWorker::Error> loaded) {
        if (!alive.lock()) {
            return;
        }
        if (!loaded) {
            services_.model.setSummaryState(transcriptID, SummaryState::failed);
            return;
        }
        // Shared because the summary arrives later: the callback keeps this document alive, adds
        // the summary to it and saves the whole.
        auto document = std::make_shared<TranscriptDocument>(std::move(*loaded));
        CallTranscriptSummarizer::summarize(
            services_.summarizer, document->finalTurns(), now(),
            [this, alive, transcriptID, document](
                std::expected<TranscriptSummary, CallTranscriptSummarizer::Failure> summary) {
                if (!alive.lock()) {
                    return;
                }
                if (!summary) {
                    services_.model.setSummaryState(transcriptID, SummaryState::failed);
                    reloadSaved();
                    return;
                }
                document->summary = std::move(*summary);
                services_.store->save(*document, [this, alive, transcriptID](
                                                     std::expected<void, TranscriptStoreWorker::Error> saved) {
                    if (!alive.lock()) {
                        return;
                    }
                    // Done is shown after the save has succeeded; a summary that was written but
                    // could not be stored counts as failed.
                    services_.model.setSummaryState(transcriptID, saved ? SummaryState::done : SummaryState::failed);
                    reloadSaved();
                });
            });
    });
}

void CallTranscriptSavedOperations::load(
    const QString& transcriptID, std::function<void(std::expected<TranscriptDocument, TranscriptStoreWorker::Error>)> done) {
    // Answers before load returns when the host has the transcript, and later through the store
    // otherwise, so callers must not rely on either order.
    if (auto kept = host_.unsaved ? host_.unsaved(transcriptID) : std::nullopt) {
        done(std::move(*kept));
        return;
    }
    services_.store->load(transcriptID, std::move(done));
}

void CallTranscriptSavedOperations::copyTranscript(const QString& transcriptID) {
    std::weak_ptr<char> alive = alive_;
    load(transcriptID,
                          [this, alive](std::expected<TranscriptDocument, TranscriptStoreWorker::Error> loaded) {
                              if (alive.lock() && loaded) {
                                  services_.model.copyTranscriptMarkdown(*loaded);
                              }
                          });
}

void CallTranscriptSavedOperations::addToShelf(const QString& transcriptID) {
    std::weak_ptr<char> alive = alive_;
    load(transcriptID, [this, alive](
                                            std::expected<TranscriptDocument, TranscriptStoreWorker::Error> loaded) {
        // The load may take a while, so the host is asked whether it is attached when the document
        // arrives and not when the user clicked.
        if (!alive.lock() || !loaded || !host_.attached || !host_.attached()) {
            return;
        }
        NotchViewModel* viewModel = host_.viewModel ? host_.viewModel() : nullptr;
        if (services_.model.addTranscriptToShelf(*loaded, viewModel)) {
            return;
        }
        // Reached when the model did not take the transcript for the Shelf; the clipboard gets it,
        // and the message tells the user where it went.
        services_.model.copyTranscriptMarkdown(*loaded);
        services_.model.setFailure(callTranscriptText("The Shelf is off, so the transcript was copied instead."),
                                   std::nullopt);
    });
}

void CallTranscriptSavedOperations::deleteTranscript(const QString& transcriptID) {
    // A running transcript is left to the host, which has to stop the recording too. Without a
    // running one, runningID is empty and equals no ID.
    if (runningID() == transcriptID && host_.stopAndDeleteRunning) {
        host_.stopAndDeleteRunning();
        return;
    }
    std::weak_ptr<char> alive = alive_;
    services_.store->remove(transcriptID, [this, alive](bool) {
        if (alive.lock()) {
            reloadSaved();
        }
    });
}

void CallTranscriptSavedOperations::deleteAll() {
    std::weak_ptr<char> alive = alive_;
    services_.store->deleteAll([this, alive](int count) {
        if (!alive.lock()) {
            return;
        }
        qCInfo(lcCallTranscript).noquote() << QStringLiteral("deleted all transcripts (%1)").arg(count);
        // The model's last saved transcript was deleted with the rest. The tidy at the end then
        // replaces the wake-up that was set for the deleted entries.
        services_.model.clearLastSaved();
        reloadSaved();
        tidyAfterChange();
    });
}

}  // namespace orbly
