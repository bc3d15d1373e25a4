// A call transcript end to end against a PulseAudio daemon of the test's own: a null sink
// for the call (the default sink), a second null sink whose monitor is the default source
// ("you"), and a null source, so the permission centre's microphone probe reads granted.
// The real recorder, capture, on-device engines, store worker and permission centre run
// while a copy of pacat named like the call app plays espeak-ng speech into the call sink
// and paplay plays other speech into the "you" sink. Each line must be on its own side (the
// call speaks first, the user after, so the lines' times tell); no accuracy is asserted.
// The daemon goes with the test even when it crashes.
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/on_device_speech_backend.h"
#include "app/settings/permission_center.h"
#include "app/shell/feature_bus.h"
#include "app/transcripts/microphone_permission_request.h"
#include "app/transcripts/transcript_session_recorder.h"
#include "app/transcripts/transcript_store_worker.h"
#include "app/transcripts/unsaved_transcripts.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/audio/pulse_call_audio_streams.h"
#include "platform/observers/app_identity.h"
#include "platform/permissions/permission_probes.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace orbly {
namespace {

namespace fs = std::filesystem;

bool waitFor(const std::function<bool()>& done, int ms = 120000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool run(const QString& program, const QStringList& arguments, QString* failure) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *failure = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// Each final line is on its own side: the call spoke first and the user only after the
// call's line was heard, so every call line ends before every line of the user begins.
// True when both sides have a line.
bool eachLineOnItsSide(const std::vector<TranscriptTurn>& turns, std::string* report) {
    double callEnd = -1;
    double youStart = 1e9;
    for (const TranscriptTurn& turn : turns) {
        if (!turn.isFinal) {
            continue;
        }
        const bool call = turn.speaker == TranscriptSpeaker::call;
        *report += (call ? "call " : "you ") + std::to_string(turn.start) + "–" + std::to_string(turn.end) + " s: " +
                   turn.text.toStdString() + "\n";
        if (call) {
            callEnd = std::max(callEnd, turn.end);
        } else {
            youStart = std::min(youStart, turn.start);
        }
    }
    return callEnd >= 0 && youStart < 1e9 && callEnd <= youStart;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class CallTranscriptPulseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        QString failure;
        server = testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-sink sink_name=call"), QStringLiteral("module-null-sink sink_name=room"),
             QStringLiteral("module-null-source source_name=mic")},
            &failure);
        ASSERT_TRUE(server) << failure.toStdString();
        qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
        ASSERT_TRUE(run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("call")}, &failure))
            << failure.toStdString();
        ASSERT_TRUE(run(QStringLiteral("pactl"),
                        {QStringLiteral("set-default-source"), QStringLiteral("room.monitor")}, &failure))
            << failure.toStdString();
        // A copy of pacat takes its mode from its options and its name from the file.
        zoomProgram = folder.filePath(QStringLiteral("zoom"));
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("pacat")), zoomProgram));
        QFile::setPermissions(zoomProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The call's speech starts after 20 s of silence, by which time the transcript
        // listens even on a loaded machine (both engines load their models first); the user
        // speaks once it does.
        callSpeech = speech(QStringLiteral("call"), QStringLiteral("the report is ready"), 20.0);
        youSpeech = speech(QStringLiteral("you"), QStringLiteral("testing one two three"), 0.5);
        ASSERT_FALSE(callSpeech.isEmpty() || youSpeech.isEmpty());

        // As the app makes it: processes carry the bundle identifier of the app they are.
        objects = std::make_unique<platform::PulseAudioObjects>(
            std::chrono::seconds(1),
            platform::PulseAudioObjects::installedBundleIDs(std::make_unique<platform::AppIdentityResolver>()));
        ASSERT_TRUE(waitFor([this] { return objects->isConnected(); }, 30000));
        probes = platform::PermissionProbes::createLinux();
        permissions = std::make_unique<PermissionCenter>(probes);
        const auto root = SerialTranscriptStoreWorker::defaultRoot();
        ASSERT_TRUE(root);
        EXPECT_EQ(*root, fs::path(folder.filePath(QStringLiteral("data")).toStdString()) / "Orbly" / "Call Notes" /
                             "Transcripts");
        store = std::make_shared<SerialTranscriptStoreWorker>(*root);
    }

    void TearDown() override {
        for (auto& player : players) {
            player->kill();
            player->waitForFinished(5000);
        }
    }

    // espeak-ng's speech with silence around it; empty when it could not be made.
    QString speech(const QString& name, const QString& text, double leadingSilence) {
        QString failure;
        const QString spoken = folder.filePath(name + QStringLiteral("-spoken.wav"));
        const QString padded = folder.filePath(name + QStringLiteral(".wav"));
        if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), spoken, text},
                 &failure) ||
            !run(QStringLiteral("sox"), {spoken, padded, QStringLiteral("pad"), QString::number(leadingSilence), QStringLiteral("1.5")},
                 &failure)) {
            ADD_FAILURE() << failure.toStdString();
            return {};
        }
        return padded;
    }

    QProcess* play(const QString& program, const QStringList& arguments) {
        players.push_back(std::make_unique<QProcess>());
        QProcess* player = players.back().get();
        player->start(program, arguments);
        EXPECT_TRUE(player->waitForStarted(10000));
        return player;
    }

    std::unique_ptr<TranscriptSessionRecorder> recorder(const QString& id, const CallTapPlan& plan,
                                                        std::shared_ptr<TranscriptStoreWorker> storeWorker = nullptr) {
        TranscriptSessionRecorder::Environment env;
        env.store = storeWorker ? storeWorker : store;
        env.locale = DictationLocale(QStringLiteral("en-US"));
        platform::PulseAudioObjects* audio = objects.get();
        env.makeEngine = [this, audio](DictationPurpose) -> std::unique_ptr<DictationEngine> {
            return std::make_unique<CapturingDictationEngine>(
                std::make_shared<OnDeviceSpeechBackend>(),
                CapturingDictationEngine::Environment{settings, CapturingDictationEngine::microphoneCaptures(*audio),
                                                      [] { return MicrophoneAuthorization::authorized; }});
        };
        env.makeCapture = [audio] {
            return std::make_unique<CallAudioCapture>(std::make_unique<platform::PulseCallAudioStreams>(), *audio,
                                                      static_cast<std::int32_t>(::getpid()));
        };
        PermissionCenter* centre = permissions.get();
        env.requestMicrophone = [centre](std::function<void(bool)> done) {
            MicrophonePermissionRequest::ask(centre, std::move(done), mainThreadTimerScheduler(), 30.0);
        };
        env.bus = &bus;
        env.clock = SystemClock::shared().get();
        env.hostNow = [] { return platform::monotonicCaptureTime(); };
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const CallContext call(QStringLiteral("call-1"), CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"),
                               QStringLiteral("Zoom"), std::nullopt, std::nullopt, now, {});
        return std::make_unique<TranscriptSessionRecorder>(CallTranscriptSession{id, call, plan, now, now, false},
                                                           std::move(env));
    }

    // The call app's playback, once the sound server lists it, and the plan made from it.
    CallTapPlan planFor(QProcess* zoom) {
        std::optional<CallTapPlan> plan;
        const CallContext call(QStringLiteral("call-1"), CallDetectionSource::callApp, QStringLiteral("us.zoom.xos"),
                               QStringLiteral("Zoom"), std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc(), {});
        waitFor([&] {
            const auto processes = CallAudioCapture::audioProcesses(*objects);
            plan = CallTapPlan::plan(call, processes, static_cast<std::int32_t>(::getpid()),
                                     QStringLiteral("app.corvana.orbly"));
            return plan->kind == CallTapPlan::Kind::processes;
        }, 30000);
        EXPECT_EQ(plan->kind, CallTapPlan::Kind::processes);
        EXPECT_TRUE(std::ranges::find(plan->processIDs, static_cast<std::int32_t>(zoom->processId())) !=
                    plan->processIDs.end());
        return *plan;
    }

    std::optional<std::expected<void, CallTranscriptFailure>> start(TranscriptSessionRecorder& session) {
        std::optional<std::expected<void, CallTranscriptFailure>> answer;
        session.start([&answer](std::expected<void, CallTranscriptFailure> result) { answer = result; });
        waitFor([&answer] { return answer.has_value(); });
        return answer;
    }

    std::optional<std::optional<TranscriptDocument>> stop(TranscriptSessionRecorder& session, bool save) {
        const auto stopped = stopWhole(session, save);
        if (!stopped) {
            return std::nullopt;
        }
        return stopped->document;
    }

    std::optional<CallTranscriptRecorder::Stopped> stopWhole(TranscriptSessionRecorder& session, bool save) {
        std::optional<CallTranscriptRecorder::Stopped> answer;
        session.stop(save, [&answer](CallTranscriptRecorder::Stopped stopped) { answer = std::move(stopped); });
        waitFor([&answer] { return answer.has_value(); });
        store->waitUntilIdle();
        return answer;
    }

    // Whether a final line of the side has come.
    static bool heard(const TranscriptSessionRecorder& session, TranscriptSpeaker side) {
        const std::vector<TranscriptTurn> turns = session.recentTurns(20);
        return std::ranges::any_of(turns, [side](const TranscriptTurn& turn) { return turn.isFinal && turn.speaker == side; });
    }

    QString pactl(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(60000);
        EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                         << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir folder;
    std::unique_ptr<testing::PrivatePulseServer> server;
    QString zoomProgram;
    QString callSpeech;
    QString youSpeech;
    std::vector<std::unique_ptr<QProcess>> players;
    std::unique_ptr<platform::PulseAudioObjects> objects;
    platform::PermissionProbes probes;
    std::unique_ptr<PermissionCenter> permissions;
    std::shared_ptr<SerialTranscriptStoreWorker> store;
    MemorySettingsStore settings;
    FeatureBus bus;
};

