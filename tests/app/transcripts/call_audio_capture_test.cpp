/*
 * Drives a CallAudioCapture against in-memory fakes and checks which streams it opens, what audio
 * reaches its two feeds and which events it reports. The fixture owns the capture and the capture
 * owns the fake streams, so the tests keep a plain pointer to steer the fake after handing it
 * over. Audio goes in through the fake's deliver(), passes the capture and ends in a recording
 * sink for the call side or for the microphone side. Delivered audio and failed streams have to be
 * settled before anything is checked, because their results arrive through the capture's queues
 * and the main thread.
 */
#include "app/transcripts/call_audio_capture.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/audio/fake_call_audio_streams.h"
#include "tests/app/transcripts/recording_sink.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using platform::AudioBuffer;
using platform::AudioCaptureTime;
using platform::FakeCallAudioStreams;
using SinkInput = platform::CallAudioStreams::SinkInput;
using Event = CallAudioCapture::Event;

// Handed to the capture as its own process ID. Sink-input 12 carries it in the fixture, so a
// system-wide plan has one stream to leave out.
constexpr std::int32_t kOwnPID = 4242;
const platform::AudioFormat kCallStereo = CallAudioCapture::kCallFormat;
constexpr AudioCaptureTime kMilli = 1'000'000;

// Messages of the capture's log category while it lives.
class LogTrap {
public:
    // Qt takes a plain function pointer as handler, so the lambda captures nothing and finds the
    // trap through the static pointer, which is therefore set before the handler goes in. One trap
    // at a time: a second one would redirect the first one's lines. Messages of other categories
    // are dropped while the trap lives, not passed on.
    LogTrap() {
        current_ = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (QLatin1String(context.category) == QLatin1String("app.corvana.orbly.call-transcript")) {
                // The type's number comes first so that a test can match severity and text in one
                // string: a critical message, type 2, becomes "2 retarget failed".
                current_->lines << QString::number(int(type)) + QLatin1Char(' ') + text;
            }
        });
    }
    ~LogTrap() {
        // The old handler goes back before the pointer is cleared, since the trap's handler
        // dereferences that pointer.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList lines;

private:
    static inline LogTrap* current_ = nullptr;
    QtMessageHandler previous_;
};

// Fixture with four call streams, a microphone and recording sinks for both sides.
// FakeAudioObjects is declared ahead of the capture, so it is destroyed after the capture that was
// built on it.
class CallAudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = std::make_unique<FakeCallAudioStreams>();
        // Taken before the move below; the pointer stays good as long as this capture lives.
        streams = made.get();
        // Sink-input first, then the process it belongs to: 10 and 11 are foreign apps, 12 is our
        // own, and 13 has no known process.
        streams->inputs = {{10, 100, 1}, {11, 200, 1}, {12, kOwnPID, 1}, {13, std::nullopt, 1}};
        capture = std::make_unique<CallAudioCapture>(std::move(made), objects, kOwnPID);
        capture->onEvent = [this](Event event) { events.push_back(event); };
    }

    // Makes new feeds on the same two sinks each time, so a feed's first host time starts out
    // unset while a sink keeps what earlier starts recorded.
    std::expected<void, CallTranscriptFailure> start(const CallTapPlan& plan) {
        callFeed = std::make_shared<CallTranscriptFeed>(callSink);
        youFeed = std::make_shared<CallTranscriptFeed>(youSink);
        return capture->start(plan, callFeed, youFeed);
    }

    // Sink-inputs being recorded, in the order open() lists them; the tests compare that order
    // too. The microphone's stream has no sink-input and is skipped.
    std::vector<std::uint32_t> tapped() const {
        std::vector<std::uint32_t> list;
        for (const auto& opened : streams->open()) {
            if (opened.sinkInput) {
                list.push_back(*opened.sinkInput);
            }
        }
        return list;
    }

    // Lets the capture's queues and the main thread catch up.
    void settle() {
        // The queues are drained first, so that what they post to the main thread is already
        // waiting when its events are processed.
        capture->drain();
        QCoreApplication::processEvents();
    }

    // `blocks` blocks of 20 ms on the sink-input's stream, each holding `value`.
    void play(std::uint32_t sinkInput, int blocks, float value) {
        const auto stream = streams->streamOf(sinkInput);
        ASSERT_TRUE(stream);
        for (int i = 0; i < blocks; ++i) {
            // The clock moves on before each delivery and is shared by all streams and calls: the
            // first block of a test is stamped 20 ms, the next 40 ms, whichever stream it goes to.
            streams->deliver(*stream, testing::constantBuffer(kCallStereo, 960, value), clock += 20 * kMilli);
        }
        settle();
    }

    platform::FakeAudioObjects objects;
    FakeCallAudioStreams* streams = nullptr;
    std::unique_ptr<CallAudioCapture> capture;
    std::vector<Event> events;
    std::shared_ptr<testing::RecordingSink> callSink = std::make_shared<testing::RecordingSink>();
    std::shared_ptr<testing::RecordingSink> youSink = std::make_shared<testing::RecordingSink>();
    std::shared_ptr<CallTranscriptFeed> callFeed;
    std::shared_ptr<CallTranscriptFeed> youFeed;
    AudioCaptureTime clock = 0;
};

