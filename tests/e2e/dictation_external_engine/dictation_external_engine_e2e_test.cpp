/*
 * Runs a separate engine program and talks to it over its standard input and output, one encoded
 * message per line. What goes out is kept in `sent` as well as written; what comes back passes
 * through a line buffer, is decoded into messages and then, where one applies, into dictation
 * events. The first partial text triggers "finish", and a terminal event ends the event loop. The
 * copy of its input that the engine leaves in a file is compared with `sent` last, after the
 * engine has exited.
 */
#include "kit/dictation/dictation_audio_math.h"
#include "kit/dictation/dictation_external_protocol.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

namespace Protocol = DictationExternalProtocol;

// The app's side of one run against the scripted engine: hello, start, three audio blocks,
// and finish once the engine's partial text has arrived.
TEST(DictationExternalEngineE2E, OneRunOverPipes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copyPath = dir.filePath(QStringLiteral("engine-input"));

    QProcess engine;
    engine.setProgram(QStringLiteral(SCRIPTED_ENGINE_PATH));
    engine.setArguments({copyPath});
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start();
    ASSERT_TRUE(engine.waitForStarted(30000)) << engine.errorString().toStdString();

    QByteArray sent;
    const auto send = [&](const Protocol::Outgoing& message) {
        const QByteArray line = Protocol::encode(message);
        sent += line;
        engine.write(line);
    };

    DictationLineBuffer buffer(1 << 20);
    std::vector<Protocol::Incoming> messages;
    std::vector<DictationEvent> events;
    bool sawPendingHalfLine = false;
    QEventLoop loop;
    // One read may bring several lines or only part of one. A failed ASSERT in here leaves just
    // the lambda, not the test.
    QObject::connect(&engine, &QProcess::readyReadStandardOutput, [&] {
        for (const QByteArray& line : buffer.append(engine.readAllStandardOutput())) {
            const auto message = Protocol::decode(line);
            ASSERT_TRUE(message) << line.toStdString();
            messages.push_back(*message);
            const auto event = Protocol::event(*message);
            // The engine's hello decodes to a message but gives no event, so it shows up only in
            // `messages`.
            if (!event) {
                continue;
            }
            events.push_back(*event);
            if (event->kind == DictationEvent::Kind::segment && !event->segment->isFinal) {
                // The final line's first half came in the same write.
                sawPendingHalfLine = !buffer.pending().isEmpty();
                // The engine holds back the rest of its final line until this arrives.
                send(Protocol::Outgoing::of(Protocol::Outgoing::Kind::finish));
            }
            if (event->isTerminal()) {
                loop.quit();
            }
        }
    });
    // A bound for a broken engine, never a wait the test depends on.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);

    send(Protocol::Outgoing::of(Protocol::Outgoing::Kind::hello));
    send(Protocol::Outgoing::start(QStringLiteral("en-US"), DictationPurpose::dictation,
                                   {QStringLiteral("Köln"), QStringLiteral("Orbly")}));
    // 960 samples per block, with values whose bytes give "/" and "+" in base64.
    QByteArray pcm;
    for (int block = 0; block < 3; ++block) {
        std::vector<float> samples(960);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Values run from -1.0 to 0.99: in block 0, sample 0 gives (0 - 100) / 100 = -1.0 and
            // sample 1 gives (37 - 100) / 100 = -0.63.
            samples[i] = static_cast<float>((static_cast<int>(i) * 37 + block * 101) % 200 - 100) / 100.0f;
        }
        DictationAudioMath::pcm16(samples, pcm);
        send(Protocol::Outgoing::audioOf(pcm));
    }
    loop.exec();

    EXPECT_EQ(messages.front(), Protocol::Incoming::hello(1, QStringLiteral("Scripted")));
    EXPECT_EQ(events, (std::vector{
                          DictationEvent::segmentOf(DictationSegment(QString::fromUtf8("Grüße"), false)),
                          DictationEvent::segmentOf(
                              DictationSegment(QString::fromUtf8("Grüße aus Köln 👋"), true, 0.25, 1.5)),
                          DictationEvent::finished(),
                      }));
    EXPECT_TRUE(sawPendingHalfLine);
    EXPECT_TRUE(buffer.pending().isEmpty());

    // End of input makes the engine leave its read loop and exit with 0; without it the wait below
    // would run out.
    engine.closeWriteChannel();
    ASSERT_TRUE(engine.waitForFinished(30000));
    EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(engine.exitCode(), 0);
    QFile copy(copyPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), sent);
    EXPECT_TRUE(sent.contains("\"vocabulary\":[\"Köln\",\"Orbly\"]"));
    // One line feed per message: hello, start, three audio blocks and finish.
    EXPECT_EQ(sent.count('\n'), 6);
    EXPECT_TRUE(sent.contains('/') && sent.contains('+'));  // base64 of the audio, unescaped
}

}  // namespace
}  // namespace orbly