TEST_F(CallTranscriptPulseTest, BothSidesAreSavedAndADiscardLeavesNothing) {
    const QString id = QStringLiteral("6F1D2C3B-4A59-4E68-9D7C-8B9A0F1E2D3C");
    // The call app is already playing (silence first) when the transcript starts.
    QProcess* zoom = play(zoomProgram, {QStringLiteral("--playback"), QStringLiteral("--file-format"), callSpeech});
    const CallTapPlan plan = planFor(zoom);
    auto session = recorder(id, plan);
    const auto started = start(*session);
    ASSERT_TRUE(started);
    ASSERT_TRUE(started->has_value()) << started->error().message().toStdString();
    // The call speaks first; the user answers once the call's sentence was heard, so every
    // line of the call ends before any line of the user begins, whatever the recogniser
    // made of the words.
    ASSERT_TRUE(waitFor([&] { return heard(*session, TranscriptSpeaker::call); })) << "no line of the call";
    QProcess* you = play(QStringLiteral("paplay"), {QStringLiteral("--device=room"), youSpeech});
    ASSERT_TRUE(waitFor([&] { return zoom->state() == QProcess::NotRunning && you->state() == QProcess::NotRunning; }));
    EXPECT_EQ(zoom->exitCode(), 0) << zoom->readAllStandardError().toStdString();
    EXPECT_EQ(you->exitCode(), 0) << you->readAllStandardError().toStdString();
    // Stopped once the user's recogniser has closed its sentence at the silence after it: a
    // busy machine decodes behind the audio, and a stop waits only a few seconds for the rest.
    EXPECT_TRUE(waitFor([&] { return heard(*session, TranscriptSpeaker::you); })) << "no line of the user";

    const auto saved = stop(*session, true);
    ASSERT_TRUE(saved && *saved);
    const fs::path transcriptFolder = store->root() / id.toStdString();
    const fs::path file = transcriptFolder / "transcript.json";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(modeOf(transcriptFolder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    const auto document = TranscriptStore(store->root()).load(id);
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(document->endedAt);
    for (const TranscriptTurn& turn : document->finalTurns()) {
        EXPECT_FALSE(turn.text.trimmed().isEmpty());
    }
    std::string lines;
    EXPECT_TRUE(eachLineOnItsSide(document->finalTurns(), &lines)) << lines;
    session.reset();

    // A transcript stopped with delete leaves no folder.
    const QString second = QStringLiteral("7A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9");
    QProcess* again = play(zoomProgram, {QStringLiteral("--playback"), QStringLiteral("--file-format"), callSpeech});
    auto discarded = recorder(second, planFor(again));
    const auto restarted = start(*discarded);
    ASSERT_TRUE(restarted && restarted->has_value());
    store->waitUntilIdle();
    EXPECT_TRUE(fs::exists(store->root() / second.toStdString()));
    const auto none = stop(*discarded, false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(fs::exists(store->root() / second.toStdString()));
}

// A call app that opens its playback only after the transcript started (a call app's
// stream comes once the call connects, or again after the sound server restarted): its
// stream joins, and its speech is transcribed. The transcript used to fail at once with
// "Couldn't find the call's audio.".
TEST_F(CallTranscriptPulseTest, ACallAppWhoseStreamComesAfterTheStartIsHeard) {
    const QString id = QStringLiteral("1C2D3E4F-5A6B-4C7D-8E9F-A0B1C2D3E4F5");
    // The process whose pid the plan names plays once told to (exec keeps the pid).
    const QString go = folder.filePath(QStringLiteral("go"));
    QProcess* later = play(QStringLiteral("sh"),
                           {QStringLiteral("-c"), QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.1; done; exec \"$2\" "
                                                                 "--playback --file-format \"$3\""),
                            QStringLiteral("sh"), go, zoomProgram, callSpeech});
    auto session = recorder(id, CallTapPlan::processes({static_cast<std::int32_t>(later->processId())}));
    const auto started = start(*session);
    ASSERT_TRUE(started);
    ASSERT_TRUE(started->has_value()) << started->error().message().toStdString();
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(waitFor([&] { return heard(*session, TranscriptSpeaker::call); }))
        << "no line of the call app that began to play after the start";
    const auto saved = stop(*session, true);
    ASSERT_TRUE(saved && *saved);
}

// The microphone goes mid-call (its sink's module unloaded, as when a headset is unplugged)
// and another one becomes the default: the user's side is heard from the new one. Before,
// nothing the user said after the loss was transcribed.
TEST_F(CallTranscriptPulseTest, TheUsersSideFollowsANewDefaultMicrophone) {
    const QString id = QStringLiteral("2D3E4F5A-6B7C-4D8E-9FA0-B1C2D3E4F5A6");
    QProcess* zoom = play(zoomProgram, {QStringLiteral("--playback"), QStringLiteral("--file-format"), callSpeech});
    auto session = recorder(id, planFor(zoom));
    const auto started = start(*session);
    ASSERT_TRUE(started && started->has_value());
    QString room;
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
                                   .split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("sink_name=room"))) {
            room = line.section(QLatin1Char('\t'), 0, 0);
        }
    }
    ASSERT_FALSE(room.isEmpty());
    pactl({QStringLiteral("unload-module"), room});
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=desk")});
    pactl({QStringLiteral("set-default-source"), QStringLiteral("desk.monitor")});
    // The user speaks into the new microphone until a line of theirs comes.
    QProcess* you = nullptr;
    EXPECT_TRUE(waitFor([&] {
        if (!you || you->state() == QProcess::NotRunning) {
            you = play(QStringLiteral("paplay"), {QStringLiteral("--device=desk"), youSpeech});
        }
        return heard(*session, TranscriptSpeaker::you);
    })) << "nothing the user said after the microphone changed was heard";
    ASSERT_TRUE(stop(*session, true));
}

