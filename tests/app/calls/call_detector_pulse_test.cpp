// The call detector on the sound-server backend, against a PulseAudio daemon of the test's
// own with a null sink and a null source, with real recorders and players.
#include "app/calls/call_detector.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace orbly {
namespace {

using namespace platform;

// Real server events: generous bounds, never a fixed wait.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    // The condition is checked before the deadline, so one that already holds succeeds even with a
    // bound of 0. Events are processed between checks because signals arrive through this thread's
    // event loop.
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Silence as a 16-bit mono WAV file that plays for `seconds`.
void writeSilence(const QString& path, int seconds) {
    const quint32 rate = 8000;
    // Two bytes for each sample: 60 seconds at 8000 samples a second come to 960,000 bytes.
    const quint32 bytes = rate * 2 * static_cast<quint32>(seconds);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data;
    // 960,000 bytes of sound give 960,036.
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    // The format block: its length of 16, PCM, one channel, the sample rate, bytes per second,
    // bytes per sample frame and bits per sample. WAV needs these in little-endian order, while
    // QDataStream writes big-endian by default.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    file.write(QByteArray(static_cast<qsizetype>(bytes), '\0'));
}

class CallDetectorPulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString failure;
        server = testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-sink sink_name=speakers"), QStringLiteral("module-null-source source_name=mic")},
            &failure);
        // A fatal failure here skips the rest of the set-up and the test body, but TearDown()
        // still runs, so it must cope with a detector that was never made.
        ASSERT_TRUE(server) << failure.toStdString();
        // Points PulseAudio clients at the private server. It has to be set before the first
        // client starts, as the tools started below inherit it from this process.
        qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic")});
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        // No desktop files: only the counterpart table names apps.
        audio = std::make_unique<PulseAudioObjects>(
            std::chrono::seconds(1), PulseAudioObjects::installedBundleIDs(std::make_unique<AppIdentityResolver>(
                                         QStringList{}, QStringLiteral("/proc"), QString(), QStringList{})));
        // The detector is built only once the connection stands, so its first readings come from
        // the server.
        ASSERT_TRUE(waitFor([this] { return audio->isConnected(); }));
        detector = std::make_unique<CallDetector>(CallAppCatalog::standard(),
                                                  CallDetector::Services{*audio, workspace, events, accessibility});
        // Only the latest set of each kind is kept. The handler is in place before start(), so the
        // first report isn't missed.
        detector->onSignal = [this](const CallSignal& signal) {
            if (const auto* input = std::get_if<CallSignal::InputCapturers>(&signal.value)) {
                capturers = input->bundleIDs;
            } else if (const auto* output = std::get_if<CallSignal::OutputPlayers>(&signal.value)) {
                players = output->bundleIDs;
            }
        };
        detector->start();
        // The optional stays empty until the first report, which tells "nothing heard yet" from
        // "nobody is recording".
        ASSERT_TRUE(waitFor([this] { return capturers.has_value(); }));
    }

    void TearDown() override {
        if (detector) {
            detector->stop();
        }
        // Also covers programs that never started or have already ended: for those kill() does
        // nothing and the wait returns at once.
        for (QProcess* process : {&recorder, &player, &monitorRecorder}) {
            process->kill();
            process->waitForFinished(10000);
        }
    }

    // Waits for the command to end, so the defaults are set before the audio objects connect.
    static void run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(10000);
    }

    static void start(QProcess& process, const QString& program, const QStringList& arguments) {
        // A recorder without a file name writes its sound to standard output, which would
        // otherwise pile up in this process.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(10000)) << program.toStdString();
    }

    QTemporaryDir folder;
    // Declared before the audio objects, so the server outlives the client connected to it.
    std::unique_ptr<testing::PrivatePulseServer> server;
    std::unique_ptr<PulseAudioObjects> audio;
    FakeWorkspace workspace;
    FakeSystemEvents events;
    FakeAccessibilityClient accessibility;
    std::unique_ptr<CallDetector> detector;
    std::optional<QSet<QString>> capturers;
    std::optional<QSet<QString>> players;
    QProcess recorder;
    QProcess player;
    QProcess monitorRecorder;
};

TEST_F(CallDetectorPulseTest, RecordersPlayersAndMonitors) {
    EXPECT_FALSE(detector->micInUse());
    EXPECT_EQ(capturers, QSet<QString>{});

    // A copy of pacat named like the call app's program: the counterpart table names it.
    // (pacat takes its mode from its name, so the copy is told to record.)
    const QString zoom = folder.filePath(QStringLiteral("zoom"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/pacat"), zoom));
    // The copy has to be executable by the user who runs the test.
    QFile::setPermissions(zoom, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    start(recorder, zoom, {QStringLiteral("--record"), QStringLiteral("--device=mic")});
    const auto zoomID = QStringLiteral("us.zoom.xos");
    // Both are awaited together, since the list of recorders and the state of the microphone may
    // change at different moments.
    ASSERT_TRUE(waitFor([&] { return capturers == QSet<QString>{zoomID} && detector->micInUse(); }))
        << "capturers: " << (capturers ? capturers->values().join(QLatin1Char(',')).toStdString() : "none");
    EXPECT_EQ(detector->pidsByBundle().value(zoomID), std::vector<std::int32_t>{static_cast<std::int32_t>(recorder.processId())});

    // A player without an app of its own is reported by its process name.
    const QString wav = folder.filePath(QStringLiteral("silence.wav"));
    // The sound must outlast the remaining steps, because the last check still expects the player
    // to be listed.
    writeSilence(wav, 60);
    start(player, QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), wav});
    ASSERT_TRUE(waitFor([&] { return players && players->contains(QStringLiteral("paplay")); }));
    // Playing sound must not count as recording it.
    EXPECT_FALSE(capturers->contains(QStringLiteral("paplay")));

    recorder.terminate();
    recorder.waitForFinished(10000);
    // Waits for the microphone to be free again, so that the monitor check below starts from a
    // clean state.
    ASSERT_TRUE(waitFor([&] { return capturers == QSet<QString>{} && !detector->micInUse(); }));

    // Recording the speakers' monitor records sound, not a microphone.
    start(monitorRecorder, QStringLiteral("parecord"),
          {QStringLiteral("--device=speakers.monitor"), folder.filePath(QStringLiteral("monitor.wav"))});
    const std::uint32_t monitorObject = PulseAudioObjects::processObject(static_cast<std::int32_t>(monitorRecorder.processId()));
    // First waits until the detector knows of the recorder. Without this, the two checks below
    // could pass simply because it hadn't been noticed yet.
    ASSERT_TRUE(waitFor([&] {
        const auto watched = detector->watchedProcesses();
        return std::find(watched.begin(), watched.end(), monitorObject) != watched.end();
    }));
    EXPECT_EQ(capturers, QSet<QString>{});
    EXPECT_FALSE(detector->micInUse());
    EXPECT_TRUE(players->contains(QStringLiteral("paplay")));
}

}  // namespace
}  // namespace orbly
