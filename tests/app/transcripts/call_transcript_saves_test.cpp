// What the controller does with a transcript's saves: at quit, after a stop, when the store
// refuses one, and the running transcript's notices.
#include "tests/app/transcripts/call_transcript_fixture.h"

#include "kit/timers/calendar.h"

namespace orbly {
namespace {

using namespace testing;

class CallTranscriptSavesTest : public TranscriptFixture {
protected:
    void prepareDocument(std::optional<QString> saveFailure = std::nullopt) {
        prepareRecorder = [saveFailure](FakeRecorder& r) {
            const QDateTime at(QDate(2026, 3, 2), QTime(9, 1), Qt::UTC);
            const CallTranscriptSession session{kSessionID, makeCall(QStringLiteral("call-1")),
                                                CallTapPlan::processes({kCallPID}), at, at, false};
            r.savedDocument = TranscriptDocument(session, DictationLocale(u"en-US"), Calendar::current());
            r.saveFailure = saveFailure;
        };
    }

    static std::ptrdiff_t at(const CallLog& log, const std::string& entry) {
        return std::find(log.begin(), log.end(), entry) - log.begin();
    }
};

// The hub's quit: every feature saves, then the switch-off, then the detach. The running
// transcript is saved whole at the first step (its drain would never end at quit), and one
// still draining after the user's stop too.
TEST_F(CallTranscriptSavesTest, QuitSavesTheTranscriptsBeforeTheSwitchOffEndsThem) {
    startFeature();
    startTranscribing();
    log.clear();
    controller->saveBeforeQuit();
    controller->setEnabled(false);
    controller->detach();
    settle();
    EXPECT_EQ(std::ranges::count(log, std::string("abandon")), 1);
    EXPECT_LT(at(log, "abandon"), at(log, "stop save")) << "saved before the switch-off stops it";

    // A stop still draining at quit.
    make();
    startFeature();
    prepareRecorder = [](FakeRecorder& r) { r.holdStop = true; };
    startTranscribing();
    controller->send(Event::stop(false));
    settle();
    ASSERT_EQ(controller->recorder(), nullptr);
    log.clear();
    controller->saveBeforeQuit();
    EXPECT_EQ(log, (CallLog{"abandon"}));
}

// The end peek says "saved" only once it is: it waits for the stop's answer, then shows
// with the saved transcript's id in place for its buttons.
TEST_F(CallTranscriptSavesTest, TheEndPeekWaitsForTheSave) {
    prepareDocument();
    startFeature();
    startTranscribing();
    recorder->holdStop = true;
    log.clear();
    controller->send(Event::stop(false));
    settle();
    EXPECT_TRUE(contains(log, "indicator cleared"));
    EXPECT_FALSE(contains(log, "peek ended")) << "shown before the save answered";
    recorder->pendingStop(CallTranscriptRecorder::Stopped(*recorder->savedDocument));
    settle();
    EXPECT_TRUE(contains(log, "peek ended"));
    EXPECT_EQ(model.lastSaved().value(QStringLiteral("call-1")), kSessionID);
}

// A save the store refused: the card says so with Copy, the peek finds the transcript kept
// in memory, Copy reads it from there, and a later try that works makes it saved.
TEST_F(CallTranscriptSavesTest, ARefusedSaveIsShownKeptAndTriedAgain) {
    const QString failure = QStringLiteral("The transcript couldn't be saved (No space left on device). Orbly keeps it and tries again.");
    prepareDocument(failure);
    startFeature();
    startTranscribing();
    log.clear();
    controller->send(Event::stop(false));
    settle();
    EXPECT_EQ(model.failure(), failure);
    EXPECT_EQ(model.failureTranscriptID(), kSessionID);
    EXPECT_TRUE(panel->wanted);
    EXPECT_FALSE(model.lastSaved().contains(QStringLiteral("call-1")));
    EXPECT_EQ(model.unsaved().value(QStringLiteral("call-1")), kSessionID);
    EXPECT_TRUE(contains(log, "peek ended"));
    ASSERT_TRUE(saved->host.unsaved);
    const auto kept = saved->host.unsaved(kSessionID);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, kSessionID);

    // Refused again: still kept, tried again later.
    store->saveAnswer = std::unexpected(TranscriptStoreWorker::Error{FileError{"write", ENOSPC, "/t"}});
    log.clear();
    timers.advance(UnsavedTranscripts::retryInterval);
    settle();
    EXPECT_EQ(log, (CallLog{"save " + kSessionID.toStdString()}));
    EXPECT_TRUE(model.unsaved().contains(QStringLiteral("call-1")));
    store->saveAnswer = std::expected<void, TranscriptStoreWorker::Error>{};
    log.clear();
    timers.advance(UnsavedTranscripts::retryInterval);
    settle();
    EXPECT_TRUE(contains(log, "save " + kSessionID.toStdString()));
    EXPECT_TRUE(contains(log, "reload"));
    EXPECT_TRUE(model.unsaved().isEmpty());
    EXPECT_EQ(model.lastSaved().value(QStringLiteral("call-1")), kSessionID);
    EXPECT_FALSE(model.failure()) << "the card's word of it goes once it is saved";
    EXPECT_FALSE(saved->host.unsaved(kSessionID));
}

// At quit a transcript still only in memory gets a last, direct try.
TEST_F(CallTranscriptSavesTest, AtQuitAKeptTranscriptIsTriedOnceMore) {
    prepareDocument(QStringLiteral("refused"));
    startFeature();
    startTranscribing();
    controller->send(Event::stop(false));
    settle();
    log.clear();
    controller->saveBeforeQuit();
    EXPECT_EQ(log, (CallLog{"save after queued " + kSessionID.toStdString()}));
}

// The running transcript's notices: no sound from the call only while none came; the
// microphone's loss and return; a save problem; all gone with the transcript.
TEST_F(CallTranscriptSavesTest, NoticesFollowTheRunningTranscript) {
    using CaptureEvent = CallAudioCapture::Event;
    startFeature();
    startTranscribing();
    recorder->captureEvent(CaptureEvent::callTrackSilent);
    EXPECT_TRUE(model.callSilent());
    recorder->captureEvent(CaptureEvent::callTrackAudible);
    EXPECT_FALSE(model.callSilent());
    recorder->captureEvent(CaptureEvent::callTrackSilent);
    EXPECT_FALSE(model.callSilent()) << "a call heard once is not 'no sound yet'";
    recorder->captureEvent(CaptureEvent::microphoneLost);
    EXPECT_TRUE(model.microphoneMissing());
    recorder->captureEvent(CaptureEvent::microphoneBack);
    EXPECT_FALSE(model.microphoneMissing());
    recorder->captureEvent(CaptureEvent::microphoneLost);
    recorder->onSaveProblem(QStringLiteral("refused"));
    EXPECT_EQ(model.saveProblem(), QStringLiteral("refused"));
    controller->send(Event::stop(false));
    settle();
    EXPECT_FALSE(model.microphoneMissing());
    EXPECT_FALSE(model.saveProblem());
}

}  // namespace
}  // namespace orbly
