/*
 * Drives the external dictation engine backend, and the connection under it, against real
 * processes and Unix sockets. Most tests start a run with a SinkRecorder, append audio blocks, end
 * the run, and then compare two records: the segments and failures the sink heard, and the copy
 * file in which the scripted engine notes what it received. The backend answers asynchronously, so
 * results are awaited with qWaitFor, which keeps the main event loop turning, before anything is
 * asserted. Idle time runs on a manual clock in the fixture's tests, while process exits and
 * socket events happen in real time.
 */
#include "app/dictation/external_engine_backend.h"
#include "app/dictation/external_engine_connection.h"
#include "tests/app/dictation/external_engine_fixture.h"
#include "tests/support/process_state.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace orbly {
namespace {

using namespace orbly::testing;
using Configuration = DictationExternalEngineConfiguration;

// Gives each test its own engine folder and its own clock, so neither copy files nor idle time
// carry over from one test to the next.
class ExternalEngineBackendTest : public ::testing::Test {
protected:
    // The backend shares the fixture's clock, so its idle time passes when a test calls advance,
    // however long the real processes take.
    std::shared_ptr<ExternalEngineBackend> makeBackend(const Configuration& configuration) {
        return ExternalEngineBackend::make(configuration, {clock, nullptr, {}});
    }

    // Waits until the engine's copy holds the marker.
    bool received(const QString& marker) const {
        // The copy file is read again on every poll, and contains compares whole entries, so
        // "start" does not match a longer type. A timeout gives false rather than a failure, so
        // callers must assert the result.
        return QTest::qWaitFor([&] { return receivedTypes(engine.copyPath()).contains(marker); }, kEngineWaitMs);
    }

    // One copy file serves every process launched from this folder. A relaunch adds to it, which
    // lets the tests read the history of two processes as one list.
    ScriptedEngineFolder engine;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0, 1.7e9);
};

// The process outlives a run: the second start reuses it and sends no new greeting.
TEST_F(ExternalEngineBackendTest, TwoRunsOnOneProcessGreetOnce) {
    auto backend = makeBackend(engine.process());
    SinkRecorder first;
    fullRun(*backend, first);
    // Read after a whole run, because the backend launches the program in the course of that run.
    const pid_t pid = backend->processId();
    SinkRecorder second;
    fullRun(*backend, second);

    EXPECT_EQ(backend->processId(), pid);
    EXPECT_EQ(first.segments(), scriptedSegments());
    EXPECT_EQ(second.segments(), scriptedSegments());
    EXPECT_TRUE(first.failures().empty());
    EXPECT_TRUE(second.failures().empty());
    // The whole list is compared, so order and count matter too: one hello, then start, three
    // audio and finish twice over, 11 entries in all. A second hello or a stray line would break
    // the match.
    EXPECT_EQ(receivedTypes(engine.copyPath()), QStringList{QStringLiteral("hello")} + runTypes() + runTypes());

    // receivedLine returns the first match, so this is the start line of the first run.
    const QJsonObject start = receivedLine(engine.copyPath(), QStringLiteral("start"));
    EXPECT_EQ(start.value(QStringLiteral("locale")).toString(), QStringLiteral("en-US"));
    EXPECT_EQ(start.value(QStringLiteral("sampleRate")).toInt(), 16000);
    EXPECT_EQ(start.value(QStringLiteral("purpose")).toString(), QStringLiteral("dictation"));
    EXPECT_EQ(start.value(QStringLiteral("vocabulary")).toVariant().toStringList(),
              (QStringList{QStringLiteral("Köln"), QStringLiteral("Orbly")}));
    // 960 samples of 16 bits.
    const QJsonObject audio = receivedLine(engine.copyPath(), QStringLiteral("audio"));
    // 960 samples of 2 bytes make 1920 bytes once the base64 is decoded; float samples sent
    // unconverted would give 3840.
    EXPECT_EQ(QByteArray::fromBase64(audio.value(QStringLiteral("data")).toString().toLatin1()).size(), 1920);
}

