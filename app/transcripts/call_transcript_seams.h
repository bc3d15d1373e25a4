#pragma once

#include "app/transcripts/call_audio_capture.h"
#include "kit/calls/transcript_turn.h"
#include "kit/dictation/dictation_error.h"
#include "kit/foundation/uuid.h"
#include "kit/transcripts/call_tap_plan.h"
#include "kit/transcripts/call_transcript_consent.h"
#include "kit/transcripts/call_transcript_failure.h"
#include "kit/transcripts/transcript_document.h"
#include "kit/transcripts/transcript_retention.h"
#include "kit/transcripts/transcript_store.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

// What the call-transcript controller drives but does not make itself: the recorder and
// the store worker, the saved-transcript operations, the transcript panel and the
// call-notes panel's tabs. Each is a small interface so the controller lands and is tested
// before them. Main thread only; completions come on the main thread.
namespace orbly {

class NotchViewModel;

// One transcription: both sides' engines, the capture and the assembler.
class CallTranscriptRecorder {
public:
    // What a stop leaves: the document it kept (none when discarded or already stopping),
    // and why the store did not take it, when it did not (a full disk): the document then
    // lives only in memory.
    struct Stopped {
        Stopped(std::nullopt_t = std::nullopt) {}
        Stopped(std::optional<TranscriptDocument> document, std::optional<QString> saveFailure = std::nullopt)
            : document(std::move(document)), saveFailure(std::move(saveFailure)) {}
        std::optional<TranscriptDocument> document;
        std::optional<QString> saveFailure;
    };
    using StartDone = std::function<void(std::expected<void, CallTranscriptFailure>)>;
    using StopDone = std::function<void(Stopped)>;

    virtual ~CallTranscriptRecorder() = default;

    virtual const CallTranscriptSession& session() const = 0;
    // A recorder that cannot start answers its failure; a C++ exception thrown here counts
    // as the engine failure "start".
    virtual void start(StartDone done) = 0;
    virtual void pause(std::function<void()> done) = 0;
    virtual void resume(StartDone done) = 0;
    // Drains and saves (or discards) the transcript, and answers once the store answered:
    // the document kept, none when discarded.
    virtual void stop(bool save, StopDone done) = 0;
    // Stops at once and saves all there is, the lines still being heard included, before it
    // returns.
    virtual void abandon() = 0;
    // The last `finalCount` final lines and the current partial ones, in start order.
    virtual std::vector<TranscriptTurn> recentTurns(int finalCount) const = 0;
    // Moves the call side to another plan when the recorder has one.
    virtual bool hasCallFeed() const = 0;
    virtual void retarget(const CallTapPlan& plan) = 0;
    // Flips the star of the final line with this id; false when no final line has it.
    virtual bool toggleStar(const Uuid& lineID) {
        (void)lineID;
        return false;
    }
    // One pending save of what there is, a while later.
    virtual void scheduleCheckpoint() {}

    // Set by the controller before start.
    std::function<void()> onChange;
    std::function<void(const CallTranscriptFailure&)> onFailure;
    std::function<void(CallAudioCapture::Event)> onCaptureEvent;
    // A save of the running transcript failed (why), or, none, one worked again after that.
    std::function<void(const std::optional<QString>& failure)> onSaveProblem;
};

// The one worker through which every saved transcript is read and written: one operation at
// a time, in submission order, off the main thread. Callers hand it copies; each `done`
// comes later on the main thread (none once the worker is gone) and may be empty.
class TranscriptStoreWorker {
public:
    using Error = TranscriptStore::Error;
    using Entries = std::vector<TranscriptIndexEntry>;

