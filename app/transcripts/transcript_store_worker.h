#pragma once

#include "app/transcripts/call_transcript_seams.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"
#include "kit/transcripts/transcript_store.h"

#include <QObject>

#include <filesystem>
#include <memory>

namespace orbly {

// The app's store worker: a `TranscriptStore` owned by a serial queue of its own, so the
// recorder's saves and the controller's listing, loading, deleting and tidying never
// overlap. Made and dropped on the main thread; dropping it runs what is already due.
class SerialTranscriptStoreWorker final : public TranscriptStoreWorker {
public:
    static constexpr const char* queueLabel = "app.corvana.orbly.transcript-store";

    explicit SerialTranscriptStoreWorker(std::filesystem::path root,
                                         std::shared_ptr<const Clock> clock = SystemClock::shared(),
                                         FileOps fileOps = FileOps::system());
    ~SerialTranscriptStoreWorker() override;

    // "Orbly/Call Notes/Transcripts" in the folder above the app's data folder; none when
    // the data folder is unknown.
    static std::optional<std::filesystem::path> defaultRoot();

    const std::filesystem::path& root() const { return store_.root; }

    void save(TranscriptDocument document, std::function<void(std::expected<void, Error>)> done) override;
    void remove(const QString& transcriptID, std::function<void(bool removed)> done) override;
    void load(const QString& transcriptID, std::function<void(std::expected<TranscriptDocument, Error>)> done) override;
    void index(std::function<void(Entries)> done) override;
    void deleteAll(std::function<void(int removed)> done) override;
    void tidy(std::optional<QString> except, TranscriptRetention retention, QDateTime now,
              std::function<void(Entries)> done) override;
    std::expected<void, Error> saveAfterQueued(const TranscriptDocument& document) override;

    // Waits until every operation handed over so far has run (tests).
    void waitUntilIdle();

private:
    // Runs `work` on the queue and hands its result to `done` on the main thread.
    template <typename Result>
    void run(std::function<Result(const TranscriptStore&)> work, std::function<void(Result)> done);

    TranscriptStore store_;
    // Results are dropped once it is gone; made before the queue, so it goes after it.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace orbly