TEST_F(ExternalEngineBackendTest, AnIdleEngineEndsAfterTenMinutesAndComesBackGreeting) {
    auto backend = makeBackend(engine.process());
    SinkRecorder first;
    fullRun(*backend, first);
    const pid_t pid = backend->processId();
    ASSERT_GT(pid, 0);

    // One second short of the ten minutes, to show that the engine is not ended early.
    clock->advance(599);
    // prepare passes through the queue after everything due by now.
    std::optional<std::expected<void, DictationError>> prepared;
    backend->prepare(englishRequest(), [&](auto result) { prepared = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared.has_value(); }, kEngineWaitMs));
    EXPECT_TRUE(backend->isLoaded());
    EXPECT_EQ(backend->processId(), pid);

    // Brings the idle time to exactly 600 seconds. The prepare at 599 must not have restarted the
    // count, or the engine would now stay loaded.
    clock->advance(1);
    ASSERT_TRUE(received(QStringLiteral("#SIGTERM")));
    // Reaped: no zombie stays behind.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processState(pid) == '\0'; }, kEngineWaitMs)) << processState(pid);
    EXPECT_FALSE(backend->isLoaded());

    SinkRecorder second;
    // No explicit reload is needed: starting a run on an unloaded backend launches the program
    // again.
    fullRun(*backend, second);
    EXPECT_NE(backend->processId(), pid);
    EXPECT_EQ(second.segments(), scriptedSegments());
    EXPECT_EQ(receivedTypes(engine.copyPath()),
              (QStringList{QStringLiteral("hello")} + runTypes() +
               QStringList{QStringLiteral("#SIGTERM"), QStringLiteral("hello")} + runTypes()));
}

// The idle time counts between runs, so an open run must not lose its engine however long it
// lasts.
TEST_F(ExternalEngineBackendTest, ARunKeepsTheEngineLoadedPastTheIdleTime) {
    auto backend = makeBackend(engine.process());
    SinkRecorder first;
    fullRun(*backend, first);
    const pid_t pid = backend->processId();
    SinkRecorder second;
    // Started but not ended, so this run is still open when the clock moves.
    ASSERT_TRUE(startRun(*backend, second));
    // The first run's timer was cancelled by the second run's start.
    clock->advance(700);
    std::optional<std::expected<void, DictationError>> prepared;
    // The answer shows that the queue has dealt with whatever the clock made due. Without this
    // round trip, the checks below could pass simply because a wrong unload had not happened yet.
    backend->prepare(englishRequest(), [&](auto result) { prepared = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared.has_value(); }, kEngineWaitMs));
    EXPECT_EQ(backend->processId(), pid);
    EXPECT_FALSE(receivedTypes(engine.copyPath()).contains(QStringLiteral("#SIGTERM")));
}

// The version in the greeting ends up in the failure's detail: 2 gives "external.protocol2", and a
// greeting without one counts as 0.
TEST_F(ExternalEngineBackendTest, AGreetingOfAnotherProtocolFailsTheRun) {
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("--greeting=2"), QStringLiteral("external.protocol2")},
        {QStringLiteral("--greeting=none"), QStringLiteral("external.protocol0")},
    };
    for (const auto& [option, detail] : cases) {
        // A folder for each case keeps the two engines and their copy files apart.
        ScriptedEngineFolder folder;
        auto backend = makeBackend(folder.process({option}));
        SinkRecorder recorder;
        // This asserts just that start answered, with a format or an error. The protocol failure
        // itself is awaited through the sink.
        ASSERT_TRUE(startRun(*backend, recorder));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.failures().empty(); }, kEngineWaitMs)) << option.toStdString();
        EXPECT_EQ(recorder.failures(), std::vector{DictationError::engine(detail)});
        // The run is over: endAudio does not wait for the engine.
        EXPECT_TRUE(endRun(*backend));
    }
}

