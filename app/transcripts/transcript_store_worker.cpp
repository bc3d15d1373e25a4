/*
 * Puts transcript file work on one serial queue and brings the results back to the main thread.
 * The asynchronous methods wrap store calls in a closure for run, which queues it and posts the
 * answer; saveAfterQueued blocks its caller and returns the result directly. Work takes effect in
 * the order it was handed over, so a load finds what earlier saves wrote.
 */
#include "app/transcripts/transcript_store_worker.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/main_thread.h"

#include <QPointer>

namespace orbly {

SerialTranscriptStoreWorker::SerialTranscriptStoreWorker(std::filesystem::path root, std::shared_ptr<const Clock> clock,
                                                         FileOps fileOps)
    : store_(std::move(root), std::move(fileOps)),
      context_(std::make_unique<QObject>()),
      queue_(std::make_unique<SerialQueue>(queueLabel, std::move(clock))) {}

SerialTranscriptStoreWorker::~SerialTranscriptStoreWorker() {
    // What is due still runs; its answers find no context and are dropped.
    queue_.reset();
}

std::optional<std::filesystem::path> SerialTranscriptStoreWorker::defaultRoot() {
    const auto folder = appFolder();
    if (!folder) {
        return std::nullopt;
    }
    // With a data folder of /data/orbly, parent_path() gives /data, and the transcripts go below
    // that.
    return TranscriptStore::defaultRoot(folder->parent_path());
}

// Callers spell out Result, since it cannot be deduced from a lambda passed as a std::function.
template <typename Result>
void SerialTranscriptStoreWorker::run(std::function<Result(const TranscriptStore&)> work,
                                      std::function<void(Result)> done) {
    // The task carries this pointer and a copy of the store but not the worker, so it reads no
    // member from the queue's thread.
    QPointer<QObject> context(context_.get());
    // The store is a value: each task works on a copy of it, so nothing is shared with the
    // main thread but what the task returns.
    queue_->async([store = store_, work = std::move(work), done = std::move(done), context]() mutable {
        Result result = work(store);
        if (!done) {
            return;
        }
        postToMainThread(context, [done = std::move(done), result = std::move(result)]() mutable {
            done(std::move(result));
        });
    });
}

// The document comes by value, so the recorder can go on changing its own while this one waits in
// the queue.
void SerialTranscriptStoreWorker::save(TranscriptDocument document,
                                       std::function<void(std::expected<void, Error>)> done) {
    run<std::expected<void, Error>>(
        [document = std::move(document)](const TranscriptStore& store) { return store.save(document); },
        std::move(done));
}

void SerialTranscriptStoreWorker::remove(const QString& transcriptID, std::function<void(bool removed)> done) {
    run<bool>([transcriptID](const TranscriptStore& store) { return store.remove(transcriptID).has_value(); },
              std::move(done));
}

void SerialTranscriptStoreWorker::load(const QString& transcriptID,
                                       std::function<void(std::expected<TranscriptDocument, Error>)> done) {
    run<std::expected<TranscriptDocument, Error>>(
        [transcriptID](const TranscriptStore& store) { return store.load(transcriptID); }, std::move(done));
}

void SerialTranscriptStoreWorker::index(std::function<void(Entries)> done) {
    run<Entries>([](const TranscriptStore& store) { return store.index(); }, std::move(done));
}

void SerialTranscriptStoreWorker::deleteAll(std::function<void(int removed)> done) {
    run<int>([](const TranscriptStore& store) { return store.deleteAll(); }, std::move(done));
}

void SerialTranscriptStoreWorker::tidy(std::optional<QString> except, TranscriptRetention retention, QDateTime now,
                                       std::function<void(Entries)> done) {
    // One task for all three steps, so no save comes between them and the list shows what closing
    // and pruning left. The time is the caller's, so a wait in the queue does not move the
    // retention limit.
    run<Entries>(
        [except = std::move(except), retention, now](const TranscriptStore& store) {
            store.closeUnfinished(except);
            store.prune(retention, now);
            return store.index();
        },
        std::move(done));
}

std::expected<void, TranscriptStoreWorker::Error> SerialTranscriptStoreWorker::saveAfterQueued(
    const TranscriptDocument& document) {
    // Two levels: the optional stays empty if the task never ran, and the expected inside tells
    // whether the store accepted the document.
    std::optional<std::expected<void, Error>> result;
    // The task may borrow document and result by reference because sync blocks until it has run or
    // been refused.
    const bool ran = queue_->sync([this, &document, &result] { result = store_.save(document); });
    if (!ran || !result) {
        // Only refused on the queue's own thread or while it goes: nothing queued can
        // follow then.
        return store_.save(document);
    }
    return *result;
}

void SerialTranscriptStoreWorker::waitUntilIdle() {
    queue_->waitUntilIdle();
}

}  // namespace orbly
