// The microphone capture against a PulseAudio daemon of the test's own, with null sources
// loaded and removed by pactl.
#include "platform/audio/pulse_audio_objects.h"
#include "platform/audio/pulse_dictation_audio_capture.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace orbly::platform {
namespace {

// Runs the event loop while it waits, so callbacks delivered through it can arrive. The condition
// is tested before the deadline, so a result that comes at the last moment still counts. With an
// expired timer as the condition it serves as a plain pause.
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

// Blocks until the command ends, without running the event loop. A failed command marks the test
// as failed but lets it go on. For load-module the output is the module's index, which
// unload-module takes later.
QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished(30000);
    EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// What the handler received, from the capture's thread.
struct Received {
    // Guards all the fields below: the capture's thread writes them while the test's thread reads.
    std::mutex mutex;
    // Grows only when the format changes, so its size is the number of switches plus one.
    std::vector<AudioFormat> formats;
    std::int64_t frames = 0;
    // Zero means that no buffer has arrived yet.
    AudioCaptureTime firstTime = 0;
    AudioCaptureTime lastTime = 0;
    bool ordered = true;

    // The handler keeps a pointer to this object, so the object must outlive the recording. The
    // fixture holds it as a member, while each test's capture is a local that goes first.
    DictationAudioCapture::Handler handler() {
        return [this](const AudioBuffer& buffer, AudioCaptureTime time) {
            std::lock_guard lock(mutex);
            if (formats.empty() || formats.back() != buffer.format) {
                formats.push_back(buffer.format);
            }
            frames += buffer.frames;
            // Compared before lastTime is updated. Once false, the flag stays false.
            ordered = ordered && time >= lastTime;
            firstTime = firstTime == 0 ? time : firstTime;
            lastTime = time;
            // The same flag also records whether each buffer had one plane per channel.
            ordered = ordered && buffer.planes.size() == static_cast<std::size_t>(buffer.format.channels);
        };
    }
    std::vector<AudioFormat> seenFormats() {
        std::lock_guard lock(mutex);
        return formats;
    }
    std::int64_t seenFrames() {
        std::lock_guard lock(mutex);
        return frames;
    }
};

// Each test gets a fresh server with two sources of different formats, so the format of a buffer
// tells which source it came from.
class DictationCapturePulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString failure;
        server = testing::PrivatePulseServer::start({}, &failure);
        ASSERT_TRUE(server) << failure.toStdString();
        // Must be set before pactl runs or a capture starts, since both find the server through
        // the environment.
        qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
        micModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                           QStringLiteral("source_name=mic"), QStringLiteral("rate=48000"),
                           QStringLiteral("channels=2")});
        narrowModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                              QStringLiteral("source_name=narrow"), QStringLiteral("rate=8000"),
                              QStringLiteral("channels=1")});
        pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
    }

    std::unique_ptr<testing::PrivatePulseServer> server;
    QString micModule;
    QString narrowModule;
    Received received;
};

TEST_F(DictationCapturePulseTest, RecordsTheDefaultSourceInItsOwnFormatWithCaptureTimes) {
    PulseDictationAudioCapture capture;
    // Taken before the start, so no buffer may carry an earlier time.
    const AudioCaptureTime before = monotonicCaptureTime();
    ASSERT_TRUE(capture.start(received.handler()).has_value());
    EXPECT_EQ(capture.sourceName(), QStringLiteral("mic"));
    // 9600 frames at 48 kHz, 200 ms of sound.
    ASSERT_TRUE(waitFor([this] { return received.seenFrames() >= 48000 / 5; }));
    EXPECT_EQ(received.seenFormats(), (std::vector<AudioFormat>{{48000, 2}}));
    {
        // Held in a block of its own, because seenFrames() below takes the same mutex and would
        // deadlock.
        std::lock_guard lock(received.mutex);
        EXPECT_TRUE(received.ordered);
        EXPECT_GE(received.firstTime, before);
        EXPECT_LE(received.lastTime, monotonicCaptureTime());
    }

    // A second start while recording is refused, and the running one is left to go on.
    EXPECT_EQ(capture.start(received.handler()).error(), DictationError::of(DictationError::Kind::microphoneBusy));
    capture.stop();
    const std::int64_t stopped = received.seenFrames();
    // Stays idle for 300 ms while handling events, giving a late buffer time to show up in the
    // count.
    QDeadlineTimer quiet(300);
    waitFor([&quiet] { return quiet.hasExpired(); });
    EXPECT_EQ(received.seenFrames(), stopped) << "nothing after stop";
    // Stopping again must do no harm.
    capture.stop();
}

TEST_F(DictationCapturePulseTest, RecordsTheSourceItIsSteeredTo) {
    // The function passed in names the source to use, which wins over the default "mic".
    PulseDictationAudioCapture capture([] { return std::optional<QString>(QStringLiteral("narrow")); });
    ASSERT_TRUE(capture.start(received.handler()).has_value());
    EXPECT_EQ(capture.sourceName(), QStringLiteral("narrow"));
    ASSERT_TRUE(waitFor([this] { return received.seenFrames() >= 800; }));
    // A single format means that not even a first buffer came from the default source.
    EXPECT_EQ(received.seenFormats(), (std::vector<AudioFormat>{{8000, 1}}));
}