TEST_F(ExternalEngineBackendTest, AFloodOnStandardErrorNeverBlocks) {
    // 1048576 bytes is far more than a Linux pipe holds by default (64 KiB). If nobody drained
    // standard error, the engine would block while writing it and the run would never finish.
    auto backend = makeBackend(engine.process({QStringLiteral("--stderr=1048576")}));
    SinkRecorder recorder;
    fullRun(*backend, recorder);
    EXPECT_EQ(recorder.segments(), scriptedSegments());
    EXPECT_TRUE(recorder.failures().empty());
}

// The extra lines must leave the run with the same segments as a plain one, and must not surface
// as failures.
TEST_F(ExternalEngineBackendTest, ReadyUnknownAndNonJSONLinesChangeNothing) {
    auto backend = makeBackend(engine.process({QStringLiteral("--extra-lines")}));
    SinkRecorder recorder;
    fullRun(*backend, recorder);
    EXPECT_EQ(recorder.segments(), scriptedSegments());
    EXPECT_TRUE(recorder.failures().empty());
}

TEST_F(ExternalEngineBackendTest, AnEngineExitingWhileIdleIsUnloadedQuietlyAndRelaunched) {
    // With this option the engine completes its run before it exits, so the exit falls into idle
    // time.
    auto backend = makeBackend(engine.process({QStringLiteral("--exit-after=finish")}));
    SinkRecorder first;
    fullRun(*backend, first);
    // Waiting for the unload makes sure the second run launches a new process instead of meeting
    // the one that is going away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->isLoaded(); }, kEngineWaitMs));
    SinkRecorder second;
    fullRun(*backend, second);
    EXPECT_TRUE(first.failures().empty());
    EXPECT_TRUE(second.failures().empty());
    EXPECT_EQ(second.segments(), scriptedSegments());
    // No "#SIGTERM" stands between the two runs: the engine left by itself and was not told to.
    EXPECT_EQ(receivedTypes(engine.copyPath()),
              QStringList{QStringLiteral("hello")} + runTypes() + QStringList{QStringLiteral("hello")} + runTypes());
}

// However many blocks are appended after the exit, the sink must hear a single failure.
TEST_F(ExternalEngineBackendTest, AnEngineExitingMidRunFailsTheRunOnce) {
    auto backend = makeBackend(engine.process({QStringLiteral("--exit-on=audio")}));
    SinkRecorder recorder;
    ASSERT_TRUE(startRun(*backend, recorder));
    // Writes after the engine is gone fail (or are dropped) instead of ending the test.
    for (int i = 0; i < 50; ++i) {
        backend->append(audioBlock());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.failures().empty(); }, kEngineWaitMs));
    // Waiting for the unload as well gives a second report time to arrive before the failures are
    // compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->isLoaded(); }, kEngineWaitMs));
    EXPECT_EQ(recorder.failures(), std::vector{DictationError::engine(QStringLiteral("external.closed"))});
    // With the run already failed, endAudio must still complete, or its caller would wait for an
    // engine that is gone.
    EXPECT_TRUE(endRun(*backend));
}

// Once "finish" is sent the run is ending anyway, so an exit or an error line in reply completes
// endAudio instead of reaching the sink as a failure.
TEST_F(ExternalEngineBackendTest, AnEndAfterFinishIsNoFailure) {
    const std::vector<QString> cases{QStringLiteral("--exit-on=finish"), QStringLiteral("--error-on-finish=boom")};
    for (const QString& option : cases) {
        ScriptedEngineFolder folder;
        auto backend = makeBackend(folder.process({option}));
        SinkRecorder recorder;
        ASSERT_TRUE(startRun(*backend, recorder));
        for (int i = 0; i < 3; ++i) {
            backend->append(audioBlock());
        }
        // The partial comes after the third block, so the engine is known to have read all the
        // audio before finish provokes its exit or error.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.segments().empty(); }, kEngineWaitMs));
        EXPECT_TRUE(endRun(*backend)) << option.toStdString();
        EXPECT_TRUE(recorder.failures().empty()) << option.toStdString();
    }
}

