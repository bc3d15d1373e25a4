// The dictation's audio path end to end: the real capture, router, engine and ducking
// against a PulseAudio daemon of the test's own (a null sink whose monitor is the default
// source), with paplay as the sound, pactl for the volumes and a recording recogniser that
// asks for 16 kHz mono. The crash case runs this program again as a child that is killed.
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/dictation_ducking_controller.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/settings/file_settings_store.h"
#include "tests/app/dictation/dictation_audio_fixture.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace orbly {
namespace {

using Kind = DictationEvent::Kind;

// Turns the main event loop until done holds, so queued events are delivered while a test waits.
// The condition is tested before the deadline, so one that already holds returns true without
// handling any event. A timeout only returns false; the caller has to assert on it.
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

// Blocks until the program ends, without turning the test's event loop, so events for the main
// thread wait meanwhile. A non-zero exit code is recorded as a failure with the program's stderr,
// but the test goes on with whatever was printed.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The sink's channel volumes in percent, as pactl prints them.
std::vector<int> sinkVolume() {
    const QString text = run(QStringLiteral("pactl"), {QStringLiteral("get-sink-volume"), QStringLiteral("speakers")});
    std::vector<int> percents;
    // Only the first line is searched, so percentages further down can't be taken for channels.
    // The result has one entry per channel in pactl's order, and is empty if nothing matched.
    auto matches = QRegularExpression(QStringLiteral("(\\d+)%")).globalMatch(text.section('\n', 0, 0));
    while (matches.hasNext()) {
        percents.push_back(matches.next().captured(1).toInt());
    }
    return percents;
}

// A 1 kHz sine at amplitude 0.1 as a 16-bit mono 48 kHz WAV file.
void writeSine(const QString& path, double seconds) {
    const quint32 rate = 48000;
    const auto frames = static_cast<quint32>(rate * seconds);
    QFile file(path);
    // A fatal assertion in a helper leaves only the helper: the test is marked failed but its body
    // carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // WAV numbers are little-endian while QDataStream writes big-endian by default. The tags go
    // through writeRawData because it adds no length prefix.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after its own field: 36 header bytes plus two bytes a frame.
    // Two seconds are 96000 frames, so 192000 data bytes and a RIFF size of 192036.
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The format chunk in order: its length of 16, PCM, one channel, the sample rate, bytes a
    // second, bytes a frame, bits a sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (quint32 i = 0; i < frames; ++i) {
        // The peak is 0.1 × 32767, about 3277, far from the 16-bit limit, so no sample can
        // overflow.
        out << qint16(std::lround(0.1 * 32767 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    }
}

// A recogniser that takes 16 kHz mono and counts what it gets.
class RecordingBackend : public testing::ScriptedRecognitionBackend {
public:
    RecordingBackend() { autoStart = std::optional<platform::AudioFormat>{platform::AudioFormat{16000, 1}}; }
    void append(const platform::AudioBuffer& buffer) override {
        // Frames in another format are not added to the count, so a failed conversion shows both
        // as a raised flag and as a count that is too low.
        if (buffer.format == platform::AudioFormat{16000, 1}) {
            frames += buffer.frames;
        } else {
            wrongFormat = true;
        }
    }
    // Atomic, so the test can read both members while capture is running, whichever thread append
    // is called on.
    std::atomic<std::int64_t> frames{0};
    std::atomic<bool> wrongFormat{false};
};

// The app's pieces over the real sound server and a settings file.
struct Dictation {
    explicit Dictation(const QString& settingsFile)
        : settings(settingsFile.toStdString()) {
        // The connection is made through the event loop, so the constructor turns it here and
        // builds the engine only afterwards. A timeout is recorded as a failure but doesn't stop
        // the construction.
        EXPECT_TRUE(waitFor([this] { return objects.isConnected(); }));
        CapturingDictationEngine::Environment environment{
            settings, CapturingDictationEngine::microphoneCaptures(objects),
            [] { return MicrophoneAuthorization::authorized; }};
        // The engine gets a plain pointer to the ducking controller, which this struct keeps
        // owning.
        environment.ducking = &ducking;
        engine = std::make_unique<CapturingDictationEngine>(backend, std::move(environment));
    }

    static DictationRequest request() {
        return DictationRequest(DictationLocale(QStringLiteral("en-US")), DictationContext::unknown(), std::nullopt,
                                DictationPurpose::dictation, DictationAudioInput::microphone(), {});
    }

    // The member order matters: ducking is built from objects, and the engine uses settings,
    // objects and ducking. Members are destroyed in reverse, so the engine goes first, while
    // everything it refers to is still alive.
    platform::FileSettingsStore settings;
    platform::PulseAudioObjects objects;
    DictationDuckingController ducking{objects, *SystemClock::shared()};
    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
    std::unique_ptr<CapturingDictationEngine> engine;
};

class DictationPulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also skips the test body. Together with the child's test filter it keeps
        // a child from starting a server and children of its own.
        if (qEnvironmentVariableIsSet("ORBLY_DICTATION_CHILD")) {
            GTEST_SKIP() << "the child runs its own case";
        }
        QString failure;
        server = testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-sink sink_name=speakers"),
             QStringLiteral("module-null-source source_name=mic")},
            &failure);
        ASSERT_TRUE(server) << failure.toStdString();
        // PulseAudio clients find their server through this variable. It has to be set before the
        // first pactl call and before any Dictation is made; processes started later inherit it,
        // the child runs included.
        qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        // The default source is the sink's monitor, not the null source, so whatever is played on
        // the speakers is what the capture hears.
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")});
        settingsFile = folder.filePath(QStringLiteral("settings.json"));
    }

    // Runs this program again in a child mode; its stdout is readable.
    std::unique_ptr<QProcess> child(const char* mode) {
        auto process = std::make_unique<QProcess>();
        // A copy of the current environment, so the child also gets the server path set in SetUp.
        // The shared settings file lets a second child find what the first one left.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORBLY_DICTATION_CHILD"), QString::fromLatin1(mode));
        environment.insert(QStringLiteral("ORBLY_DICTATION_SETTINGS"), settingsFile);
        process->setProcessEnvironment(environment);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=DictationPulseChild.*")});
        return process;
    }

    std::unique_ptr<testing::PrivatePulseServer> server;
    QTemporaryDir folder;
    QString settingsFile;
};

