/*
 * Runs the session recorder on scripted engines, fake audio streams and hand-driven time, with a
 * real store worker writing to a temporary folder. A test builds the recorder with make or
 * makeWithSinks, starts it, lets the engines say lines, and moves the timers to reach checkpoints
 * and time limits. settle drains the capture and runs the event loop, which is how events and
 * answers get through. Disk checks first wait for the worker, then read the file with a separate
 * store. The recorder owns the engines and the capture, so the plain pointers to them hold only
 * while it lives.
 */
#include "app/shell/feature_bus.h"
#include "app/transcripts/transcript_session_recorder.h"
#include "app/transcripts/transcript_store_worker.h"
#include "kit/dictation/mock_dictation_engine.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/audio/fake_call_audio_streams.h"
#include "tests/app/transcripts/call_transcript_fixture.h"
#include "tests/app/transcripts/recording_sink.h"
#include "tests/app/transcripts/transcript_engines.h"
#include "tests/app/transcripts/transcript_test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace orbly {
namespace {
namespace recorder_test {

using testing::SinkEngine;
using testing::TranscriptScheduler;
using Failure = CallTranscriptFailure;
using Expected = std::expected<void, CallTranscriptFailure>;

constexpr std::int32_t kPID = 300;
// Host time at the start of the session, in nanoseconds. Buffer times are given as offsets from
// it, so adding 800'000'000 means 0.8 seconds in.
constexpr std::int64_t kReferenceHost = 5'000'000'000;
const QDateTime& kStart = testing::kTranscriptStart;

// The real worker, with every save and removal counted.
class CountingStore final : public TranscriptStoreWorker {
public:
    explicit CountingStore(const std::filesystem::path& root, FileOps ops = FileOps::system())
        : worker(root, SystemClock::shared(), std::move(ops)) {}
    void save(TranscriptDocument document, std::function<void(std::expected<void, Error>)> done) override {
        // Counted when the save is asked for, before the worker writes, so a save that the disk
        // refuses counts as well.
        ++saves;
        worker.save(std::move(document), std::move(done));
    }
    void remove(const QString& id, std::function<void(bool)> done) override {
        ++removals;
        worker.remove(id, std::move(done));
    }
    void load(const QString& id, std::function<void(std::expected<TranscriptDocument, Error>)> done) override {
        worker.load(id, std::move(done));
    }
    void index(std::function<void(Entries)> done) override { worker.index(std::move(done)); }
    void deleteAll(std::function<void(int)> done) override { worker.deleteAll(std::move(done)); }
    void tidy(std::optional<QString> except, TranscriptRetention retention, QDateTime now,
              std::function<void(Entries)> done) override {
        worker.tidy(std::move(except), retention, std::move(now), std::move(done));
    }
    // Passed on without touching `saves`, so a test that compares save counts does not see this
    // path.
    std::expected<void, Error> saveAfterQueued(const TranscriptDocument& document) override {
        return worker.saveAfterQueued(document);
    }

    // Open to the tests, which wait for it to be idle before they read the disk or expect an
    // answer from the store.
    SerialTranscriptStoreWorker worker;
    int saves = 0;
    int removals = 0;
};

class RecorderTest : public ::testing::Test {
public:
    // Wall time begins at kStart, the moment from which the dictation test counts its offsets.
    RecorderTest() : clock(100.0, kStart.toSecsSinceEpoch()) {}

    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // A recorder whose engines come from `engineFor` (by side: call first, then you).
    void make() {
        // The engines are made while the recorder is constructed, not at start: tests set up
        // `call` and `you` directly after this returns. Anything the environment copies, such as
        // `store`, must therefore be in place before make is called.
        TranscriptSessionRecorder::Environment env;
        env.store = store;
        env.locale = DictationLocale(QStringLiteral("en-US"));
        env.calendar = Calendar();
        env.makeEngine = [this](DictationPurpose purpose) -> std::unique_ptr<DictationEngine> {
            purposes.push_back(purpose);
            // The order of the requests decides the side: the first engine is the call's, the
            // second is yours. The count runs on across recorders, so the table of start failures
            // sets it back to 0 for each case.
            const int side = made++;
            return engineFor ? engineFor(side) : nullptr;
        };
        env.makeCapture = [this] {
            auto made = std::make_unique<platform::FakeCallAudioStreams>();
            // Kept as a plain pointer because the capture takes ownership on the way out. Tests
            // use it to deliver buffers.
            streams = made.get();
            // One playing stream that belongs to the process in the session's tap plan. Tests find
            // it again with streamOf(10).
            streams->inputs = {{10, kPID, 1}};
            return std::make_unique<CallAudioCapture>(std::move(made), objects, 4242);
        };
        // Answers inside the call, so the microphone permission adds no step to a start.
        env.requestMicrophone = [this](std::function<void(bool)> done) { done(microphoneGranted); };
        env.bus = &bus;
        env.clock = &clock;
        // Host time stands still, so a buffer's distance from the start depends just on the time
        // the test gives it.
        env.hostNow = [] { return kReferenceHost; };
        env.schedule = timers.scheduler();
        recorder = std::make_unique<TranscriptSessionRecorder>(testing::makeSession(testing::kSessionID, CallTapPlan::processes({kPID})), std::move(env));
        recorder->onChange = [this] { ++changes; };
        recorder->onFailure = [this](const Failure& failure) { failures.push_back(failure); };
    }