// A disk that fills up under the transcripts (a small tmpfs): the stop says the store did
// not take the transcript and never logs it as saved; it is kept in memory and saved by a
// later try once there is room. Before, the log said "saved" over a file cut short.
TEST_F(CallTranscriptPulseTest, AFullDiskIsReportedAndTheTranscriptSavedOnceThereIsRoom) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const QString mount = folder.filePath(QStringLiteral("small"));
    QDir().mkpath(mount);
    QString failure;
    ASSERT_TRUE(run(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=400k"),
                     QStringLiteral("tmpfs"), mount},
                    &failure))
        << failure.toStdString();
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path}); }
    } unmount{mount};
    const fs::path root = fs::path(mount.toStdString()) / "Transcripts";
    auto small = std::make_shared<SerialTranscriptStoreWorker>(root);
    // All but a few bytes taken.
    const QString filler = mount + QStringLiteral("/filler");
    run(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + filler, QStringLiteral("bs=4k")},
        &failure);

    const QString id = QStringLiteral("3E4F5A6B-7C8D-4E9F-A0B1-C2D3E4F5A6B7");
    QProcess* zoom = play(zoomProgram, {QStringLiteral("--playback"), QStringLiteral("--file-format"), callSpeech});
    auto session = recorder(id, planFor(zoom), small);
    std::vector<std::optional<QString>> problems;
    session->onSaveProblem = [&problems](const std::optional<QString>& problem) { problems.push_back(problem); };
    const auto started = start(*session);
    ASSERT_TRUE(started && started->has_value());
    small->waitUntilIdle();
    QCoreApplication::processEvents();
    ASSERT_FALSE(problems.empty()) << "the first save's failure was not reported";
    ASSERT_TRUE(problems.back());
    EXPECT_TRUE(problems.back()->contains(QLatin1String("No space left on device"))) << problems.back()->toStdString();
    EXPECT_TRUE(waitFor([&] { return heard(*session, TranscriptSpeaker::call); }));

    QStringList logged;
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        sink->append(text);
    });
    std::optional<CallTranscriptRecorder::Stopped> stopped;
    session->stop(true, [&stopped](CallTranscriptRecorder::Stopped result) { stopped = std::move(result); });
    waitFor([&stopped] { return stopped.has_value(); });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(stopped && stopped->document);
    ASSERT_TRUE(stopped->saveFailure) << "a refused save was answered as saved";
    EXPECT_FALSE(logged.filter(QRegularExpression(QStringLiteral("session .* saved,"))).size())
        << logged.join('\n').toStdString();
    EXPECT_FALSE(TranscriptStore(root).load(id).has_value());

    // Kept, and saved by a later try once there is room (tries come every 0.1 s here).
    UnsavedTranscripts unsaved(small, [](double, std::function<void()> task) {
        QTimer::singleShot(100, QCoreApplication::instance(), std::move(task));
    });
    std::optional<QString> savedID;
    unsaved.onSaved = [&savedID](const TranscriptDocument& document) { savedID = document.id; };
    unsaved.keep(*stopped->document);
    EXPECT_EQ(unsaved.find(id)->turns.size(), stopped->document->turns.size());
    QFile::remove(filler);
    ASSERT_TRUE(waitFor([&savedID] { return savedID.has_value(); }, 30000));
    EXPECT_EQ(*savedID, id);
    EXPECT_TRUE(unsaved.isEmpty());
    const auto document = TranscriptStore(root).load(id);
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(document->endedAt);
    EXPECT_EQ(document->turns.size(), stopped->document->turns.size());
    EXPECT_FALSE(document->finalTurns().empty());
}

}  // namespace
}  // namespace orbly