TEST_F(DictationPulseTest, ASineOnTheSpeakersReachesTheRecogniserAsSixteenKilohertzWithLevels) {
    Dictation dictation(settingsFile);
    testing::EventLog log;
    auto stream = dictation.engine->begin(Dictation::request());
    ASSERT_TRUE(stream.has_value());
    log.attach(*stream);
    // Nothing is played until the first event has come, so the start of the sine can't be lost
    // while the capture is still being set up.
    ASSERT_TRUE(waitFor([&log] { return !log.events.empty(); }));
    EXPECT_EQ(log.events.front().kind, Kind::ready);

    const QString sine = folder.filePath(QStringLiteral("sine.wav"));
    writeSine(sine, 2.0);
    // Silence is captured from the start as well, so both counts are taken as differences from
    // here.
    const std::int64_t before = dictation.backend->frames;
    const std::size_t levelsBefore = log.levels().size();
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), sine});
    // Events reach the stream on the main thread: it keeps turning while the sine plays.
    ASSERT_TRUE(waitFor([&paplay] { return paplay.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(paplay.exitCode(), 0) << paplay.readAllStandardError().toStdString();
    // Read before finish is called, so frames that arrive while the run winds down don't count.
    const std::int64_t during = dictation.backend->frames - before;
    const std::size_t levelsDuring = log.levels().size() - levelsBefore;

    bool ended = false;
    dictation.engine->finish([&ended] { ended = true; });
    ASSERT_TRUE(waitFor([&ended, &log] { return ended && log.ended; }));
    EXPECT_EQ(log.events.back().kind, Kind::finished);
    EXPECT_FALSE(dictation.backend->wrongFormat);

    // paplay takes its 2 s plus its start and drain: about 32 000 frames while it ran.
    EXPECT_GE(during, 30000);
    // At 16 kHz the bounds stand for 1.875 s and 3 s of sound. Unconverted 48 kHz frames would
    // come to about 96000 for the 2 s, well outside.
    EXPECT_LE(during, 48000);
    const double seconds = static_cast<double>(during) / 16000.0;
    // Level events are checked as a rate, not a count, because the time paplay takes varies: over
    // 2 s the limits allow 40 to 70 of them.
    EXPECT_GE(levelsDuring / seconds, 20.0);
    EXPECT_LE(levelsDuring / seconds, 35.0);
    std::vector<double> loud;
    for (double level : log.levels()) {
        // Leaves out the silence before and after the sine. The median of what remains is then
        // hardly moved by the few levels at its edges.
        if (level > 0.5) {
            loud.push_back(level);
        }
    }
    ASSERT_GE(loud.size(), 30u);
    std::sort(loud.begin(), loud.end());
    // The −23 dB is the sine's RMS: 0.1 / √2 is about 0.071, and 20 · log10(0.071) is about −23.
    EXPECT_NEAR(loud[loud.size() / 2], 0.71, 0.03) << "a sine at 0.1 is −23 dB";
}

TEST_F(DictationPulseTest, LowersTheSpeakersWhileListeningKeepingTheirBalance) {
    run(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), QStringLiteral("speakers"), QStringLiteral("25%"),
                                  QStringLiteral("50%")});
    Dictation dictation(settingsFile);
    // Written before begin, since the output is expected to be lowered as soon as begin has
    // returned.
    dictation.settings.setValue(DictationEngineDefaultsKey::ducking, true);
    testing::EventLog log;
    auto stream = dictation.engine->begin(Dictation::request());
    ASSERT_TRUE(stream.has_value());
    log.attach(*stream);
    EXPECT_TRUE(dictation.ducking.outputDucked());
    const std::vector<int> ducked = sinkVolume();
    ASSERT_EQ(ducked.size(), 2u);
    // Both channels drop by about the same factor: 50 to 9 is 0.18, and 25 × 0.18 is 4.5. Lowering
    // both to one common volume would fail one of these two checks.
    EXPECT_NEAR(ducked[0], 4, 1);
    EXPECT_NEAR(ducked[1], 9, 1);

    bool ended = false;
    dictation.engine->finish([&ended] { ended = true; });
    ASSERT_TRUE(waitFor([&ended] { return ended; }));
    // The old volumes must be back, exactly, by the time finish has called back.
    EXPECT_EQ(sinkVolume(), (std::vector<int>{25, 50}));
}