    // Both sides on engines that take fed audio.
    void makeWithSinks() {
        engineFor = [this](int side) -> std::unique_ptr<DictationEngine> {
            auto engine = std::make_unique<SinkEngine>();
            (side == 0 ? call : you) = engine.get();
            // The recorder becomes the owner, while `call` and `you` let the test speak through
            // the engines and read their counters.
            return engine;
        };
        make();
    }

    std::optional<Expected> start() {
        // Empty when the start gave no answer at all, which is different from an answer that holds
        // a failure. Tests therefore check both levels.
        std::optional<Expected> answer;
        recorder->start([&answer](Expected result) { answer = result; });
        settle();
        return answer;
    }

    // Stops and lets the drain and the store's answer run; the answer once it came.
    std::optional<std::optional<TranscriptDocument>> stop(bool save) {
        // The outer optional tells whether the stop answered, the inner one whether it brought a
        // document. A discard gives a filled outer and an empty inner one.
        std::optional<std::optional<TranscriptDocument>> answer;
        recorder->stop(save, [&answer](CallTranscriptRecorder::Stopped stopped) { answer = std::move(stopped.document); });
        settle();
        // The first settle lets the drain end and the write get queued, the wait lets the worker
        // do it, and the second settle delivers the posted answer.
        store->worker.waitUntilIdle();
        settle();
        return answer;
    }

