/*
 * Drives the dictation engine through whole runs with a scripted recogniser, fake captures, fake
 * audio devices and a clock the test moves. `begin` opens a capture and asks the recogniser to
 * start; `started` or the backend's `autoStart` answers that request. `finish` stops the
 * microphone, waits for the start if it is still pending, and then waits for the recogniser's end,
 * while `cancel` ends the run at once. The tests check that a run gives its log one terminal event
 * whichever of these overlap, and that callbacks left over from an ended run change nothing.
 * Callbacks and events pass through the event loop, hence the many `settle` calls.
 */
#include "tests/app/dictation/engine_fixture.h"

#include "kit/dictation/dictation_engine_kind.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;
using Kind = DictationEvent::Kind;
using ErrorKind = DictationError::Kind;

// The recogniser's format in the feed test, where it is both the answer to the start and the
// format the forwarded buffer must have.
const platform::AudioFormat kSixteenKMono{16000, 1};

// Takes its fakes from `EngineFixture`. The engine is destroyed first and the event loop is run
// after it, so that whatever the engine's end has queued runs while those fakes still exist.
class CapturingDictationEngineTest : public ::testing::Test, public EngineFixture {
protected:
    ~CapturingDictationEngineTest() override {
        engine.reset();
        settle();
    }
};

TEST_F(CapturingDictationEngineTest, OnlyARefusedMicrophoneStopsTheStart) {
    // Permission that was not asked for yet does not stop a start; restricted and denied do.
    // External input needs no microphone, so even a denied one lets it begin.
    const struct {
        MicrophoneAuthorization status;
        DictationAudioInput input;
        bool begins;
    } cases[] = {
        {MicrophoneAuthorization::notDetermined, DictationAudioInput::microphone(), true},
        {MicrophoneAuthorization::authorized, DictationAudioInput::microphone(), true},
        {MicrophoneAuthorization::restricted, DictationAudioInput::microphone(), false},
        {MicrophoneAuthorization::denied, DictationAudioInput::microphone(), false},
        {MicrophoneAuthorization::denied, DictationAudioInput::external(QStringLiteral("call")), true},
    };
    for (const auto& c : cases) {
        authorization = c.status;
        const std::size_t capturesBefore = captures.size();
        auto stream = engine->begin(request(DictationPurpose::dictation, c.input));
        // The row's index in the table, worked out from its address, which names the failing case
        // in the output.
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(stream.has_value(), c.begins) << row;
        EXPECT_EQ(engine->isRunning(), c.begins) << row;
        if (!c.begins) {
            EXPECT_EQ(stream.error(), DictationError::permissionDenied(SystemPermission::microphone)) << row;
            EXPECT_EQ(captures.size(), capturesBefore) << "no capture is made: " << row;
        }
        // Each row needs an idle engine, since a `begin` during a run is refused as busy. Where
        // the row did not begin, this cancels an engine that has no run.
        engine->cancel();
    }
}

TEST_F(CapturingDictationEngineTest, ACaptureThatCannotStartFailsBeginAndLeavesTheEngineIdle) {
    // Ducking is on and output device 7 has a volume that can be set, so a run that got as far as
    // ducking would show up in `objects.writes`. Without this setup the check for no writes would
    // prove nothing.
    settings.setValue(DictationEngineDefaultsKey::ducking, true);
    objects.set(platform::kAudioSystemObject, {platform::AudioSelector::defaultOutput}, std::uint32_t{7});
    objects.set(7, {platform::AudioSelector::uid}, QStringLiteral("speakers"));
    objects.set(7, {platform::AudioSelector::virtualMainVolume, platform::AudioScope::output, 0}, 0.5f, true);
    captureStartError = DictationError::of(ErrorKind::microphoneBusy);

    auto failed = engine->begin(request());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), DictationError::of(ErrorKind::microphoneBusy));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(backend->starts, 0);
    EXPECT_TRUE(objects.writes.empty()) << "nothing ducked";
    // The failed attempt has used up generation 1, so the next run is number 2. A `begin` refused
    // because a run is active does not count.
    EXPECT_EQ(engine->runGeneration(), 1);

    captureStartError.reset();
    EventLog log;
    begin(log);
    EXPECT_EQ(engine->runGeneration(), 2);
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(CapturingDictationEngineTest, ReadsTheBluetoothSwitchForEachCapture) {
    // The switch changes between two runs of the same engine, so a value read once when the engine
    // was made would give the same answer twice.
    for (bool allow : {false, true}) {
        settings.setValue(DictationEngineDefaultsKey::allowBluetoothMicrophone, allow);
        EventLog log;
        begin(log);
        engine->cancel();
    }
    EXPECT_EQ(allowBluetoothAsked, (std::vector<bool>{false, true}));
}

