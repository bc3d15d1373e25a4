// Target: a call transcript's capture (both sides: the call app's playback tapped from its
// sink's monitor and mixed, and the microphone, up to the hand-off into each side's engine,
// which runs on the capture's threads) costs under 3 % of a core, that is under 1.8 s of
// CPU per minute of audio. Against a PulseAudio daemon of its own (null sinks "call" and
// "room", whose monitor is the default source) the real recorder runs as the app makes it
// (capture, feeds, the capturing engines over the on-device recogniser) while a copy of
// pacat named like a call app plays espeak-ng speech (French, with accents) into "call" and
// paplay plays English speech into "room", for ORBLY_CAPTURE_SECONDS (30 by default) of
// real time. From /proc, per thread: the capture's threads (the sound server's loop
// "orbly-calltap" and the two ".callTap" queues) give the CPU time per minute of audio, the
// share of a core and their wake-ups (context switches) per second; the recogniser's
// threads are reported beside for reference. The floor is the same with the call playing
// digital silence and nobody speaking. Needs pulseaudio, pacat, paplay, espeak-ng, sox and
// pocketsphinx-en-us.
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/on_device_speech_backend.h"
#include "app/transcripts/transcript_session_recorder.h"
#include "app/transcripts/transcript_store_worker.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/audio/pulse_call_audio_streams.h"
#include "tests/support/private_pulse_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace orbly {
namespace {

struct ThreadTotals {
    double cpuSeconds = 0;
    long long switches = 0;
};

// CPU time and context switches of this process's threads whose names `wanted` accepts.
ThreadTotals threadTotals(const std::function<bool(const QByteArray& name)>& wanted) {
    ThreadTotals totals;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !wanted(comm.readAll().trimmed())) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            // The fields after the name, which is in parentheses and may hold spaces.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12) {
                totals.cpuSeconds += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks);
            }
        }
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
                    totals.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
                }
            }
        }
    }
    return totals;
}

