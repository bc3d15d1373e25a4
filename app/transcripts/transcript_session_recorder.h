#pragma once

#include "app/transcripts/call_audio_capture.h"
#include "app/transcripts/call_transcript_feed.h"
#include "app/transcripts/call_transcript_seams.h"
#include "kit/dictation/dictation_engine.h"
#include "kit/dictation/dictation_locale.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/main_thread.h"
#include "kit/timers/calendar.h"
#include "kit/transcripts/transcript_assembler.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QObject;

namespace orbly {

class FeatureBus;

// One transcript session from the start the user consented to until it is saved or
// discarded: an engine per side, the capture, the feeds between them, a consumer of each
// engine's events, the assembler that places both sides on one time line, and the document
// it saves through the store worker (a checkpoint 10 s after final lines, the final save
// after draining the engines; a refused save is reported and tried again). Main thread
// only; never reused for another session.
class TranscriptSessionRecorder final : public CallTranscriptRecorder {
public:
    // A new engine for one side; the purpose is always `callTranscript`.
    using EngineMaker = std::function<std::unique_ptr<DictationEngine>(DictationPurpose)>;

    static constexpr double checkpointDelay = 10.0;
    // How long stopping with save waits for each engine's last results before cancelling it.
    static constexpr double drainBound = 4.0;

    struct Environment {
        std::shared_ptr<TranscriptStoreWorker> store;
        DictationLocale locale;
        Calendar calendar = Calendar::current();
        EngineMaker makeEngine;
        // The session's capture, made with the recorder.
        std::function<std::unique_ptr<CallAudioCapture>()> makeCapture;
        // Asks for the microphone; answers on the main thread whether it is granted.
        std::function<void(std::function<void(bool granted)>)> requestMicrophone;
        // The user's dictation, kept out of the "you" side; none: nothing is excluded.
        FeatureBus* bus = nullptr;
        // Wall time for the document and the assembler; must outlive the recorder.
        const Clock* clock = nullptr;
        // The capture's clock (CLOCK_MONOTONIC nanoseconds), read once at creation.
        std::function<std::int64_t()> hostNow;
        MainThreadScheduler schedule;
    };

    // The engines of a shared maker that resolves the user's choice for dictation: an
    // external engine it gives is refused (call audio stays on the device), so that side has
    // none.
    static EngineMaker withoutExternalEngines(std::function<std::unique_ptr<DictationEngine>()> maker);

    TranscriptSessionRecorder(CallTranscriptSession session, Environment environment);
    ~TranscriptSessionRecorder() override;
    TranscriptSessionRecorder(const TranscriptSessionRecorder&) = delete;
    TranscriptSessionRecorder& operator=(const TranscriptSessionRecorder&) = delete;

    const CallTranscriptSession& session() const override { return session_; }
    void start(StartDone done) override;
    void pause(std::function<void()> done) override;
    void resume(StartDone done) override;
    void stop(bool save, StopDone done) override;
    void abandon() override;
    std::vector<TranscriptTurn> recentTurns(int finalCount) const override;
    bool hasCallFeed() const override;
    void retarget(const CallTapPlan& plan) override;

    bool toggleStar(const Uuid& lineID) override;
    // A checkpoint save 10 s from now, unless one is pending (the live view after a star).
    void scheduleCheckpoint() override;

    TranscriptAssembler& assembler() { return assembler_; }
    const TranscriptDocument& document() const { return document_; }
    CallAudioCapture* capture() const { return capture_.get(); }
    std::shared_ptr<CallTranscriptFeed> feed(TranscriptSpeaker side) const;
    bool isFinished() const { return finished_; }
    bool isStopping() const { return stopping_; }

private:
    struct Consumer;
    struct Starting;

    void startEngines(StartDone done);
    void startSide(const std::shared_ptr<Starting>& run, std::size_t index);
    void beginSide(const std::shared_ptr<Starting>& run, std::size_t index);
    void finishStart(const std::shared_ptr<Starting>& run);
    void failStart(const std::shared_ptr<Starting>& run, const CallTranscriptFailure& failure);
    void consume(TranscriptSpeaker side, DictationEventStream stream, std::shared_ptr<CallTranscriptFeed> feed);
    void handle(TranscriptSpeaker side, const DictationEvent& event, const std::shared_ptr<CallTranscriptFeed>& feed);
    void windDown(bool drain, std::function<void()> done);
    void windDownSide(std::vector<TranscriptSpeaker> sides, bool drain, std::function<void()> done);
    void closeFeeds();
    void observeDictation();
    void excludeRecentDictations();
    void saveCheckpoint(std::function<void()> done = {});
    // A copy of the document to the store; a refusal is reported and tried again later.
    void saveCopy(std::function<void()> done);
    // The stop's save: answered once the store answered.
    void saveFinal(StopDone done);
    void noteSave(const std::expected<void, TranscriptStoreWorker::Error>& result);
    // Every line there is, the ones still being heard included, as final lines.
    std::vector<TranscriptTurn> wholeTurns() const;
    // The call side reads silent when nothing was heard from it 15 s after a start, also
    // when none of its streams plays at all (the silence watch sees no buffer then).
    void watchForCallSound();
    QDateTime now() const;
    double sessionSeconds(const QDateTime& date) const;

    CallTranscriptSession session_;
    Environment env_;
    TranscriptAssembler assembler_;
    TranscriptDocument document_;
    std::unique_ptr<CallAudioCapture> capture_;
    std::map<TranscriptSpeaker, std::shared_ptr<DictationEngine>> engines_;
    std::map<TranscriptSpeaker, std::shared_ptr<CallTranscriptFeed>> feeds_;
    std::map<TranscriptSpeaker, std::shared_ptr<Consumer>> consumers_;
    std::int64_t referenceHost_ = 0;
    bool checkpointPending_ = false;
    Generation checkpoints_;
    // Why the last save failed; none while saves work.
    std::optional<QString> saveProblem_;
    Generation soundWatch_;
    bool callHeard_ = false;
    bool finished_ = false;
    bool stopping_ = false;
    // Sides whose recogniser was cancelled while draining: their partial line is kept.
    std::set<TranscriptSpeaker> drainCut_;
    std::optional<QDateTime> dictationSince_;
    // The bus subscriptions' receiver: dropping it ends them.
    std::unique_ptr<QObject> subscriptions_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace orbly