TEST_F(DictationCapturePulseTest, StartsAgainOnANewDefaultSource) {
    PulseDictationAudioCapture capture;
    int failures = 0;
    capture.onFailure = [&failures](const DictationError&) { ++failures; };
    ASSERT_TRUE(capture.start(received.handler()).has_value());
    ASSERT_TRUE(waitFor([this] { return received.seenFrames() > 0; }));

    pactl({QStringLiteral("set-default-source"), QStringLiteral("narrow")});
    // The name and the first buffer of the new source can come at different moments, so each has
    // its own wait.
    ASSERT_TRUE(waitFor([&capture] { return capture.sourceName() == QStringLiteral("narrow"); }));
    ASSERT_TRUE(waitFor([this] { return received.seenFormats().size() == 2; }));
    EXPECT_EQ(received.seenFormats().back(), (AudioFormat{8000, 1}));
    // Moving to another source is not reported as a failure.
    EXPECT_EQ(failures, 0);
}

TEST_F(DictationCapturePulseTest, ReportsBusyOnceWhenNoSourceIsLeftAndStopsHarmlesslyAfterwards) {
    PulseDictationAudioCapture capture;
    std::vector<DictationError> failures;
    capture.onFailure = [&failures](const DictationError& error) { failures.push_back(error); };
    ASSERT_TRUE(capture.start(received.handler()).has_value());
    ASSERT_TRUE(waitFor([this] { return received.seenFrames() > 0; }));

    // The unused source goes first. With "mic" removed first, the capture could move to "narrow"
    // instead of failing.
    pactl({QStringLiteral("unload-module"), narrowModule});
    pactl({QStringLiteral("unload-module"), micModule});
    ASSERT_TRUE(waitFor([&failures] { return !failures.empty(); }));
    // Another half second, so that a second report would be caught.
    QDeadlineTimer settle(500);
    waitFor([&settle] { return settle.hasExpired(); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], DictationError::of(DictationError::Kind::microphoneBusy));
    EXPECT_EQ(capture.sourceName(), std::nullopt);

    capture.stop();
    capture.stop();
    // The earlier failure leaves the capture able to be asked again; the start fails because there
    // is still no source.
    EXPECT_FALSE(capture.start(received.handler()).has_value()) << "no source to record";
}

TEST_F(DictationCapturePulseTest, EachDeviceListsItsStreamInItsOwnScope) {
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=speakers")});
    PulseAudioObjects objects;
    // Connection and device list arrive through the event loop, so both are awaited. Three devices
    // are the two sources and the sink: the monitor source that PulseAudio adds to a sink is not
    // listed.
    ASSERT_TRUE(waitFor([&objects] {
        const auto ids = objects.readIDs(kAudioSystemObject, {AudioSelector::devices});
        return objects.isConnected() && ids && ids->size() == 3;
    }));
    const AudioAddress inputStreams{AudioSelector::streams, AudioScope::input, 0};
    const AudioAddress outputStreams{AudioSelector::streams, AudioScope::output, 0};
    QStringList recording;
    QStringList playing;
    const auto devices = objects.readIDs(kAudioSystemObject, {AudioSelector::devices});
    ASSERT_TRUE(devices);
    for (std::uint32_t device : *devices) {
        const QString uid = objects.readString(device, {AudioSelector::uid}).value_or(QString());
        // A device without streams in this scope may give no value or an empty list; both count as
        // none.
        if (const auto streams = objects.readIDs(device, inputStreams); streams && !streams->empty()) {
            recording << uid;
        }
        if (const auto streams = objects.readIDs(device, outputStreams); streams && !streams->empty()) {
            playing << uid;
        }
    }
    // Sorted because the order of devices is not fixed; the other list has just one entry.
    recording.sort();
    EXPECT_EQ(recording, (QStringList{QStringLiteral("mic"), QStringLiteral("narrow")}));
    EXPECT_EQ(playing, QStringList{QStringLiteral("speakers")});
}

TEST(DictationCaptureWithoutServerTest, CannotStart) {
    QTemporaryDir empty;
    // An empty directory holds no server socket. The variable stays set for the process, but the
    // fixture sets its own before each of its tests.
    qputenv("PULSE_RUNTIME_PATH", empty.path().toUtf8());
    PulseDictationAudioCapture capture({}, std::chrono::seconds(2));
    Received received;
    const auto started = capture.start(received.handler());
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(), DictationError::of(DictationError::Kind::microphoneBusy));
}

// A fiftieth of the rate with a floor of 256: 44100 gives 882 and 12800 lands exactly on 256. 8000
// would give 160 and is raised, as is an unknown rate of 0.
TEST(DictationCaptureFragmentTest, AsksForTwentyMillisecondsAndAtLeast256Frames) {
    const struct {
        double rate;
        std::int64_t frames;
    } cases[] = {{48000, 960}, {44100, 882}, {16000, 320}, {12800, 256}, {8000, 256}, {0, 256}};
    for (const auto& c : cases) {
        EXPECT_EQ(DictationAudioCapture::fragmentFrames(c.rate), c.frames) << c.rate;
    }
}

}  // namespace
}  // namespace orbly::platform