TEST_F(CallAudioCaptureTest, PlansChooseTheStreamsToTap) {
    struct Case {
        const char* name;
        CallTapPlan plan;
        std::vector<std::uint32_t> tapped;
    };
    // Traced through the fixture's inputs: of 300, 200 and 400 only 200 has a stream, 11, and the
    // missing two are no error. System-wide drops 12 for its process ID but keeps 13, whose
    // process is unknown.
    const Case cases[] = {
        {"one of three pids has a stream", CallTapPlan::processes({300, 200, 400}), {11}},
        {"two pids", CallTapPlan::processes({100, 200}), {10, 11}},
        {"system-wide leaves our own out", CallTapPlan::systemWideExcludingSelf(), {10, 11, 13}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(start(c.plan)) << c.name;
        EXPECT_EQ(tapped(), c.tapped) << c.name;
        for (const auto& opened : streams->open()) {
            if (opened.sinkInput) {
                EXPECT_EQ(opened.format, kCallStereo) << c.name;
                // 4800 frames are five blocks of 960, so 100 ms at the call format's rate.
                EXPECT_EQ(opened.fragmentFrames, 4800) << c.name;
            }
        }
        EXPECT_TRUE(streams->microphone()) << c.name;
        EXPECT_EQ(capture->plan(), c.plan) << c.name;
        // The next case starts the same capture again, so this also shows that a stopped capture
        // can be reused.
        capture->stop();
        EXPECT_TRUE(streams->open().empty()) << c.name;
    }
}

TEST_F(CallAudioCaptureTest, SystemWideWithoutAStreamOfOurOwnTapsAll) {
    streams->inputs = {{10, 100, 1}, {11, 200, 2}};
    ASSERT_TRUE(start(CallTapPlan::systemWideExcludingSelf()));
    EXPECT_EQ(tapped(), (std::vector<std::uint32_t>{10, 11}));
}

TEST_F(CallAudioCaptureTest, FailedStartsLeaveNothingRunning) {
    struct Case {
        const char* name;
        CallTapPlan plan;
        std::function<void(FakeCallAudioStreams&)> arrange;
        CallTranscriptFailure failure;
    };
    // One failure stands for every microphone problem below; the code 3 of a refused microphone
    // stream is not passed on, unlike the 7 of a refused call stream.
    const auto busy = CallTranscriptFailure::engine(DictationError::of(DictationError::Kind::microphoneBusy));
    const Case cases[] = {
        {"unavailable", CallTapPlan::unavailable(), {}, CallTranscriptFailure::noCallAudio()},
        {"no sound server", CallTapPlan::processes({100}), [](auto& s) { s.serverAnswers = false; },
         CallTranscriptFailure::unsupportedSystem()},
        {"a stream refused", CallTapPlan::processes({100, 200}), [](auto& s) { s.sinkInputFailures[11] = 7; },
         CallTranscriptFailure::tapFailed(7)},
        {"microphone rate 0", CallTapPlan::processes({100}), [](auto& s) { s.sourceFormat = platform::AudioFormat{0, 1}; },
         busy},
        {"microphone without channels", CallTapPlan::processes({100}),
         [](auto& s) { s.sourceFormat = platform::AudioFormat{48000, 0}; }, busy},
        {"no default source", CallTapPlan::processes({100}), [](auto& s) { s.sourceFormat.reset(); }, busy},
        {"no default source's name", CallTapPlan::processes({100}), [](auto& s) { s.defaultSource.reset(); }, busy},
        {"microphone stream refused", CallTapPlan::processes({100}), [](auto& s) { s.sourceFailure = 3; }, busy},
    };
    for (const Case& c : cases) {
        // Called again by hand for a new capture and a new fake, or one case's arrangement would
        // leak into the next. The audio objects stay the same, so a listener left by an earlier
        // case would still be counted.
        SetUp();
        // The first case arranges nothing, and calling an empty std::function throws.
        if (c.arrange) {
            c.arrange(*streams);
        }
        const auto started = start(c.plan);
        ASSERT_FALSE(started) << c.name;
        EXPECT_EQ(started.error(), c.failure) << c.name;
        // In the refused-stream case sink-input 10 could be opened and only 11 was refused, yet 10
        // may not stay open either.
        EXPECT_TRUE(streams->open().empty()) << c.name;
        EXPECT_FALSE(capture->isRunning()) << c.name;
        EXPECT_EQ(objects.listenerCount(), 0) << c.name;
    }
}

TEST_F(CallAudioCaptureTest, ASecondStartTearsTheFirstDown) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    const auto firstMic = streams->microphone();
    ASSERT_TRUE(start(CallTapPlan::processes({200})));
    EXPECT_EQ(tapped(), (std::vector<std::uint32_t>{11}));
    // One call stream and one microphone; leftovers of the first start would make it more.
    EXPECT_EQ(streams->open().size(), 2u);
    EXPECT_NE(streams->microphone(), firstMic);
}