TEST_F(ExternalEngineBackendTest, CancelWhileUnloadedSendsNothingAndEndsAWaitingEnd) {
    auto backend = makeBackend(engine.process());
    SinkRecorder recorder;
    ASSERT_TRUE(startRun(*backend, recorder));
    // The engine is up (its SIGTERM handler set) once it has the start line.
    ASSERT_TRUE(received(QStringLiteral("start")));
    // Unloads in the middle of a run, which leaves the run open with no engine to finish it.
    backend->unload();
    ASSERT_TRUE(received(QStringLiteral("#SIGTERM")));

    bool ended = false;
    backend->endAudio([&] { ended = true; });
    // Nothing finishes the run on its own now; cancel does.
    QCoreApplication::processEvents();
    // Events already queued were handled just before, so a completion posted too early would show
    // here.
    EXPECT_FALSE(ended);
    backend->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, kEngineWaitMs));
    // The list stops at the signal: neither a finish nor a cancel line was written to the ended
    // engine, and no new engine was launched to receive one.
    EXPECT_EQ(receivedTypes(engine.copyPath()),
              (QStringList{QStringLiteral("hello"), QStringLiteral("start"), QStringLiteral("#SIGTERM")}));
    EXPECT_TRUE(recorder.failures().empty());
}

// A replaced engine never finishes its run; the next run's start still ends the wait,
// so endAudio's completion comes once.
TEST_F(ExternalEngineBackendTest, AWaitingEndCompletesWhenTheNextRunStarts) {
    auto backend = makeBackend(engine.process());
    SinkRecorder first;
    ASSERT_TRUE(startRun(*backend, first));
    backend->unload();
    // A counter rather than a flag, so that a completion delivered twice would be noticed.
    int ends = 0;
    backend->endAudio([&] { ++ends; });

    SinkRecorder second;
    const auto started = startRun(*backend, second);
    ASSERT_TRUE(started && started->format);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends == 1; }, kEngineWaitMs));
    for (int i = 0; i < 3; ++i) {
        backend->append(audioBlock());
    }
    ASSERT_TRUE(endRun(*backend));
    // Checked again after the second run has ended, since its finish must not complete the first
    // run's wait once more.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(second.segments(), scriptedSegments());
    // Segments of the second run must go to its own sink, not to the one left over from the first.
    EXPECT_TRUE(first.segments().empty());
    EXPECT_TRUE(first.failures().empty());
}

TEST_F(ExternalEngineBackendTest, AnUntrustedEngineIsNeverLaunched) {
    Configuration configuration = engine.process();
    // Adds just the group write bit; the program stays executable, so the refusal can come from
    // nothing but the permissions.
    ASSERT_TRUE(QFile::setPermissions(engine.program(), QFile::permissions(engine.program()) | QFile::WriteGroup));
    auto backend = makeBackend(configuration);

    std::optional<DictationAvailability> availability;
    backend->availability(englishRequest(), [&](DictationAvailability answer) { availability = answer; });
    std::optional<std::expected<void, DictationError>> prepared;
    backend->prepare(englishRequest(), [&](auto result) { prepared = result; });
    SinkRecorder recorder;
    const auto started = startRun(*backend, recorder);

    // Both callbacks write to locals of this test, so both answers are awaited before they are
    // read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return availability && prepared; }, kEngineWaitMs));
    // The real reason, as the user reads it, not "Needs a newer system".
    const auto refused = DictationError::engineRefused(QStringLiteral("others can change ") + engine.program());
    EXPECT_EQ(refused.message(), QStringLiteral("External engine not used: others can change ") + engine.program());
    EXPECT_EQ(*availability, DictationAvailability::failed(refused));
    EXPECT_EQ(*prepared, std::unexpected(refused));
    // preflight returns its result directly, and it must agree with the asynchronous answers.
    EXPECT_EQ(backend->preflight(englishRequest()), std::unexpected(refused));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->error, refused);
    // The engine would have been given this path for its copy; the missing file shows that it left
    // no trace of running.
    EXPECT_FALSE(QFileInfo::exists(engine.copyPath()));
}