    void settle() {
        // A start or stop is a chain of posted answers, each of which may post the next, so one
        // round would leave it half way. The recorder may not have been built yet, hence the
        // check.
        for (int i = 0; i < 8; ++i) {
            if (recorder && recorder->capture()) {
                recorder->capture()->drain();
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    std::expected<TranscriptDocument, TranscriptStore::Error> onDisk() {
        // Without this wait a queued write or removal could still be under way, and the test would
        // read the earlier state.
        store->worker.waitUntilIdle();
        return TranscriptStore(root.path().toStdString()).load(testing::kSessionID);
    }

    static QStringList texts(const std::vector<TranscriptTurn>& turns) {
        QStringList list;
        for (const auto& turn : turns) {
            list << turn.text;
        }
        return list;
    }

    QTemporaryDir root;
    // Created after `root`, whose path it needs. A test that wants other file operations replaces
    // it before it builds the recorder.
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>(root.path().toStdString());
    ManualClock clock;
    TranscriptScheduler timers;
    FeatureBus bus;
    platform::FakeAudioObjects objects;
    platform::FakeCallAudioStreams* streams = nullptr;
    bool microphoneGranted = true;
    std::function<std::unique_ptr<DictationEngine>(int side)> engineFor;
    std::vector<DictationPurpose> purposes;
    int made = 0;
    SinkEngine* call = nullptr;
    SinkEngine* you = nullptr;
    std::unique_ptr<TranscriptSessionRecorder> recorder;
    int changes = 0;
    std::vector<Failure> failures;
};

TEST_F(RecorderTest, StartFailuresAreTheEnginesAndTheCapturesAnswers) {
    using Availability = DictationAvailability;
    // `arrange` builds the recorder itself, because some cases must act before the engines exist
    // and others need the engines to act on.
    struct Case {
        const char* name;
        std::function<void(RecorderTest&)> arrange;
        Failure expected;
    };
    // The call side alone gets the bad answer; your side stays available, so one side is enough to
    // fail the start.
    const auto callAvailability = [](Availability availability) {
        return [availability](RecorderTest& test) {
            test.makeWithSinks();
            test.call->availabilityResult = availability;
        };
    };
    const Case cases[] = {
        {"microphone not granted",
         [](RecorderTest& test) {
             test.microphoneGranted = false;
             test.makeWithSinks();
         },
         Failure::permissionDenied(SystemPermission::microphone)},
        {"engine needs speech recognition", callAvailability(Availability::needsPermission(SystemPermission::speechRecognition)),
         Failure::permissionDenied(SystemPermission::speechRecognition)},
        {"locale the engine lacks", callAvailability(Availability::of(Availability::Kind::unsupportedLocale)),
         Failure::engine(DictationError::of(DictationError::Kind::localeUnavailable))},
        {"system the engine does not run on", callAvailability(Availability::of(Availability::Kind::unsupportedSystem)),
         Failure::engine(DictationError::of(DictationError::Kind::unsupportedSystem))},
        {"an engine that takes no fed audio and is no mock",
         [](RecorderTest& test) {
             // The mock class under another id and without events. It is refused here, whereas the
             // default mock in MockEnginesStartWithoutSinks may start without taking audio.
             test.engineFor = [](int) { return std::make_unique<MockDictationEngine>(
                                            QStringLiteral("listener"), std::vector<DictationEvent>{},
                                            std::vector<DictationEvent>{},
                                            DictationAvailability::of(DictationAvailability::Kind::available)); };
             test.make();
         },
         Failure::engine(DictationError::of(DictationError::Kind::unsupportedSystem))},
        {"preparing fails",
         [](RecorderTest& test) {
             test.makeWithSinks();
             // Just your side fails to prepare. Its error is passed on unchanged and ends the
             // start for the call side too.
             test.you->prepareError = DictationError::engine(QStringLiteral("model"));
         },
         Failure::engine(DictationError::engine(QStringLiteral("model")))},
        {"no call side",
         [](RecorderTest& test) {
             test.engineFor = [&test](int side) -> std::unique_ptr<DictationEngine> {
                 if (side == 0) {
                     // With no engine for the call there is nothing to transcribe from it, so the
                     // start fails even though your side has one.
                     return nullptr;
                 }
                 auto engine = std::make_unique<SinkEngine>();
                 test.you = engine.get();
                 return engine;
             };
             test.make();
         },
         Failure::noCallAudio()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointers still name engines destroyed with the last case's recorder. They are
        // cleared so that a case which makes no sinks does not check them below, and the count
        // goes back so that side 0 is the call again.
        call = you = nullptr;
        made = 0;
        microphoneGranted = true;
        c.arrange(*this);
        const auto answer = start();
        // First that an answer came, then that it is a failure; reading the error of a success is
        // not allowed.
        ASSERT_TRUE(answer);
        ASSERT_FALSE(answer->has_value());
        EXPECT_EQ(answer->error(), c.expected);
        // Nothing keeps running after a failed start.
        EXPECT_FALSE(recorder->feed(TranscriptSpeaker::call));
        EXPECT_FALSE(recorder->feed(TranscriptSpeaker::you));
        // Both engines are looked at, since the side that did not fail may already have been
        // started.
        for (SinkEngine* engine : {call, you}) {
            if (engine) {
                EXPECT_FALSE(engine->isRunning());
            }
        }
        EXPECT_FALSE(recorder->capture()->isRunning());
        // Destroyed before the next case replaces the streams and engines.
        recorder.reset();
    }
}

// The shared maker resolves the user's engine for dictation; call audio never goes to an
// external engine.
TEST(RecorderEngines, AnExternalEngineFromTheSharedMakerIsRefused) {
    struct Case {
        const char* name;
        // An empty function stands for having no maker at all, which the wrapper has to accept and
        // answer with no engine.
        std::function<std::unique_ptr<DictationEngine>()> shared;
        std::optional<QString> engine;
    };
    const auto engineWithID = [](const char* id) {
        return [id]() -> std::unique_ptr<DictationEngine> { return std::make_unique<SinkEngine>(QString::fromLatin1(id)); };
    };
    const Case cases[] = {
        {"on-device", engineWithID("apple.sfSpeech"), QStringLiteral("apple.sfSpeech")},
        {"external", engineWithID("external"), std::nullopt},
        {"no maker", {}, std::nullopt},
        {"maker gives none", [] { return std::unique_ptr<DictationEngine>(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrapper is called as the recorder would call it: it takes the shared maker and gives
        // back a maker that leaves out the external engine.
        const auto made = TranscriptSessionRecorder::withoutExternalEngines(c.shared)(DictationPurpose::callTranscript);
        // A missing engine becomes an empty optional, so one comparison covers refusals and
        // engines that are let through.
        EXPECT_EQ(made ? std::optional(made->id()) : std::nullopt, c.engine);
    }
}

TEST_F(RecorderTest, RequestsAreForCallTranscriptsOnEachSidesTrack) {
    makeWithSinks();
    const auto answer = start();
    ASSERT_TRUE(answer && answer->has_value());
    // Both sides ask for the transcript purpose, not for ordinary dictation.
    EXPECT_EQ(purposes, (std::vector{DictationPurpose::callTranscript, DictationPurpose::callTranscript}));
    ASSERT_TRUE(call->lastRequest && you->lastRequest);
    // The track name is what tells the two requests apart; both ask for audio that is fed in from
    // outside.
    EXPECT_EQ(call->lastRequest->audioInput, DictationAudioInput::external(QStringLiteral("call")));
    EXPECT_EQ(you->lastRequest->audioInput, DictationAudioInput::external(QStringLiteral("you")));
    EXPECT_EQ(call->lastRequest->mode, DictationMode::plain);
    EXPECT_EQ(call->lastRequest->context.bundleID, QStringLiteral("us.zoom.xos"));
    EXPECT_TRUE(recorder->capture()->isRunning());
    // The initial save.
    ASSERT_TRUE(onDisk().has_value());
    // The file exists from the start but has no end yet, which marks the session as still running.
    EXPECT_FALSE(onDisk()->endedAt);
}

TEST_F(RecorderTest, AStopWhileTheEnginesStartEndsTheStartCancelled) {
    makeWithSinks();
    std::optional<Expected> answer;
    // Calls the recorder directly because the start helper would settle and let the start run to
    // its end.
    recorder->start([&answer](Expected result) { answer = result; });
    // The availability answers later: the stop comes first.
    const auto stopped = stop(false);
    // The stop is answered with no document, since none was to be saved.
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(*stopped);
    // The start that was cut short must still answer, and with a cancellation, so that its caller
    // is not left waiting.
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), Failure::engine(DictationError::of(DictationError::Kind::cancelled)));
    EXPECT_FALSE(call->isRunning());
    EXPECT_FALSE(recorder->capture()->isRunning());
}

TEST_F(RecorderTest, MockEnginesStartWithoutSinks) {
    // Default mocks take no fed audio, yet the start accepts them and still runs the capture.
    engineFor = [](int) { return std::make_unique<MockDictationEngine>(); };
    make();
    const auto answer = start();
    ASSERT_TRUE(answer && answer->has_value());
    EXPECT_TRUE(recorder->capture()->isRunning());
    ASSERT_TRUE(recorder->feed(TranscriptSpeaker::call));
    // The mock's scripted greeting went in; audio has nowhere to go and is dropped.
    const auto microphone = streams->microphone();
    ASSERT_TRUE(microphone);
    // 480 frames at 48,000 a second are 10 milliseconds of sound. The delivery succeeds although
    // the engine behind that track has no sink.
    EXPECT_TRUE(streams->deliver(*microphone, testing::constantBuffer({48000, 1}, 480, 0.1f), kReferenceHost));
    settle();
    EXPECT_FALSE(recorder->recentTurns(20).empty());
}

TEST_F(RecorderTest, StopWithSaveDrainsEachEngineAtMostFourSeconds) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    call->say(QStringLiteral("before the stop"), true, 0.0, 1.0);
    settle();

    std::optional<std::optional<TranscriptDocument>> answer;
    // Calls the recorder directly because the test has to step through the drain before the answer
    // comes.
    recorder->stop(true, [&answer](CallTranscriptRecorder::Stopped stopped) { answer = std::move(stopped.document); });
    settle();
    // The capture stops first, so no new audio arrives while the engines finish what they already
    // have.
    EXPECT_FALSE(recorder->capture()->isRunning());
    // The call side is draining: what it still says counts.
    call->say(QStringLiteral("while draining"), true, 1.0, 2.0);
    settle();
    EXPECT_EQ(call->finishes, 1);
    // The sides drain one after the other: yours is not asked to finish until the call side is
    // done.
    EXPECT_EQ(you->finishes, 0);
    // Just short of the limit: 3.9 seconds must not cancel yet, and the next 0.1 makes it 4.
    timers.advance(3.9);
    settle();
    EXPECT_EQ(call->cancels, 0);
    timers.advance(0.1);
    settle();
    // The bound passed: cancelled, then the other side drains the same way.
    EXPECT_EQ(call->cancels, 1);
    EXPECT_EQ(you->finishes, 1);
    you->say(QStringLiteral("my last words"), true, 0.5, 1.5);
    // Ends your side within its own time, so it is finished normally and needs no cancel.
    you->endRun(DictationEvent::finished());
    // The answer comes once the store has written it.
    ASSERT_TRUE(testing::waitFor([&] {
        settle();
        return answer.has_value();
    }));
    ASSERT_TRUE(*answer);
    // Turns are ordered by when they began, not by when they were delivered: 0.0, 0.5 and 1.0,
    // although the line at 0.5 came last.
    EXPECT_EQ(texts((*answer)->turns),
              (QStringList{QStringLiteral("before the stop"), QStringLiteral("my last words"),
                           QStringLiteral("while draining")}));
    EXPECT_TRUE((*answer)->endedAt);
    const auto saved = onDisk();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->turns.size(), 3u);
    EXPECT_TRUE(saved->endedAt);
    // A second stop does nothing.
    const int saves = store->saves;
    const auto again = stop(true);
    // The second stop still answers, but without a document, and the save count shows that nothing
    // was written again.
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);
    EXPECT_EQ(store->saves, saves);
}

// A recogniser behind on a busy machine is cut off by the bound before it says its last
// words as final: what it showed of them is saved, and one that finished in time keeps
// only its final words.
TEST_F(RecorderTest, ARecogniserCutOffWhileDrainingKeepsItsPartialLine) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    // Three kinds of line are set up: a final one, a partial one whose engine will be cut off, and
    // a partial one whose engine will finish in time.
    call->say(QStringLiteral("said in full"), true, 0.0, 1.0);
    call->say(QStringLiteral("and then the last wor"), false, 1.0, 2.0);
    you->say(QStringLiteral("my partial"), false, 0.5, 1.5);
    settle();

    std::optional<std::optional<TranscriptDocument>> answer;
    recorder->stop(true, [&answer](CallTranscriptRecorder::Stopped stopped) { answer = std::move(stopped.document); });
    settle();
    // Uses up the call side's whole four seconds, so it is cancelled and your side begins to
    // drain.
    timers.advance(4.0);
    settle();
    ASSERT_EQ(call->cancels, 1);
    ASSERT_EQ(you->finishes, 1);
    // Covers the same 0.5 to 1.5 seconds as the partial line, so it must replace that line and not
    // stand beside it.
    you->say(QStringLiteral("my final words"), true, 0.5, 1.5);
    you->endRun(DictationEvent::finished());
    ASSERT_TRUE(testing::waitFor([&] {
        settle();
        return answer.has_value();
    }));
    ASSERT_TRUE(*answer);
    EXPECT_EQ(texts((*answer)->turns), (QStringList{QStringLiteral("said in full"), QStringLiteral("my final words"),
                                                    QStringLiteral("and then the last wor")}));
    const auto saved = onDisk();
    ASSERT_TRUE(saved.has_value());
    // What the stop hands back and what is on disk must be the same lines in the same order.
    EXPECT_EQ(texts(saved->turns), texts((*answer)->turns));
}

TEST_F(RecorderTest, DiscardIgnoresLaterResultsAndDeletes) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    ASSERT_TRUE(onDisk().has_value());
    // Taken after the start has settled, so changes made by starting do not count.
    const int changesBefore = changes;
    // Not settled before the stop, so the line is still waiting in the stream when the discard
    // comes.
    call->say(QStringLiteral("late words"), true, 0.0, 1.0);
    const auto answer = stop(false);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(changes, changesBefore);
    EXPECT_EQ(call->cancels, 1);
    // A discard cancels at once and does not drain, because results that come later would be
    // thrown away anyway.
    EXPECT_EQ(call->finishes, 0);
    EXPECT_TRUE(recorder->recentTurns(20).empty());
    EXPECT_FALSE(onDisk().has_value());
    EXPECT_EQ(store->removals, 1);
    // The session's folder has to go as well, not just the file in it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root.path().toStdString()) / testing::kSessionID.toStdString()));
}

TEST_F(RecorderTest, TheUsersOwnDictationIsLeftOut) {
    makeWithSinks();
    // Finished before the session: stays. Finished after its start: excluded at once.
    bus.setDictationActive(true, kStart.addSecs(-60));
    bus.setDictationActive(false, kStart.addSecs(-50));
    bus.setDictationActive(true, kStart.addSecs(2));
    bus.setDictationActive(false, kStart.addSecs(4));
    // Moves to ten seconds after kStart, so the dictation from second 2 to 4 is already over when
    // the recorder starts.
    clock.advance(10);
    ASSERT_TRUE(start()->has_value());
    // 2.0 to 3.5 lies inside the dictation from 2 to 4 and is dropped, while 6.0 to 7.0 lies
    // outside and stays.
    you->say(QStringLiteral("dictated words"), true, 2.0, 3.5);
    you->say(QStringLiteral("spoken to the call"), true, 6.0, 7.0);
    settle();
    EXPECT_EQ(texts(recorder->assembler().turns()), QStringList{QStringLiteral("spoken to the call")});

    // A dictation going on now: the "you" side is cut from its start.
    bus.setDictationActive(true, kStart.addSecs(11));
    clock.advance(2);
    // This line begins at 11.2, after the dictation that began at 11 and has no end yet, so it is
    // dropped without waiting for the end. The call's line at the same time stays, since the other
    // person was not dictating.
    you->say(QStringLiteral("typing by voice"), true, 11.2, 12.0);
    call->say(QStringLiteral("the call goes on"), true, 11.2, 12.0);
    settle();
    EXPECT_EQ(texts(recorder->assembler().turns()),
              (QStringList{QStringLiteral("spoken to the call"), QStringLiteral("the call goes on")}));
    // Counts "dictated words" and "typing by voice"; both came from your side.
    EXPECT_EQ(recorder->assembler().droppedDictation(), 2);
}

TEST_F(RecorderTest, ASideStartsWhereItsFirstBufferArrived) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    const auto microphone = streams->microphone();
    ASSERT_TRUE(microphone);
    // The first microphone buffer comes 800,000,000 nanoseconds after the reference, which is 0.8
    // seconds.
    ASSERT_TRUE(streams->deliver(*microphone, testing::constantBuffer({48000, 1}, 480, 0.1f),
                                 kReferenceHost + 800'000'000));
    settle();
    EXPECT_GT(you->fedFrames.load(), 0);
    you->say(QStringLiteral("hello"), true, 0.0, 0.5);
    settle();
    ASSERT_EQ(recorder->assembler().turns().size(), 1u);
    // The engine counts from its first audio and says 0.0. The recorder adds the 0.8 seconds that
    // passed before that audio, so the turn starts at 0.8 in the session.
    EXPECT_NEAR(recorder->assembler().turns()[0].start, 0.8, 1e-9);
}

// The controller learns from the first sound of the call that system audio may be recorded.
TEST_F(RecorderTest, CaptureEventsReachTheController) {
    makeWithSinks();
    std::vector<CallAudioCapture::Event> events;
    // Set before the start, so no event can come before there is someone to take it.
    recorder->onCaptureEvent = [&events](CallAudioCapture::Event event) { events.push_back(event); };
    ASSERT_TRUE(start()->has_value());
    const auto callStream = streams->streamOf(10);
    ASSERT_TRUE(callStream);
    // 2400 frames of 0.2, so the track carries a signal and not just zeros.
    ASSERT_TRUE(streams->deliver(*callStream, testing::constantBuffer(CallAudioCapture::kCallFormat, 2400, 0.2f),
                                 kReferenceHost));
    ASSERT_TRUE(testing::waitFor([&] {
        settle();
        return !events.empty();
    }));
    EXPECT_EQ(events.front(), CallAudioCapture::Event::callTrackAudible);
}

TEST_F(RecorderTest, FinalLinesWithinTenSecondsMakeOneCheckpoint) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    // The baseline includes the first save made at the start, so the checks below count
    // checkpoints alone.
    const int initial = store->saves;
    call->say(QStringLiteral("one"), true, 0.0, 1.0);
    call->say(QStringLiteral("two still partial"), false, 1.0, 2.0);
    settle();
    // Halfway to the checkpoint a second final line comes. It must neither push the checkpoint
    // back nor ask for one of its own.
    timers.advance(5);
    you->say(QStringLiteral("three"), true, 2.0, 3.0);
    settle();
    timers.advance(5);
    settle();
    // Ten seconds after the first line both final lines go out in a single save.
    EXPECT_EQ(store->saves, initial + 1);
    const auto saved = onDisk();
    ASSERT_TRUE(saved.has_value());
    // The partial line is left out of the checkpoint, since its words may still change.
    EXPECT_EQ(texts(saved->turns), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
    // With nothing new said, a further 30 seconds bring no save.
    timers.advance(30);
    settle();
    EXPECT_EQ(store->saves, initial + 1);
}

// A star from the live view flips the final line's mark and reaches the disk with the
// next checkpoint; a partial line or an unknown id has none to flip.
TEST_F(RecorderTest, AStarredLineIsSavedWithTheNextCheckpoint) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    call->say(QStringLiteral("keep this"), true, 0.0, 1.0);
    you->say(QStringLiteral("still talking"), false, 1.0, 2.0);
    settle();
    // Lets the checkpoint for the spoken line pass first, so the save counted later is the one for
    // the star.
    timers.advance(10);
    settle();
    const auto turns = recorder->recentTurns(10);
    const auto line = std::ranges::find(turns, QStringLiteral("keep this"), &TranscriptTurn::text);
    const auto partial = std::ranges::find(turns, QStringLiteral("still talking"), &TranscriptTurn::text);
    ASSERT_NE(line, turns.end());
    // Holds whether or not the recent turns list the partial line: if it is there, starring it
    // must be refused.
    EXPECT_FALSE(partial != turns.end() && recorder->toggleStar(partial->id));
    EXPECT_FALSE(recorder->toggleStar(Uuid::random()));
    const int before = store->saves;
    // Works on the id found before the checkpoint wait was over, in a list that is a copy, so the
    // recorder looks the line up itself.
    ASSERT_TRUE(recorder->toggleStar(line->id));
    // The test asks for the checkpoint itself, and the star then reaches the disk ten seconds
    // later.
    recorder->scheduleCheckpoint();
    timers.advance(10);
    settle();
    EXPECT_EQ(store->saves, before + 1);
    const auto saved = onDisk();
    ASSERT_TRUE(saved.has_value());
    // The partial line is still not on disk; the starred line is the single turn saved.
    ASSERT_EQ(saved->turns.size(), 1u);
    EXPECT_TRUE(saved->turns.front().starred);
}