TEST_F(CallAudioCaptureTest, SilenceAndSoundAreReportedOncePerChange) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    // Silence at the very start is no change and reports nothing.
    play(10, 1, 0.0f);
    EXPECT_TRUE(events.empty());
    play(10, 1, 0.2f);
    EXPECT_EQ(events, (std::vector<Event>{Event::callTrackAudible})) << "the first sound reports audible";
    // 15.1 s of exact zeros.
    play(10, 755, 0.0f);
    EXPECT_EQ(events, (std::vector<Event>{Event::callTrackAudible, Event::callTrackSilent}));
    // Two more seconds of silence add no second event. The block after them is negative, so sound
    // has to be judged by magnitude, not by sign.
    play(10, 100, 0.0f);
    play(10, 1, -0.3f);
    play(10, 5, 0.3f);
    EXPECT_EQ(events, (std::vector<Event>{Event::callTrackAudible, Event::callTrackSilent, Event::callTrackAudible}));
    // Silent blocks are fed as well: 1 + 1 + 755 + 100 + 1 + 5 = 863 blocks.
    EXPECT_EQ(callSink->frames(), 863 * 960);
}

TEST_F(CallAudioCaptureTest, EmptyBuffersReachNeitherTheWatchNorTheFeed) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    // Zero frames, but a loud value and a time stamp of 5: a buffer let through would show as an
    // audible event or as a first host time.
    streams->deliver(*streams->streamOf(10), testing::constantBuffer(kCallStereo, 0, 0.5f), 5);
    streams->deliver(*streams->microphone(), testing::constantBuffer({48000, 1}, 0, 0.5f), 5);
    settle();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(callSink->fed().empty());
    EXPECT_TRUE(youSink->fed().empty());
    EXPECT_FALSE(callFeed->firstHostTime());
    EXPECT_FALSE(youFeed->firstHostTime());
}

TEST_F(CallAudioCaptureTest, EachSideFeedsItsOwnEngine) {
    streams->sourceFormat = platform::AudioFormat{44100, 1};
    ASSERT_TRUE(start(CallTapPlan::systemWideExcludingSelf()));
    // The microphone is opened after the call streams, so it is the last one listed.
    const auto mic = streams->open().back();
    EXPECT_FALSE(mic.sinkInput);
    EXPECT_EQ(mic.format, (platform::AudioFormat{44100, 1}));
    EXPECT_EQ(mic.fragmentFrames, 4410) << "100 ms of the source's rate";
    EXPECT_EQ(mic.source, QStringLiteral("mic"));
    streams->deliver(*streams->microphone(), testing::constantBuffer({44100, 1}, 4096, 0.5f), 77);
    // Two call streams: their sum reaches the call side.
    streams->deliver(*streams->streamOf(10), testing::constantBuffer(kCallStereo, 960, 0.25f), 80);
    streams->deliver(*streams->streamOf(11), testing::constantBuffer(kCallStereo, 960, 0.5f), 80);
    streams->deliver(*streams->streamOf(13), testing::constantBuffer(kCallStereo, 960, 0.125f), 80);
    settle();
    ASSERT_EQ(youSink->fed().size(), 1u);
    EXPECT_EQ(youSink->fed()[0].frames, 4096);
    EXPECT_EQ(youFeed->firstHostTime(), 77);
    ASSERT_EQ(callSink->fed().size(), 1u);
    EXPECT_FLOAT_EQ(callSink->fed()[0].first, 0.875f);
}