TEST_F(CapturingDictationEngineTest, StopRightAfterBeginWaitsForTheStartAndDrainsHeldAudioBeforeTheEnd) {
    // With `autoEnd` off, the recogniser's end stays open until `completeEnd`, which lets the test
    // look at the engine between the two.
    backend->autoEnd = false;
    EventLog log;
    auto stream = begin(log);
    // The start has not been answered yet, so these 20 buffers have to be held. At 20 ms each they
    // are 0.4 s of speech, enough for the run to end as finished and not as noSpeech.
    for (int i = 0; i < 20; ++i) {
        capture->deliver(speech());
    }
    bool finished = false;
    engine->finish([&finished] { finished = true; });
    settle();
    EXPECT_FALSE(captures.back()->running) << "the microphone stops at once";
    EXPECT_EQ(backend->ends, 0) << "the end waits for the start";
    EXPECT_TRUE(engine->isRunning());

    started();
    EXPECT_EQ(backend->ends, 1);
    // Counted at the moment the end was requested: had the end overtaken the held audio, the
    // number would be below 20.
    EXPECT_EQ(backend->appendedAtEnd, 20u) << "held audio reaches the recogniser before its end";
    backend->completeEnd();
    settle();

    EXPECT_TRUE(finished);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(log.kinds().front(), Kind::ready);
    EXPECT_EQ(log.events.back().kind, Kind::finished);
    EXPECT_EQ(log.terminalCount(), 1);
    EXPECT_TRUE(log.ended);
}

TEST_F(CapturingDictationEngineTest, AFailedStartEndsTheRunOnceAndALaterStopAddsNothing) {
    EngineLogCapture logs;
    EventLog log;
    auto stream = begin(log);
    // A system error is reported as its domain and code joined by `#`, so "pulse" and 3 become
    // engine("pulse#3") in the event and in the log line.
    backend->completeStart(std::unexpected(RecognitionStartError{RecognitionSystemError{QStringLiteral("pulse"), 3}}));
    settle();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(backend->cancels, 1);

    // The run is already over, yet the caller of `finish` still has to get its completion, and the
    // stream must not get a second terminal event.
    bool finished = false;
    engine->finish([&finished] { finished = true; });
    settle();
    EXPECT_TRUE(finished);
    ASSERT_EQ(log.terminalCount(), 1);
    EXPECT_EQ(log.events.back(), DictationEvent::failed(DictationError::engine(QStringLiteral("pulse#3"))));
    EXPECT_TRUE(logs.lines.contains(QStringLiteral("run failed: engine(pulse#3)")))
        << logs.lines.join('\n').toStdString();
}

TEST_F(CapturingDictationEngineTest, StopWhileTheStartFailsEndsWithTheStartsError) {
    EventLog log;
    auto stream = begin(log);
    bool finished = false;
    engine->finish([&finished] { finished = true; });
    // `finish` was waiting for this start. Since the start fails there is nothing to end, so the
    // recogniser is never asked for an end and the start's own error becomes the run's result.
    backend->completeStart(std::unexpected(RecognitionStartError{DictationError::of(ErrorKind::localeUnavailable)}));
    settle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(backend->ends, 0);
    EXPECT_EQ(log.kinds(), (std::vector<Kind>{Kind::failed}));
    EXPECT_EQ(log.events.back().error, DictationError::of(ErrorKind::localeUnavailable));
}