TEST_F(RecorderTest, OnlyRealEngineFailuresAreReported) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    // A cancellation is an expected end of a run, so it must not reach onFailure.
    call->yield(DictationEvent::failed(DictationError::of(DictationError::Kind::cancelled)));
    settle();
    EXPECT_TRUE(failures.empty());
    // A failure of the engine itself is passed on with its text unchanged.
    you->yield(DictationEvent::failed(DictationError::engine(QStringLiteral("pocketsphinx#3"))));
    settle();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], Failure::engine(DictationError::engine(QStringLiteral("pocketsphinx#3"))));
}

TEST_F(RecorderTest, PauseDrainsSavesAndResumeStartsAgain) {
    makeWithSinks();
    // With holdFinish off each engine ends as soon as it is asked, so the drain needs no timers.
    // It is read when finish is called, so setting it for your side after the start is soon
    // enough.
    call->holdFinish = false;
    ASSERT_TRUE(start()->has_value());
    you->holdFinish = false;
    call->say(QStringLiteral("said"), true, 0.0, 1.0);
    call->say(QStringLiteral("half"), false, 1.0, 2.0);
    settle();
    bool paused = false;
    // The callback comes after the drain and the checkpoint, which is why the test may read the
    // disk straight after it.
    recorder->pause([&paused] { paused = true; });
    settle();
    // Once the checkpoint is written.
    ASSERT_TRUE(testing::waitFor([&paused] { return paused; }));
    EXPECT_FALSE(recorder->feed(TranscriptSpeaker::call));
    // The partial "half" is gone: its engine finished in time without making it final. A line cut
    // off by the time limit would have been kept.
    EXPECT_EQ(texts(recorder->recentTurns(20)), QStringList{QStringLiteral("said")});
    EXPECT_EQ(texts(onDisk()->turns), QStringList{QStringLiteral("said")});

    std::optional<Expected> resumed;
    recorder->resume([&resumed](Expected result) { resumed = result; });
    settle();
    ASSERT_TRUE(resumed);
    ASSERT_TRUE(resumed->has_value()) << resumed->error().message().toStdString();
    // `call` still points at the engine made at first, so resuming begins a new run on it and does
    // not make another engine.
    EXPECT_TRUE(call->isRunning());
    EXPECT_TRUE(recorder->capture()->isRunning());
}