TEST_F(CallAudioCaptureTest, RetargetToTheSamePlanOrToUnavailableDoesNothing) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    const auto before = streams->open();
    for (const CallTapPlan& plan : {CallTapPlan::processes({100}), CallTapPlan::unavailable()}) {
        capture->retarget(plan, std::make_shared<CallTranscriptFeed>(callSink));
        const auto after = streams->open();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            // A reopened stream would get a new id, so equal ids show that nothing was closed and
            // opened again.
            EXPECT_EQ(after[i].id, before[i].id);
        }
        EXPECT_EQ(capture->plan(), CallTapPlan::processes({100}));
    }
}

TEST_F(CallAudioCaptureTest, RetargetMovesTheCallSide) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    const auto mic = streams->microphone();
    auto newSink = std::make_shared<testing::RecordingSink>();
    capture->retarget(CallTapPlan::processes({200}), std::make_shared<CallTranscriptFeed>(newSink));
    EXPECT_EQ(tapped(), (std::vector<std::uint32_t>{11}));
    EXPECT_EQ(streams->microphone(), mic);
    EXPECT_EQ(capture->plan(), CallTapPlan::processes({200}));
    // Only the new feed gets the block; the one given to start() is out of use for the call side
    // from here on.
    play(11, 1, 0.5f);
    EXPECT_EQ(newSink->fed().size(), 1u);
    EXPECT_TRUE(callSink->fed().empty());
}

TEST_F(CallAudioCaptureTest, AFailedRetargetIsLoggedAndKeepsTheMicrophone) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    const auto mic = streams->microphone();
    LogTrap log;
    // The new plan's stream is refused by the server.
    streams->sinkInputFailures[11] = 7;
    capture->retarget(CallTapPlan::processes({200}), std::make_shared<CallTranscriptFeed>(callSink));
    EXPECT_TRUE(log.lines.contains(QString::number(int(QtCriticalMsg)) + QStringLiteral(" retarget failed")))
        << log.lines.join('\n').toStdString();
    // The old stream 10 is closed although the new one could not be opened, while plan() below
    // still names the old plan. The call side is therefore without a stream until something else
    // changes it.
    EXPECT_TRUE(tapped().empty());
    EXPECT_EQ(streams->microphone(), mic);
    EXPECT_TRUE(capture->isRunning());
    EXPECT_EQ(capture->plan(), CallTapPlan::processes({100}));
    EXPECT_TRUE(events.empty());
}

TEST_F(CallAudioCaptureTest, LaterStreamsOfThePlanJoinAndGoneOnesLeave) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    streams->addSinkInput({20, 100, 2});
    // Process 555 is not in the plan, so 21 stays untapped.
    streams->addSinkInput({21, 555, 2});
    EXPECT_EQ(tapped(), (std::vector<std::uint32_t>{10, 20}));
    streams->removeSinkInput(10);
    EXPECT_EQ(tapped(), (std::vector<std::uint32_t>{20}));
}

// A call app that plays only later (its stream comes once the call connects, or after the
// sound server restarted): the transcript starts and its stream joins when it comes.
TEST_F(CallAudioCaptureTest, APlannedProcessWithoutAStreamYetIsTappedOnceItPlays) {
    ASSERT_TRUE(start(CallTapPlan::processes({555})));
    EXPECT_TRUE(tapped().empty());
    EXPECT_TRUE(capture->isRunning());
    streams->addSinkInput({30, 555, 1});
    EXPECT_EQ(tapped(), (std::vector<std::uint32_t>{30}));
    play(30, 1, 0.5f);
    EXPECT_EQ(callSink->fed().size(), 1u);
}