    virtual ~TranscriptStoreWorker() = default;
    virtual void save(TranscriptDocument document, std::function<void(std::expected<void, Error>)> done) = 0;
    // Removes the transcript; `done` comes whether or not that worked.
    virtual void remove(const QString& transcriptID, std::function<void(bool removed)> done) = 0;
    virtual void load(const QString& transcriptID,
                      std::function<void(std::expected<TranscriptDocument, Error>)> done) = 0;
    // The readable transcripts, newest first.
    virtual void index(std::function<void(Entries)> done) = 0;
    // The number removed.
    virtual void deleteAll(std::function<void(int removed)> done) = 0;
    // Closes unfinished transcripts other than `except`, prunes what is past `retention` at
    // `now`, then answers the index.
    virtual void tidy(std::optional<QString> except, TranscriptRetention retention, QDateTime now,
                      std::function<void(Entries)> done) = 0;
    // Saves after everything already handed over and returns once written: the last word at
    // teardown, which nothing queued earlier can overwrite.
    virtual std::expected<void, Error> saveAfterQueued(const TranscriptDocument& document) = 0;
};

// The controller's operations on saved transcripts: the list, retention, summaries, copy,
// shelf and delete.
class SavedTranscriptOperations {
public:
    // What the operations learn from the controller that runs them.
    struct Host {
        // The running transcription's id; none between transcriptions.
        std::function<std::optional<QString>()> runningID;
        // Ends the running transcription and deletes it (through the consent machine).
        std::function<void()> stopAndDeleteRunning;
        // The notch's view model once attached; null before.
        std::function<NotchViewModel*()> viewModel;
        // Whether the feature has attached (an environment exists).
        std::function<bool()> attached;
        // A transcript the store refused, as kept in memory; none for the others.
        std::function<std::optional<TranscriptDocument>(const QString& transcriptID)> unsaved;
    };

    virtual ~SavedTranscriptOperations() = default;
    virtual void setHost(Host host) { (void)host; }
    virtual void reloadSaved() = 0;
    // Prunes what is past its retention and arms the next wake-up.
    virtual void refreshRetention() = 0;
    // After a transcript was saved or removed.
    virtual void tidyAfterChange() = 0;
    virtual void summarize(const QString& transcriptID) = 0;
    virtual void copyTranscript(const QString& transcriptID) { (void)transcriptID; }
    virtual void addToShelf(const QString& transcriptID) { (void)transcriptID; }
    virtual void deleteTranscript(const QString& transcriptID) { (void)transcriptID; }
    virtual void deleteAll() {}
    // Detach: the retention wake-up ends.
    virtual void stopRetentionTimer() {}
};

// The small window under the notch that shows the transcript card.
class CallTranscriptPanel {
public:
    virtual ~CallTranscriptPanel() = default;
    virtual void attach(NotchViewModel* viewModel) = 0;
    // Shows, places or hides the panel by `wanted` and the model.
    virtual void update() = 0;
    virtual bool isVisible() const = 0;
    virtual void orderOut() = 0;

    // The user asked for the panel (the offer, a command, a failure to show).
    bool wanted = false;
};

// The call-notes panel's extra tabs.
class CallNotesTabHost {
public:
    struct Tab {
        QString id;
        QString title;
        QString symbol;
        // The tab's view and its initial properties.
        QUrl content;
        QVariantMap properties;
    };

    virtual ~CallNotesTabHost() = default;
    // Replaces a tab with the same id.
    virtual void setTab(const Tab& tab) = 0;
    virtual void removeTab(const QString& id) = 0;
    // Turns the call-notes panel back to its note.
    virtual void showNotes() = 0;
};

// Labels the call side's speakers. Nothing makes or calls one yet.
class CallSpeakerDiarizer {
public:
    // Turn id (upper-case UUID) → label.
    using Labels = QMap<QString, QString>;

    virtual ~CallSpeakerDiarizer() = default;
    virtual QString id() const = 0;
    virtual bool isAvailable() const = 0;
    // Takes the call side's final turns; answers a label per turn id, or the failure.
    virtual void labelSpeakers(const std::vector<TranscriptTurn>& callTurns,
                               std::function<void(std::expected<Labels, DictationError>)> completion) = 0;
};

class NoSpeakerDiarizer final : public CallSpeakerDiarizer {
public:
    NoSpeakerDiarizer(QString id, bool available) : id_(std::move(id)), available_(available) {}
    QString id() const override { return id_; }
    bool isAvailable() const override { return available_; }
    // No labels.
    void labelSpeakers(const std::vector<TranscriptTurn>&,
                       std::function<void(std::expected<Labels, DictationError>)> completion) override {
        if (completion) {
            completion(Labels{});
        }
    }

private:
    QString id_;
    bool available_;
};

}  // namespace orbly