// A disk with no room: the first save's failure is reported with the system's reason, saves
// are tried again while the session runs, the notice goes once one works, and a stop whose
// save is refused answers the document with the failure and never logs it as saved.
TEST_F(RecorderTest, ARefusedSaveIsReportedTriedAgainAndNeverLoggedAsSaved) {
    // Shared with the write function, which outlives this line inside the store, and atomic
    // because the worker may write on another thread than the test.
    auto full = std::make_shared<std::atomic<bool>>(true);
    FileOps ops = FileOps::system();
    // The original write is captured before it is replaced, so writes go through to the real
    // system again once there is room.
    ops.write = [full, write = ops.write](int fd, const void* data, std::size_t size) -> ssize_t {
        if (*full) {
            errno = ENOSPC;
            return -1;
        }
        return write(fd, data, size);
    };
    // Has to happen before the recorder is built, since make hands it the store of that moment.
    store = std::make_shared<CountingStore>(root.path().toStdString(), ops);
    makeWithSinks();
    std::vector<std::optional<QString>> problems;
    recorder->onSaveProblem = [&problems](const std::optional<QString>& problem) { problems.push_back(problem); };
    ASSERT_TRUE(start()->has_value());
    // The refusal arises in the worker and is then posted back, so both steps are needed before
    // the problem can be seen.
    store->worker.waitUntilIdle();
    settle();
    ASSERT_EQ(problems.size(), 1u);
    ASSERT_TRUE(problems[0]);
    // The text comes from the error code set by the failing write, ENOSPC.
    EXPECT_TRUE(problems[0]->contains(QStringLiteral("No space left on device"))) << problems[0]->toStdString();

    // Tried again without a new line; still refused, so nothing new is reported.
    const int saves = store->saves;
    timers.advance(TranscriptSessionRecorder::checkpointDelay);
    store->worker.waitUntilIdle();
    settle();
    EXPECT_EQ(store->saves, saves + 1);
    // The same problem is not reported twice, though the save was tried again.
    EXPECT_EQ(problems.size(), 1u);
    // Room again: the next try works and the notice goes.
    *full = false;
    timers.advance(TranscriptSessionRecorder::checkpointDelay);
    store->worker.waitUntilIdle();
    settle();
    ASSERT_EQ(problems.size(), 2u);
    // An empty value tells the listener that saving works again and its notice can go.
    EXPECT_FALSE(problems[1]);
    EXPECT_TRUE(onDisk().has_value());

    *full = true;
    // The disk is full again by now. Both engines finish at once, so the stop gets to its save
    // without waiting for the drain limit.
    call->holdFinish = false;
    you->holdFinish = false;
    call->say(QStringLiteral("said before the stop"), true, 0.0, 1.0);
    settle();
    // Starts listening after the checkpoint that worked, so just the lines logged by the stop are
    // looked at.
    testing::TranscriptLogTrap log;
    // Keeps the whole result and not just the document, because the failure travels beside it.
    std::optional<CallTranscriptRecorder::Stopped> stopped;
    recorder->stop(true, [&stopped](CallTranscriptRecorder::Stopped result) { stopped = std::move(result); });
    ASSERT_TRUE(testing::waitFor([&] {
        settle();
        return stopped.has_value();
    }));
    // The document is handed over even though it could not be written, so the lines are not lost
    // to the caller.
    ASSERT_TRUE(stopped->document);
    EXPECT_EQ(texts(stopped->document->turns), QStringList{QStringLiteral("said before the stop")});
    ASSERT_TRUE(stopped->saveFailure);
    EXPECT_TRUE(std::ranges::none_of(log.lines, [](const std::string& line) { return line.find(" saved,") != line.npos; }));
    EXPECT_FALSE(onDisk()->endedAt) << "the file on disk is the earlier checkpoint";
}