// The microphone follows the default source: a new default is recorded in the format the
// capture started with; with no source left the loss is reported once, and the return.
TEST_F(CallAudioCaptureTest, TheMicrophoneFollowsTheDefaultSource) {
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    const auto first = streams->open().back();
    ASSERT_EQ(first.source, QStringLiteral("mic"));

    streams->setDefaultSource(QStringLiteral("headset"));
    auto mic = streams->open().back();
    EXPECT_FALSE(mic.sinkInput);
    EXPECT_EQ(mic.source, QStringLiteral("headset"));
    EXPECT_EQ(mic.format, first.format);
    EXPECT_NE(mic.id, first.id);
    EXPECT_TRUE(events.empty()) << "no loss while a source was there to move to";

    // Unplugged: the stream fails, and the server has no source left.
    streams->defaultSource.reset();
    streams->fail(mic.id);
    settle();
    EXPECT_FALSE(streams->microphone());
    EXPECT_EQ(events, (std::vector<Event>{Event::microphoneLost}));
    // A second notice that there is no source must not report the loss again.
    streams->setDefaultSource(std::nullopt);
    EXPECT_EQ(events, (std::vector<Event>{Event::microphoneLost}));

    streams->setDefaultSource(QStringLiteral("usb"));
    ASSERT_TRUE(streams->microphone());
    EXPECT_EQ(streams->open().back().source, QStringLiteral("usb"));
    EXPECT_EQ(events, (std::vector<Event>{Event::microphoneLost, Event::microphoneBack}));
    streams->deliver(*streams->microphone(), testing::constantBuffer(first.format, 4800, 0.5f), 90);
    settle();
    EXPECT_EQ(youSink->fed().size(), 1u);

    capture->stop();
    streams->setDefaultSource(QStringLiteral("other"));
    EXPECT_TRUE(streams->open().empty()) << "a stopped capture opens nothing";
}

TEST_F(CallAudioCaptureTest, AFailedStreamIsReopenedWhileItsSinkInputExists) {
    ASSERT_TRUE(start(CallTapPlan::processes({100, 200})));
    const auto first = streams->streamOf(10);
    // Moved to another sink: the same sink-input on a new stream.
    streams->fail(*first);
    settle();
    ASSERT_TRUE(streams->streamOf(10));
    EXPECT_NE(streams->streamOf(10), first);
    play(10, 1, 0.5f);
    play(11, 1, 0.25f);
    EXPECT_FALSE(callSink->fed().empty());
    // Gone: dropped.
    const auto second = streams->streamOf(11);
    // The second entry is sink-input 11. It is erased from the list directly, so the failing
    // stream is the capture's only hint that it is gone.
    streams->inputs.erase(streams->inputs.begin() + 1);
    streams->fail(*second);
    settle();
    EXPECT_EQ(tapped(), (std::vector<std::uint32_t>{10}));
}

TEST_F(CallAudioCaptureTest, ProcessesGoneIsReportedOnEveryChangeWhileGone) {
    objects.setProcesses({{0x80000064, 100u, QStringLiteral("us.zoom.xos")}, {0x800000C8, 200u, std::nullopt}});
    EXPECT_EQ(CallAudioCapture::audioProcesses(objects),
              (std::vector<AudioProcessInfo>{{100, QStringLiteral("us.zoom.xos")}, {200, std::nullopt}}));
    ASSERT_TRUE(start(CallTapPlan::processes({100})));
    const platform::AudioAddress list{platform::AudioSelector::processObjects};
    // Process 100 is still listed, so this change reports nothing.
    objects.notify(platform::kAudioSystemObject, list);
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
    objects.setProcesses({{0x800000C8, 200u, std::nullopt}});
    objects.notify(platform::kAudioSystemObject, list);
    QCoreApplication::processEvents();
    // Nothing changed since the last notice, yet it reports again: the event follows each notice
    // while the planned process is missing, not just the moment it goes.
    objects.notify(platform::kAudioSystemObject, list);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (std::vector<Event>{Event::callProcessesGone, Event::callProcessesGone}));
    capture->stop();
    EXPECT_EQ(objects.listenerCount(), 0);
}

TEST_F(CallAudioCaptureTest, SystemWideInstallsNoProcessWatch) {
    objects.setProcesses({{0x80000064, 100u, std::nullopt}});
    ASSERT_TRUE(start(CallTapPlan::systemWideExcludingSelf()));
    // Checked while the capture runs: a system-wide plan names no processes whose end could be
    // reported.
    EXPECT_EQ(objects.listenerCount(), 0);
}

}  // namespace
}  // namespace orbly