TEST_F(CapturingDictationEngineTest, OverlappingStopsEndTheRunOnce) {
    // The start answers by itself and names no format of its own.
    backend->autoStart = std::optional<platform::AudioFormat>{};
    EventLog log;
    auto stream = begin(log);
    settle();
    capture->deliver(speech());
    // Both callers must be answered although the run ends once; a second `finish` that replaced
    // the first one's completion would leave this at 1.
    int completions = 0;
    engine->finish([&completions] { ++completions; });
    engine->finish([&completions] { ++completions; });
    settle();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(log.terminalCount(), 1);
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(CapturingDictationEngineTest, AFailureOfAnEarlierRunIsIgnored) {
    EventLog first;
    auto firstStream = begin(first);
    started();
    // The callbacks are copied while the first run is alive, because the second `begin` gives the
    // backend and the capture new ones. Calling the copies later plays the part of a recogniser
    // and a microphone that answer too late.
    const RecognitionSink oldSink = backend->sink;
    platform::FakeDictationAudioCapture* oldCapture = capture;
    const auto oldFailure = oldCapture->onFailure;
    engine->cancel();

    EventLog second;
    auto secondStream = begin(second);
    started();
    // A failure from the recogniser, a failure from the capture and a segment, all belonging to
    // the first run. None may reach the second one, which has had no audio either and so has an
    // empty log.
    oldSink.failure(DictationError::engine(QStringLiteral("late")));
    oldFailure(DictationError::of(ErrorKind::microphoneBusy));
    oldSink.segment({QStringLiteral("stale"), true, std::nullopt, std::nullopt, std::nullopt});
    settle();

    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(second.terminalCount(), 0);
    EXPECT_TRUE(second.events.empty());
    EXPECT_EQ(first.kinds(), (std::vector<Kind>{Kind::failed}));
    EXPECT_EQ(first.events.back().error, DictationError::of(ErrorKind::cancelled));
}

TEST_F(CapturingDictationEngineTest, TheEndDependsOnPurposeAndHeardSpeech) {
    // A call transcript finishes normally even when it heard nothing. A dictation needs enough
    // speech: 50 buffers of noise do not count, 8 speech buffers of 20 ms are 0.16 s and fall
    // short, and 10 make 0.2 s and pass.
    const struct {
        DictationPurpose purpose;
        std::vector<platform::AudioBuffer> audio;
        DictationEvent end;
    } cases[] = {
        {DictationPurpose::callTranscript, {}, DictationEvent::finished()},
        {DictationPurpose::callTranscript, std::vector<platform::AudioBuffer>(20, noise()), DictationEvent::finished()},
        {DictationPurpose::dictation, std::vector<platform::AudioBuffer>(50, noise()),
         DictationEvent::failed(DictationError::of(ErrorKind::noSpeech))},
        {DictationPurpose::dictation, std::vector<platform::AudioBuffer>(8, speech()),
         DictationEvent::failed(DictationError::of(ErrorKind::noSpeech))},  // 0.16 s: not enough
        {DictationPurpose::dictation, std::vector<platform::AudioBuffer>(10, speech()), DictationEvent::finished()},
    };
    backend->autoStart = std::optional<platform::AudioFormat>{};
    for (const auto& c : cases) {
        EventLog log;
        // All rows run on one engine, so each one also shows that the run before it left the
        // engine ready to begin again.
        auto stream = begin(log, request(c.purpose));
        settle();
        for (const auto& buffer : c.audio) {
            capture->deliver(buffer);
        }
        engine->finish({});
        settle();
        const int row = static_cast<int>(&c - cases);
        ASSERT_FALSE(log.events.empty()) << row;
        EXPECT_EQ(log.events.back(), c.end) << row;
        EXPECT_EQ(log.terminalCount(), 1) << row;
    }
}

TEST_F(CapturingDictationEngineTest, ARecogniserThatNeverFinalisesEndsTheRunFourSecondsAfterStop) {
    EngineLogCapture logs;
    backend->autoEnd = false;
    EventLog log;
    // A call transcript, because it ends as finished without any speech; a dictation that heard
    // nothing would end with engineTookTooLong here.
    auto stream = begin(log, request(DictationPurpose::callTranscript));
    started();
    bool finished = false;
    engine->finish([&finished] { finished = true; });
    // Just short of the limit the run must still be waiting; the next 0.1 s completes the 4.0 s
    // counted from `finish`. The test's own timers move, so no real time passes.
    timers.advance(3.9);
    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(finished);

    timers.advance(0.1);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_TRUE(finished);
    EXPECT_EQ(log.kinds(), (std::vector<Kind>{Kind::finished}));
    EXPECT_TRUE(logs.lines.contains(QStringLiteral("recogniser didn't finalise in 4 s")));
    EXPECT_TRUE(logs.lines.contains(QStringLiteral("finalised in 4000 ms (engine scripted)")))
        << logs.lines.join('\n').toStdString();

    // The recogniser's late answer changes nothing.
    backend->completeEnd();
    settle();
    EXPECT_EQ(log.terminalCount(), 1);
}

// A dictation whose engine ran out of time keeps what it heard, its last partial too, and
// one that heard nothing says the engine was slow, not that nobody spoke.
TEST_F(CapturingDictationEngineTest, ADictationEngineOutOfTimeKeepsItsPartialOrSaysItWasTooSlow) {
    backend->autoStart = std::optional<platform::AudioFormat>{};
    backend->autoEnd = false;
    for (const bool partial : {true, false}) {
        SCOPED_TRACE(partial);
        EventLog log;
        auto stream = begin(log, request(DictationPurpose::dictation));
        settle();
        // 10 buffers of 20 ms are 0.2 s, enough speech in both rounds. The second round's error
        // therefore comes from the missing text and not from a silent speaker.
        for (int i = 0; i < 10; ++i) {
            capture->deliver(speech());
        }
        if (partial) {
            backend->sink.segment({QStringLiteral("said so far"), false, std::nullopt, std::nullopt, std::nullopt});
        }
        engine->finish({});
        settle();
        timers.advance(CapturingDictationEngine::finishTimeout);
        settle();
        ASSERT_FALSE(log.events.empty());
        if (partial) {
            ASSERT_GE(log.events.size(), 2u);
            // The event just before the terminal one. The partial was sent with `isFinal` false
            // and has to come again as a final segment, since no later one will replace it.
            const DictationEvent& last = log.events[log.events.size() - 2];
            ASSERT_EQ(last.kind, Kind::segment);
            EXPECT_TRUE(last.segment->isFinal);
            EXPECT_EQ(last.segment->text, QStringLiteral("said so far"));
            EXPECT_EQ(log.events.back(), DictationEvent::finished());
        } else {
            EXPECT_EQ(log.events.back(), DictationEvent::failed(DictationError::of(ErrorKind::engineTookTooLong)));
        }
        // Answers the end that is still open from this round before the next round begins on the
        // same backend.
        backend->completeEnd();
        settle();
    }
}

TEST_F(CapturingDictationEngineTest, SegmentsDuringTheFinalWaitComeBeforeTheEndAndLaterOnesNever) {
    backend->autoEnd = false;
    EventLog log;
    auto stream = begin(log, request(DictationPurpose::callTranscript, DictationAudioInput::external("call")));
    started();
    engine->finish({});
    settle();
    // The segment comes from another thread, and `completeEnd` is called before the event loop has
    // run again. The segment must still be logged ahead of the end.
    std::thread recogniser([sink = backend->sink] {
        sink.segment({QStringLiteral("last words"), true, std::nullopt, std::nullopt, std::nullopt});
    });
    recogniser.join();
    backend->completeEnd();
    settle();
    backend->sink.segment({QStringLiteral("too late"), true, std::nullopt, std::nullopt, std::nullopt});
    settle();

    ASSERT_EQ(log.kinds(), (std::vector<Kind>{Kind::segment, Kind::finished}));
    EXPECT_EQ(log.events[0].segment->text, QStringLiteral("last words"));
}

TEST_F(CapturingDictationEngineTest, FeedReachesOnlyARunWithExternalInput) {
    // Names a format, unlike the other automatic starts, so that the buffer fed in has to be
    // converted on its way to the recogniser.
    backend->autoStart = std::optional<platform::AudioFormat>{kSixteenKMono};
    // Four feeds at four moments: with no run, during a microphone run, during an external run,
    // and after that run has finished. Just the third may reach the recogniser, which is why one
    // buffer is expected at the end.
    engine->feed(speech(), 1);

    EventLog microphoneRun;
    auto microphoneStream = begin(microphoneRun);
    settle();
    engine->feed(speech(), 2);
    engine->cancel();
    EXPECT_TRUE(backend->appendedBuffers().empty());

    EventLog externalRun;
    auto externalStream = begin(externalRun, request(DictationPurpose::callTranscript,
                                                     DictationAudioInput::external(QStringLiteral("call"))));
    settle();
    // Fed from a thread of its own, as external audio need not come from the engine's thread. The
    // join makes sure the buffer was handed in before `finish`.
    std::thread feeder([this] { engine->feed(speech(), 3); });
    feeder.join();
    engine->finish({});
    settle();
    engine->feed(speech(), 4);
    settle();

    const auto appended = backend->appendedBuffers();
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_EQ(appended[0].format, kSixteenKMono) << "converted to the recogniser's format";
    EXPECT_EQ(externalRun.kinds(), (std::vector<Kind>{Kind::ready, Kind::level, Kind::finished}));
}

TEST_F(CapturingDictationEngineTest, ACaptureThatFailsDuringTheRunEndsItWithMicrophoneBusy) {
    EngineLogCapture logs;
    EventLog log;
    auto stream = begin(log);
    started();
    // The capture started well and breaks later, so the failure comes through its callback and not
    // as the result of `begin`. The recogniser is cancelled, not ended.
    capture->failRestart();
    settle();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(backend->cancels, 1);
    EXPECT_EQ(log.kinds(), (std::vector<Kind>{Kind::failed}));
    EXPECT_EQ(log.events.back().error, DictationError::of(ErrorKind::microphoneBusy));
    EXPECT_TRUE(logs.lines.contains(QStringLiteral("run failed: microphoneBusy")));
}

TEST_F(CapturingDictationEngineTest, BeginWhileRunningIsBusyAndLeavesTheRunAlone) {
    EventLog log;
    auto stream = begin(log);
    auto second = engine->begin(request());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), DictationError::of(ErrorKind::microphoneBusy));
    // The refused `begin` must not touch the first run: same engine state, same live capture, and
    // still generation 1.
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(captures.back()->running);
    EXPECT_EQ(engine->runGeneration(), 1);
}