// A path of `bytes` UTF-8 bytes in `folder`.
QString socketPathOf(const QString& folder, int bytes) {
    // Pads with one-byte characters up to the exact length. A 30-byte prefix and 103 wanted bytes
    // give 73 times "x". The prefix is measured in UTF-8, because the limit counts bytes, and it
    // must be shorter than the wanted length.
    const QString prefix = folder + QStringLiteral("/s");
    return prefix + QString(bytes - prefix.toUtf8().size(), u'x');
}

TEST_F(ExternalEngineBackendTest, SocketEngineOfThe103BytePathLimit) {
    const QString path = socketPathOf(engine.path(), 103);
    // The test runs the server itself, and the backend merely connects to it.
    QProcess server;
    server.start(engine.program(), {engine.copyPath(), QStringLiteral("--socket=") + path});
    // The socket's file appears when the server binds, so a connect before that would find
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, kEngineWaitMs));

    auto backend = makeBackend({true, QStringLiteral("Socket"), Configuration::Transport::unixSocket(path)});
    SinkRecorder first;
    fullRun(*backend, first);
    SinkRecorder second;
    fullRun(*backend, second);
    EXPECT_EQ(first.segments(), scriptedSegments());
    EXPECT_EQ(second.segments(), scriptedSegments());
    // A single "#accepted" and a single hello: the second run went over the same connection.
    EXPECT_EQ(receivedTypes(engine.copyPath()),
              (QStringList{QStringLiteral("#accepted"), QStringLiteral("hello")} + runTypes() + runTypes()));
    // The backend is released before its server is killed, so the kill is not something it has to
    // react to.
    backend.reset();
    server.kill();
    server.waitForFinished();
}

// On Linux sun_path has room for 108 bytes, so 104 and the closing null would fit. The error must
// therefore come from the backend's own length check and not from the system.
TEST_F(ExternalEngineBackendTest, ASocketPathOf104BytesFailsBeforeAnyConnect) {
    // Linux could take it: a server listens there, and is never reached.
    const QString path = socketPathOf(engine.path(), 104);
    QProcess server;
    server.start(engine.program(), {engine.copyPath(), QStringLiteral("--socket=") + path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, kEngineWaitMs));

    auto backend = makeBackend({true, QStringLiteral("Socket"), Configuration::Transport::unixSocket(path)});
    SinkRecorder recorder;
    const auto started = startRun(*backend, recorder);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->error, DictationError::engine(QStringLiteral("external.socketPath")));
    EXPECT_FALSE(backend->isLoaded());
    server.kill();
    server.waitForFinished();
    // Read after the server has ended, so nothing can be added any more. Even "#accepted" is
    // absent, which rules out a connection that was opened and dropped.
    EXPECT_TRUE(receivedTypes(engine.copyPath()).isEmpty());
}

// A listener that never accepts, with its one place in the backlog taken: a connect to it
// blocks until the listener goes.
TEST_F(ExternalEngineBackendTest, TheMainThreadStaysFreeWhileAConnectBlocks) {
    const QString path = engine.path() + QStringLiteral("/full.sock");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed first, so the path copied in below is followed by a null byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.toUtf8().constData(), static_cast<std::size_t>(path.toUtf8().size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // With a backlog of 0 Linux still queues one connection, which the filler takes.
    ASSERT_EQ(::listen(listener, 0), 0);
    const auto connectWithoutWaiting = [&] {
        // Non-blocking, so a full backlog shows up as EAGAIN here instead of stopping the test
        // itself.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        return std::pair{fd, result == 0 ? 0 : errno};
    };
    const auto [filler, fillerError] = connectWithoutWaiting();
    ASSERT_EQ(fillerError, 0);
    // Proves that the queue is full. Otherwise the backend's connect could succeed and the test
    // would show nothing about blocking.
    const auto [probe, probeError] = connectWithoutWaiting();
    ASSERT_EQ(probeError, EAGAIN) << "the backlog is not full";
    ::close(probe);

    auto backend = makeBackend({true, QStringLiteral("Socket"), Configuration::Transport::unixSocket(path)});
    std::optional<std::expected<void, DictationError>> prepared;
    backend->prepare(englishRequest(), [&](auto result) { prepared = result; });
    bool timerFired = false;
    // Fires from the main thread's event loop, so it needs prepare to have returned and the loop
    // to be turning while the connect still waits.
    QTimer::singleShot(100, [&] { timerFired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return timerFired; }, kEngineWaitMs));
    // Still unanswered, so the connect really was blocked while the timer ran.
    EXPECT_FALSE(prepared.has_value());

    // The listener goes: the blocked connect fails and prepare answers.
    ::close(listener);
    ::close(filler);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prepared.has_value(); }, kEngineWaitMs));
    EXPECT_EQ(*prepared, std::unexpected(DictationError::engine(QStringLiteral("external.connect"))));
}