bool isCaptureThread(const QByteArray& name) { return name == "orbly-calltap" || name.contains("callTap"); }
bool isRecogniserThread(const QByteArray& name) { return name.contains("sphinx"); }

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void spin(double seconds) {
    const QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

double captureSeconds() {
    const char* text = std::getenv("ORBLY_CAPTURE_SECONDS");
    const double seconds = text ? std::atof(text) : 30.0;
    return seconds > 1 ? seconds : 30.0;
}

struct Fixture {
    QTemporaryDir folder;
    std::unique_ptr<testing::PrivatePulseServer> server;
    QString zoom;
    QString callSpeech;
    QString roomSpeech;

    bool make() {
        QString failure;
        server = testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-sink sink_name=call"), QStringLiteral("module-null-sink sink_name=room")},
            &failure);
        if (!server) {
            std::fprintf(stderr, "no PulseAudio daemon: %s\n", qPrintable(failure));
            return false;
        }
        qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
        zoom = folder.filePath(QStringLiteral("zoom"));
        // Speech with accents of its own: voices of several languages, repeated with pauses.
        const auto speech = [this](const QString& name, const QString& voice, const QString& text) {
            const QString spoken = folder.filePath(name + QStringLiteral("-spoken.wav"));
            const QString padded = folder.filePath(name + QStringLiteral(".wav"));
            if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), voice, QStringLiteral("-w"), spoken, text}) ||
                !run(QStringLiteral("sox"), {spoken, padded, QStringLiteral("pad"), QStringLiteral("0.5"),
                                             QStringLiteral("0.8"), QStringLiteral("repeat"), QStringLiteral("40")})) {
                return QString();
            }
            return padded;
        };
        callSpeech = speech(QStringLiteral("call"), QStringLiteral("fr"),
                            QStringLiteral("Bonjour, voilà le résumé de la réunion: trois décisions, deux tâches."));
        roomSpeech = speech(QStringLiteral("room"), QStringLiteral("en-us"),
                            QStringLiteral("Thanks, let's move the launch to next Thursday and ping Zoë."));
        return QFile::copy(QStandardPaths::findExecutable(QStringLiteral("pacat")), zoom) &&
               QFile::setPermissions(zoom, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
               !callSpeech.isEmpty() && !roomSpeech.isEmpty() &&
               run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("call")}) &&
               run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("room.monitor")});
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void measure(benchmark::State& state, bool playing) {
    Fixture& f = fixture();
    const double seconds = captureSeconds();
    for (auto _ : state) {
        QProcess call;
        QProcess room;
        // The call app plays in both cases (its stream is what the capture taps): digital
        // silence for the floor.
        if (playing) {
            call.start(f.zoom, {QStringLiteral("--playback"), QStringLiteral("--file-format"), f.callSpeech});
        } else {
            call.start(f.zoom, {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("/dev/zero")});
        }
        call.waitForStarted();
        platform::PulseAudioObjects objects;
        const QDeadlineTimer connected(30000);
        while (!objects.isConnected() && !connected.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        const auto pid = static_cast<std::int32_t>(call.processId());
        const QDeadlineTimer listed(30000);
        while (!listed.hasExpired() && std::ranges::none_of(CallAudioCapture::audioProcesses(objects),
                                                            [pid](const AudioProcessInfo& info) { return info.pid == pid; })) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }

        // The recorder as the app makes it, its store in a folder of its own.
        QTemporaryDir store;
        MemorySettingsStore settings;
        TranscriptSessionRecorder::Environment env;
        env.store = std::make_shared<SerialTranscriptStoreWorker>(store.path().toStdString());
        env.locale = DictationLocale(QStringLiteral("en-US"));
        env.makeEngine = [&settings, &objects](DictationPurpose) -> std::unique_ptr<DictationEngine> {
            return std::make_unique<CapturingDictationEngine>(
                std::make_shared<OnDeviceSpeechBackend>(),
                CapturingDictationEngine::Environment{settings, CapturingDictationEngine::microphoneCaptures(objects),
                                                      [] { return MicrophoneAuthorization::authorized; }});
        };
        env.makeCapture = [&objects] {
            return std::make_unique<CallAudioCapture>(std::make_unique<platform::PulseCallAudioStreams>(), objects,
                                                      static_cast<std::int32_t>(::getpid()));
        };
        env.requestMicrophone = [](std::function<void(bool)> done) { done(true); };
        env.hostNow = [] { return platform::monotonicCaptureTime(); };
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const CallContext context(QStringLiteral("call-1"), CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"),
                                  QStringLiteral("Zoom"), std::nullopt, std::nullopt, now, {});
        TranscriptSessionRecorder recorder(
            CallTranscriptSession{QStringLiteral("0B5A3C1D-2E4F-4A6B-8C9D-0E1F2A3B4C5D"), context,
                                  CallTapPlan::processes({pid}), now, now, false},
            std::move(env));
        std::optional<bool> started;
        recorder.start([&started](std::expected<void, CallTranscriptFailure> result) { started = result.has_value(); });
        const QDeadlineTimer starting(120000);
        while (!started && !starting.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (!started || !*started) {
            state.SkipWithError("the transcript did not start");
            return;
        }
        if (playing) {
            room.start(QStringLiteral("paplay"), {QStringLiteral("--device=room"), f.roomSpeech});
        }
        spin(1.0);
        const ThreadTotals captureBefore = threadTotals(isCaptureThread);
        const ThreadTotals recogniserBefore = threadTotals(isRecogniserThread);
        spin(seconds);
        const ThreadTotals captureAfter = threadTotals(isCaptureThread);
        const ThreadTotals recogniserAfter = threadTotals(isRecogniserThread);
        recorder.abandon();
        call.kill();
        room.kill();
        call.waitForFinished();
        room.waitForFinished();
        const double cpu = captureAfter.cpuSeconds - captureBefore.cpuSeconds;
        state.counters["capture_cpu_s_per_audio_min"] = cpu / seconds * 60.0;
        state.counters["capture_core_percent"] = cpu / seconds * 100.0;
        state.counters["capture_wakeups_per_s"] = double(captureAfter.switches - captureBefore.switches) / seconds;
        state.counters["recogniser_core_percent"] =
            (recogniserAfter.cpuSeconds - recogniserBefore.cpuSeconds) / seconds * 100.0;
        state.counters["turns"] = double(recorder.document().turns.size());
        state.SetIterationTime(seconds);
    }
}

void BM_CaptureWhileBothSidesSpeak(benchmark::State& state) { measure(state, true); }
void BM_FloorCaptureOfSilence(benchmark::State& state) { measure(state, false); }

BENCHMARK(BM_CaptureWhileBothSidesSpeak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FloorCaptureOfSilence)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orbly

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!orbly::fixture().make()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    orbly::fixture().server.reset();
    return 0;
}
