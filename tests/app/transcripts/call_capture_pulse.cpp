// The call audio capture against a PulseAudio daemon of the test's own: two null sinks and a
// null source, tones made with sox and played by pacat (a copy named like a call app) and
// paplay.
#include "app/transcripts/call_audio_capture.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/audio/pulse_call_audio_streams.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <unistd.h>

namespace orbly {
namespace {

using platform::AudioBuffer;
using platform::AudioCaptureTime;
using Event = CallAudioCapture::Event;

// Polls a condition while turning the Qt event loop, so queued events of the code under test are
// delivered during the wait; a plain sleep would hold them back. The condition is tested before
// the deadline on each turn, so it gets one last look after the final round of events.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs a program to its end, blocking for up to 60 s without turning the event loop. A non-zero
// exit code is recorded as a test failure with the program's error output, but the test goes on
// with whatever was printed.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ' ' << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The child process inherits this process's environment, so it talks to the daemon that
// PULSE_RUNTIME_PATH points to at that moment.
QString pactl(const QStringList& arguments) { return run(QStringLiteral("pactl"), arguments); }

// One playback stream as `pactl list sink-inputs` shows it.
struct ListedInput {
    QString index;
    QString pid;
    QString sink;
    QString volume;
    QString mute;
};

// Walks the listing line by line: a header opens a new entry and the lines after it fill that
// entry. Sink, volume and mute are kept as whole lines, because the tests just compare them for
// equality.
std::vector<ListedInput> listSinkInputs() {
    std::vector<ListedInput> inputs;
    static const QRegularExpression pidLine(QStringLiteral("application\\.process\\.id = \"(\\d+)\""));
    for (const QString& raw : pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("Sink Input #"))) {
            // The header text before the number is 12 characters long, so "Sink Input #42" leaves
            // "42".
            inputs.push_back({line.mid(12), {}, {}, {}, {}});
        } else if (inputs.empty()) {
            continue;
        } else if (line.startsWith(QStringLiteral("Sink:"))) {
            inputs.back().sink = line;
        } else if (line.startsWith(QStringLiteral("Volume:"))) {
            inputs.back().volume = line;
        } else if (line.startsWith(QStringLiteral("Mute:"))) {
            inputs.back().mute = line;
        } else if (const auto match = pidLine.match(line); match.hasMatch()) {
            inputs.back().pid = match.captured(1);
        }
    }
    return inputs;
}

// Counts the capture's own recording streams by their media name. PulseAudio lists a recording
// stream as a source output, so these never show up among the sink inputs above.
int transcriptStreams() {
    return int(pactl({QStringLiteral("list"), QStringLiteral("source-outputs")})
                   .count(QStringLiteral("media.name = \"Orbly call transcript\"")));
}

// Keeps the left channel of what a side was fed, each buffer's format, and when (on the
// test's clock) the first buffer came.
class CollectingSink final : public platform::CallTranscriptAudioSink {
public:
    explicit CollectingSink(const QElapsedTimer& clock) : clock_(clock) {}
    // The samples, the format and the first arrival time are touched under the mutex alone, so
    // buffers may come on another thread while the test reads.
    void feed(const AudioBuffer& buffer, AudioCaptureTime) override {
        std::lock_guard guard(mutex_);
        if (firstAt_ < 0) {
            firstAt_ = clock_.elapsed();
        }
        format_ = buffer.format;
        if (!buffer.planes.empty()) {
            left_.insert(left_.end(), buffer.planes[0].begin(), buffer.planes[0].begin() + buffer.frames);
        }
    }
    // Drops the samples but keeps firstAt_, which stands for the first buffer since the sink was
    // made.
    void reset() {
        std::lock_guard guard(mutex_);
        left_.clear();
    }
    std::size_t size() const {
        std::lock_guard guard(mutex_);
        return left_.size();
    }
    // Returns a copy made under the lock, so the caller can analyse it while more audio comes in.
    std::vector<float> samples() const {
        std::lock_guard guard(mutex_);
        return left_;
    }
    platform::AudioFormat format() const {
        std::lock_guard guard(mutex_);
        return format_;
    }
    qint64 firstAt() const {
        std::lock_guard guard(mutex_);
        return firstAt_;
    }

private:
    const QElapsedTimer& clock_;
    qint64 firstAt_ = -1;
    mutable std::mutex mutex_;
    std::vector<float> left_;
    platform::AudioFormat format_;
};