// Quitting mid-sentence: the lines still being heard are saved with the rest, as final lines.
TEST_F(RecorderTest, AbandonSavesTheLinesStillBeingHeard) {
    makeWithSinks();
    ASSERT_TRUE(start()->has_value());
    call->say(QStringLiteral("a whole sentence"), true, 0.0, 1.0);
    you->say(QStringLiteral("and one still"), false, 1.5, 2.0);
    settle();
    // No settling follows: quitting leaves no event loop to rely on, so the save may not depend on
    // posted answers.
    recorder->abandon();
    const auto saved = onDisk();
    ASSERT_TRUE(saved.has_value());
    // The transcript is closed as by a normal stop, not left open like a checkpoint.
    EXPECT_TRUE(saved->endedAt);
    // finalTurns leaves out partial lines, so finding "and one still" here shows that it was made
    // final.
    EXPECT_EQ(texts(saved->finalTurns()), (QStringList{QStringLiteral("a whole sentence"), QStringLiteral("and one still")}));
}

// Fifteen seconds after a start with no sound from the call (no stream plays, or only
// zeros) the call side reads silent; a call heard by then does not.
TEST_F(RecorderTest, NoSoundFromTheCallFifteenSecondsAfterTheStartReadsSilent) {
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "sound came" : "no sound");
        makeWithSinks();
        std::vector<CallAudioCapture::Event> events;
        recorder->onCaptureEvent = [&events](CallAudioCapture::Event event) { events.push_back(event); };
        ASSERT_TRUE(start()->has_value());
        if (sound) {
            // 4800 frames of 0.2 count as sound from the call and must keep the silent event away
            // for good.
            streams->deliver(*streams->streamOf(10), testing::constantBuffer(CallAudioCapture::kCallFormat, 4800, 0.2f),
                             kReferenceHost);
            settle();
        }
        // The limit is 15 seconds: at 14.9 nothing may be reported yet, and 0.2 more makes 15.1.
        timers.advance(14.9);
        settle();
        EXPECT_EQ(std::ranges::count(events, CallAudioCapture::Event::callTrackSilent), 0);
        timers.advance(0.2);
        settle();
        EXPECT_EQ(std::ranges::count(events, CallAudioCapture::Event::callTrackSilent), sound ? 0 : 1);
        // Destroyed while `events`, which its callback writes to, still exists, and before the
        // next round builds a new recorder.
        recorder.reset();
    }
}

}  // namespace recorder_test
}  // namespace
}  // namespace orbly