TEST_F(CapturingDictationEngineTest, CancelEndsTheRunAtOnceAndStopThenAddsNothing) {
    backend->autoEnd = false;
    EventLog log;
    auto stream = begin(log);
    bool finished = false;
    engine->finish([&finished] { finished = true; });
    // `finish` is still waiting for the start when the cancel comes. The cancel has to answer that
    // caller, and the start that arrives afterwards must not lead to an end request.
    engine->cancel();
    started();
    settle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(backend->cancels, 1);
    EXPECT_EQ(backend->ends, 0);
    EXPECT_EQ(log.kinds(), (std::vector<Kind>{Kind::failed}));
    EXPECT_EQ(log.events.back().error, DictationError::of(ErrorKind::cancelled));
}

TEST_F(CapturingDictationEngineTest, LowersOtherAudioWhileListeningAndPutsItBackAtTheEnd) {
    using namespace platform;
    // Device 7 is the default output, with a volume that can be written. It is also in the device
    // list and has an identifier.
    const AudioAddress volume{AudioSelector::virtualMainVolume, AudioScope::output, 0};
    objects.set(kAudioSystemObject, {AudioSelector::defaultOutput}, std::uint32_t{7});
    objects.set(kAudioSystemObject, {AudioSelector::devices}, std::vector<std::uint32_t>{7});
    objects.set(7, {AudioSelector::uid}, QStringLiteral("speakers"));
    objects.set(7, volume, 0.5f, true);
    settings.setValue(DictationEngineDefaultsKey::ducking, true);
    backend->autoStart = std::optional<platform::AudioFormat>{};

    // The second run shows that the first restored the volume fully: ducking from a volume still
    // lowered would give a value well below 0.0889.
    for (int run = 0; run < 2; ++run) {
        EventLog log;
        auto stream = begin(log);
        settle();
        // 0.5 is lowered to about 0.178 of itself: 0.5 * 0.178 = 0.089.
        EXPECT_NEAR(*objects.readFloat32(7, volume), 0.0889f, 0.001f) << run;
        EXPECT_TRUE(ducking.outputDucked()) << run;
        engine->finish({});
        settle();
        EXPECT_FLOAT_EQ(*objects.readFloat32(7, volume), 0.5f) << run;
        EXPECT_FALSE(ducking.outputDucked()) << run;
        // The marker kept in the settings must go together with the ducking, so that nothing
        // stored still speaks of a lowered output after the run.
        EXPECT_FALSE(settings.hasStoredValue(DictationEngineDefaultsKey::duckingMarker)) << run;
    }
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

// Uses the fixture as a local object and not as a base, since the engine is destroyed in the
// middle of the test while the backend, the captures and the log live on.
TEST(CapturingDictationEngineLifetime, AnEngineThatGoesMidRunEndsItAndAnswersTheWaitingStop) {
    testing::EngineFixture fixture;
    fixture.backend->autoEnd = false;
    testing::EventLog log;
    auto stream = fixture.begin(log);
    fixture.backend->completeStart(std::optional<platform::AudioFormat>{});
    bool finished = false;
    fixture.engine->finish([&finished] { finished = true; });
    testing::settle();
    // With `autoEnd` off, `finish` is waiting for the recogniser at this point. Destroying the
    // engine must answer it and close the stream as cancelled, as an explicit `cancel` would.
    fixture.engine.reset();
    testing::settle();

    EXPECT_TRUE(finished);
    EXPECT_FALSE(fixture.captures.back()->running);
    EXPECT_EQ(log.kinds(), (std::vector<DictationEvent::Kind>{DictationEvent::Kind::failed}));
    EXPECT_EQ(log.events.back().error, DictationError::of(DictationError::Kind::cancelled));
    // The recogniser's late end finds nobody.
    fixture.backend->completeEnd();
    testing::settle();
}

}  // namespace
}  // namespace orbly