// Rising zero crossings per second.
double crossingsPerSecond(const std::vector<float>& samples, double rate) {
    int rising = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        rising += samples[i - 1] < 0 && samples[i] >= 0;
    }
    return rising * rate / double(samples.size());
}

// The signal's power at one frequency (Goertzel), per sample.
double powerAt(const std::vector<float>& samples, double frequency, double rate) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
    double previous = 0;
    double before = 0;
    for (const float sample : samples) {
        const double now = sample + coefficient * previous - before;
        before = previous;
        previous = now;
    }
    const double power = previous * previous + before * before - coefficient * previous * before;
    return power / double(samples.size() * samples.size());
}

class CallCapturePulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString failure;
        // The microphone is 32 kHz mono, unlike the 48 kHz stereo tones, so the format that
        // arrives on the You side shows which source it came from.
        server = testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-sink sink_name=one"), QStringLiteral("module-null-sink sink_name=two"),
             QStringLiteral("module-null-source source_name=mic rate=32000 channels=1")},
            &failure);
        ASSERT_TRUE(server) << failure.toStdString();
        // Has to come before the first pactl call and before PulseAudioObjects is made, since both
        // find the daemon through this variable.
        qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("one")});
        pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
        ASSERT_TRUE(folder.isValid());
        // A copy of pacat takes its mode from its name, so it plays files given the options.
        zoomProgram = folder.filePath(QStringLiteral("zoom"));
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("pacat")), zoomProgram));
        QFile::setPermissions(zoomProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        objects = std::make_unique<platform::PulseAudioObjects>();
        // The connection comes up while the event loop turns, so the capture is made once the
        // object list is connected.
        ASSERT_TRUE(waitFor([this] { return objects->isConnected(); }));
        capture = std::make_unique<CallAudioCapture>(std::make_unique<platform::PulseCallAudioStreams>(), *objects,
                                                     ::getpid());
        // Both vectors grow together, so an index found in events is also valid in eventTimes.
        // Neither is guarded by a lock, so the callback has to arrive on the test's thread.
        capture->onEvent = [this](Event event) {
            events.push_back(event);
            eventTimes.push_back(clock.elapsed());
        };
    }

    // The capture goes first, while the daemon and the object list it refers to still exist. Each
    // player is then killed and waited for, so that no QProcess is destroyed with its program
    // still running.
    void TearDown() override {
        capture.reset();
        for (auto& player : players) {
            player->kill();
            player->waitForFinished(5000);
        }
    }

    // Writes a 48 kHz stereo file from sox's null input. In sox's command line the effects follow
    // the output file, which is why the synth arguments are appended after the path.
    QString tone(const QString& name, const QStringList& synth) {
        const QString path = folder.filePath(name);
        run(QStringLiteral("sox"), QStringList{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                                               QStringLiteral("-c"), QStringLiteral("2"), path} + synth);
        return path;
    }

    // The returned pointer is borrowed: players owns the process until the fixture goes. It stays
    // valid when the vector grows, because the vector moves just the unique_ptr.
    QProcess* play(const QString& program, const QStringList& arguments) {
        players.push_back(std::make_unique<QProcess>());
        QProcess* player = players.back().get();
        player->start(program, arguments);
        EXPECT_TRUE(player->waitForStarted(10000));
        return player;
    }

    QProcess* playAsZoom(const QString& file) {
        return play(zoomProgram, {QStringLiteral("--playback"), QStringLiteral("--file-format"), file});
    }

    // Finds a process's first playback stream by its id, compared as text. A process that has
    // started but not yet opened its stream gives nullopt, so the tests wait on this before they
    // go on. Each call runs pactl anew.
    std::optional<ListedInput> inputOf(qint64 pid) {
        for (const auto& input : listSinkInputs()) {
            if (input.pid == QString::number(pid)) {
                return input;
            }
        }
        return std::nullopt;
    }

    // A fresh second of the call side's audio.
    std::vector<float> callSecond() {
        callSink->reset();
        // Waits for 1.2 s of new audio at 48 kHz: 9600 frames to throw away and 48000 to return.
        EXPECT_TRUE(waitFor([this] { return callSink->size() >= 48000 + 9600; }));
        auto samples = callSink->samples();
        // The first 200 ms may still hold what the mixer had waiting.
        return {samples.begin() + 9600, samples.begin() + 48000 + 9600};
    }

    std::expected<void, CallTranscriptFailure> start(const CallTapPlan& plan) {
        callFeed = std::make_shared<CallTranscriptFeed>(callSink);
        youFeed = std::make_shared<CallTranscriptFeed>(youSink);
        // Started before the capture, so that event times and the sinks' first arrival are counted
        // from the start, and because the sinks read this clock on their first buffer.
        clock.start();
        return capture->start(plan, callFeed, youFeed);
    }

    // Members are destroyed in reverse order, so the capture goes before the object list and the
    // daemon outlives both. The clock likewise stands before the two sinks, which hold a reference
    // to it.
    std::unique_ptr<testing::PrivatePulseServer> server;
    QTemporaryDir folder;
    QString zoomProgram;
    std::vector<std::unique_ptr<QProcess>> players;
    std::unique_ptr<platform::PulseAudioObjects> objects;
    std::unique_ptr<CallAudioCapture> capture;
    std::vector<Event> events;
    std::vector<qint64> eventTimes;
    QElapsedTimer clock;
    std::shared_ptr<CollectingSink> callSink = std::make_shared<CollectingSink>(clock);
    std::shared_ptr<CollectingSink> youSink = std::make_shared<CollectingSink>(clock);
    std::shared_ptr<CallTranscriptFeed> callFeed;
    std::shared_ptr<CallTranscriptFeed> youFeed;
};