TEST_F(DictationPulseTest, AVolumeLeftLoweredByAKilledAppComesBackAtTheNextSetUp) {
    run(QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), QStringLiteral("speakers"), QStringLiteral("25%"),
                                  QStringLiteral("50%")});
    auto listening = child("listen");
    QByteArray said;
    ASSERT_TRUE(waitFor([&listening, &said] {
        // Output may arrive in pieces, and gtest writes its own lines to the same pipe, so the
        // text is gathered and searched as a whole.
        said += listening->readAllStandardOutput();
        return said.contains("ducked");
    }))
        << listening->readAllStandardError().toStdString();
    const std::vector<int> ducked = sinkVolume();
    ASSERT_EQ(ducked.size(), 2u);
    EXPECT_NEAR(ducked[1], 9, 1);
    listening->kill();  // SIGKILL: nothing of the app runs on the way out
    ASSERT_TRUE(listening->waitForFinished(30000));
    // Shows that the death of the client alone restores nothing, so the volumes checked at the end
    // can only come back through the second child.
    EXPECT_NEAR(sinkVolume()[1], 9, 1) << "the crash left it lowered";

    auto relaunched = child("set-up");
    ASSERT_TRUE(relaunched->waitForFinished(60000));
    // A failed expectation in the child makes gtest exit with a non-zero code, which is how it
    // reaches this test.
    EXPECT_EQ(relaunched->exitCode(), 0) << relaunched->readAllStandardOutput().toStdString();
    EXPECT_EQ(sinkVolume(), (std::vector<int>{25, 50}));
}

// The child's side of the crash case: "listen" ducks through a microphone run and waits to
// be killed; "set-up" is the next launch's set-up.
TEST(DictationPulseChild, Run) {
    const QByteArray mode = qgetenv("ORBLY_DICTATION_CHILD");
    if (mode.isEmpty()) {
        GTEST_SKIP() << "only as the crash case's child";
    }
    Dictation dictation(qEnvironmentVariable("ORBLY_DICTATION_SETTINGS"));
    if (mode == "listen") {
        dictation.settings.setValue(DictationEngineDefaultsKey::ducking, true);
        auto stream = dictation.engine->begin(Dictation::request());
        ASSERT_TRUE(stream.has_value());
        ASSERT_TRUE(dictation.ducking.outputDucked());
        // endl flushes. Standard output is a pipe here, and without the flush the word could stay
        // in the buffer while the parent waits for it.
        std::cout << "ducked" << std::endl;
        // Keeps the event loop turning while the child waits to be killed. The limit lets a child
        // whose parent has died end by itself after two minutes.
        waitFor([] { return false; }, 120000);
        return;
    }
    dictation.ducking.restoreLeftoverMarker(dictation.settings);
    // The restore may need the event loop, so the test turns it until the marker has left the
    // settings; leaving earlier could end the process with the volume still lowered.
    EXPECT_TRUE(waitFor([&dictation] {
        return !dictation.settings.hasStoredValue(DictationEngineDefaultsKey::duckingMarker);
    }));
}

}  // namespace
}  // namespace orbly