// A write to a program that has ended fails; the broken-pipe signal is taken, so it
// neither ends the process nor stays pending.
TEST(ExternalEngineConnection, AWriteToAnEndedProgramFailsQuietly) {
    ScriptedEngineFolder engine;
    const Configuration configuration = engine.process({QStringLiteral("--exit-on=hello")});
    auto connection = ExternalEngineConnection::launch(configuration.transport.path, configuration.transport.arguments);
    ASSERT_TRUE(connection);
    const pid_t pid = (*connection)->processId();
    (*connection)->startReading({[](QByteArrayView) {}, [] {}});

    // Each flag starts at the opposite of what is expected, so a step that never ran cannot pass.
    bool firstWritten = false;
    bool laterWritten = true;
    bool signalPending = true;
    // The signal mask belongs to a thread. Blocking the signal on a thread of its own leaves the
    // mask of the test's main thread as it was.
    std::thread writer([&] {
        ExternalEngineConnection::blockBrokenPipeSignal();
        firstWritten = (*connection)->write("{\"type\":\"hello\"}\n");
        // Reaped: every descriptor of the program is closed by then.
        while (processState(pid) != '\0') {
            std::this_thread::yield();
        }
        // Nothing holds the reading end now, so this write meets a broken pipe: it must return
        // false, and the signal it raises must be consumed.
        laterWritten = (*connection)->write("{\"type\":\"finish\"}\n");
        sigset_t pending;
        // Must run on the writing thread: a broken-pipe signal goes to the thread that wrote, and
        // would not be seen as pending from another.
        sigpending(&pending);
        signalPending = sigismember(&pending, SIGPIPE) == 1;
    });
    // After the join the three flags can be read here without a lock.
    writer.join();
    EXPECT_TRUE(firstWritten);
    EXPECT_FALSE(laterWritten);
    EXPECT_FALSE(signalPending);
}

}  // namespace
}  // namespace orbly

namespace orbly {
namespace {

using namespace orbly::testing;

// An engine that keeps writing once its run is over would keep the app reading until it
// is unloaded ten minutes later: it is ended instead; the next run starts it again.
TEST(ExternalEngineBackendFlood, AnEngineThatKeepsWritingAfterItsRunIsEnded) {
    ScriptedEngineFolder engine;
    // Made without the manual clock, so the ten-minute idle limit cannot explain a "#SIGTERM" that
    // arrives within the 60-second wait.
    auto backend = ExternalEngineBackend::make(engine.process({QStringLiteral("--flood-after-finish")}));
    SinkRecorder run;
    fullRun(*backend, run);
    EXPECT_EQ(run.segments(), scriptedSegments());
    EXPECT_TRUE(QTest::qWaitFor([&] { return receivedTypes(engine.copyPath()).contains(u"#SIGTERM"); }, kEngineWaitMs))
        << "the flooding engine was not ended";
    // The marker shows that the engine got the signal; this waits until the backend has let go of
    // it too, so the next run has to launch a new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backend->isLoaded(); }, kEngineWaitMs));
    SinkRecorder next;
    fullRun(*backend, next);
    EXPECT_EQ(next.segments(), scriptedSegments());
    // The relaunched engine has the same option and floods as well, so it is unloaded here rather
    // than left running.
    backend->unload();
}

}  // namespace
}  // namespace orbly