TEST_F(CallCapturePulseTest, TapsTheCallsStreamsOnlyAndFollowsThem) {
    // The tones last 60 s because both must still be playing when the system-wide part at the end
    // listens for them.
    const QStringList long60{QStringLiteral("synth"), QStringLiteral("60"), QStringLiteral("sine")};
    QProcess* zoom = playAsZoom(tone(QStringLiteral("a440.wav"), long60 + QStringList{QStringLiteral("440")}));
    QProcess* other = play(QStringLiteral("paplay"), {tone(QStringLiteral("a880.wav"), long60 + QStringList{QStringLiteral("880")})});
    ASSERT_TRUE(waitFor([&] { return inputOf(zoom->processId()) && inputOf(other->processId()); }));
    // Taken once both players are listed, so the comparison during the capture covers both
    // streams.
    const auto before = listSinkInputs();
    EXPECT_EQ(transcriptStreams(), 0);

    ASSERT_TRUE(start(CallTapPlan::processes({static_cast<std::int32_t>(zoom->processId())})));
    auto second = callSecond();
    EXPECT_NEAR(crossingsPerSecond(second, 48000), 440, 10);
    // The other program's tone must be at least a thousand times weaker, that is 30 dB down. The
    // crossing count alone could miss a faint leak.
    EXPECT_LT(powerAt(second, 880, 48000), powerAt(second, 440, 48000) / 1000);
    // Nothing the user hears changed: same streams, sinks, volumes and mute.
    const auto during = listSinkInputs();
    ASSERT_EQ(during.size(), before.size());
    for (std::size_t i = 0; i < during.size(); ++i) {
        EXPECT_EQ(during[i].index, before[i].index);
        EXPECT_EQ(during[i].sink, before[i].sink);
        EXPECT_EQ(during[i].volume, before[i].volume);
        EXPECT_EQ(during[i].mute, before[i].mute);
    }
    EXPECT_EQ(transcriptStreams(), 2) << "the call's stream and the microphone";
    ASSERT_TRUE(waitFor([this] { return youSink->size() > 0; }));
    EXPECT_EQ(youSink->format(), (platform::AudioFormat{32000, 1}));

    // Moved to the other sink: still the call's tone.
    pactl({QStringLiteral("move-sink-input"), inputOf(zoom->processId())->index, QStringLiteral("two")});
    // Both players began on the default sink, so before[0] names the old sink whichever of the two
    // it lists.
    ASSERT_TRUE(waitFor([&] { return inputOf(zoom->processId())->sink != before[0].sink; }));
    second = callSecond();
    EXPECT_NEAR(crossingsPerSecond(second, 48000), 440, 10);
    EXPECT_LT(powerAt(second, 880, 48000), powerAt(second, 440, 48000) / 1000);

    capture->stop();
    // The server removes the streams in its own time, so their end is waited for instead of
    // checked at once.
    EXPECT_TRUE(waitFor([] { return transcriptStreams() == 0; }));

    // System-wide: both tones.
    // A sink the server renders in long blocks starts a monitor stream late: wait (at
    // most ten seconds of audio) for a second that holds both.
    ASSERT_TRUE(start(CallTapPlan::systemWideExcludingSelf()));
    double low = 0;
    double high = 0;
    // Goes on until each tone has more than a quarter of the other's power. Both start at 0 and 0
    // > 0 is false, so at least one second is always taken. With powers of 0.06 and 0 another
    // round follows; with 0.06 and 0.05 the loop ends.
    for (int round = 0; round < 10 && !(high > low / 4 && low > high / 4); ++round) {
        second = callSecond();
        low = powerAt(second, 440, 48000);
        high = powerAt(second, 880, 48000);
    }
    EXPECT_GT(high, low / 4);
    EXPECT_GT(low, high / 4);
    capture->stop();
    EXPECT_TRUE(waitFor([] { return transcriptStreams() == 0; }));
}

TEST_F(CallCapturePulseTest, ReportsTheCallsProcessesGoneOnEveryLaterChange) {
    const QString file = tone(QStringLiteral("a440.wav"), {QStringLiteral("synth"), QStringLiteral("60"),
                                                           QStringLiteral("sine"), QStringLiteral("440")});
    QProcess* zoom = playAsZoom(file);
    ASSERT_TRUE(waitFor([&] { return inputOf(zoom->processId()).has_value(); }));
    ASSERT_TRUE(start(CallTapPlan::processes({static_cast<std::int32_t>(zoom->processId())})));
    // Waits for audio first, so the kill hits a tap that is already running.
    ASSERT_TRUE(waitFor([this] { return callSink->size() > 0; }));
    zoom->kill();
    ASSERT_TRUE(waitFor([this] { return std::ranges::count(events, Event::callProcessesGone) >= 1; }));
    // Takes the count as it stands instead of assuming 1, since the event may have come more than
    // once by now. The new player is not part of the call, yet its stream changes the list and
    // must bring the event again.
    const auto gone = std::ranges::count(events, Event::callProcessesGone);
    QProcess* next = play(QStringLiteral("paplay"), {file});
    ASSERT_TRUE(waitFor([&] { return inputOf(next->processId()).has_value(); }));
    EXPECT_TRUE(waitFor([&] { return std::ranges::count(events, Event::callProcessesGone) > gone; }));
}

TEST_F(CallCapturePulseTest, LongDigitalSilenceIsReportedAfterFifteenSeconds) {
    // Without a synth effect sox's null input is silence, so trim 0 20 writes 20 s of zeros: 5 s
    // more than the 15 s that have to pass.
    QProcess* zoom = playAsZoom(tone(QStringLiteral("zeros.wav"), {QStringLiteral("trim"), QStringLiteral("0"),
                                                                    QStringLiteral("20")}));
    ASSERT_TRUE(waitFor([&] { return inputOf(zoom->processId()).has_value(); }));
    ASSERT_TRUE(start(CallTapPlan::processes({static_cast<std::int32_t>(zoom->processId())})));
    // A second report would break the equality, and the count is checked again at the end.
    ASSERT_TRUE(waitFor([this] { return std::ranges::count(events, Event::callTrackSilent) == 1; }, 30000));
    // Never before 15 s of the call's audio could have played, and at most 17 s after it
    // began to arrive: a sink the server renders in long blocks starts a monitor stream up
    // to about 2 s late.
    const qint64 at = eventTimes[std::ranges::find(events, Event::callTrackSilent) - events.begin()];
    EXPECT_GE(at, 15000);
    EXPECT_LE(at - callSink->firstAt(), 17000);
    EXPECT_EQ(std::ranges::count(events, Event::callTrackAudible), 0);
    EXPECT_EQ(std::ranges::count(events, Event::callTrackSilent), 1);
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

TEST(CallCaptureWithoutServerTest, StartIsUnsupportedAndNoProcessIsListed) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The empty folder holds no server socket, and PULSE_SERVER is removed because it would name a
    // server by another way. Both changes last for the rest of the process.
    qputenv("PULSE_RUNTIME_PATH", empty.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    platform::PulseAudioObjects objects;
    CallAudioCapture capture(std::make_unique<platform::PulseCallAudioStreams>(std::chrono::seconds(2)), objects,
                             ::getpid());
    QElapsedTimer clock;
    clock.start();
    auto sink = std::make_shared<CollectingSink>(clock);
    // One sink can serve both feeds, because the start is expected to fail before any audio comes.
    const auto started = capture.start(CallTapPlan::systemWideExcludingSelf(), std::make_shared<CallTranscriptFeed>(sink),
                                       std::make_shared<CallTranscriptFeed>(sink));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), CallTranscriptFailure::unsupportedSystem());
    // Listing without a connection gives an empty list, not an error.
    EXPECT_TRUE(CallAudioCapture::audioProcesses(objects).empty());
    EXPECT_FALSE(capture.isRunning());
}

}  // namespace
}  // namespace orbly
