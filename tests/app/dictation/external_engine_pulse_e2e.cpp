// The external engine end to end: a dictation run through the capturing engine with the
// scripted engine as its recogniser, recording the monitor of a null sink of a PulseAudio
// daemon of the test's own while paplay plays a 1 kHz sine into that sink.
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/external_engine_backend.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/settings/file_settings_store.h"
#include "tests/app/dictation/dictation_audio_fixture.h"
#include "tests/app/dictation/external_engine_fixture.h"
#include "tests/support/private_pulse_server.h"

#include <QDataStream>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace orbly {
namespace {

using namespace orbly::testing;
using Kind = DictationEvent::Kind;

void run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(kEngineWaitMs));
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
}

// A 1 kHz sine at amplitude 0.1 as a 16-bit mono 48 kHz WAV file.
void writeSine(const QString& path, double seconds) {
    const quint32 rate = 48000;
    const auto frames = static_cast<quint32>(rate * seconds);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (quint32 i = 0; i < frames; ++i) {
        out << qint16(std::lround(0.1 * 32767 * std::sin(2 * std::numbers::pi * 1000.0 * i / rate)));
    }
}

// Every sample of the engine's "audio" lines, in order.
std::vector<qint16> receivedSamples(const QString& copyPath) {
    QFile file(copyPath);
    std::vector<qint16> samples;
    if (!file.open(QIODevice::ReadOnly)) {
        return samples;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("type")).toString() != u"audio") {
            continue;
        }
        const QByteArray pcm = QByteArray::fromBase64(object.value(QStringLiteral("data")).toString().toLatin1());
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
            samples.push_back(static_cast<qint16>(static_cast<quint8>(pcm[i]) | (static_cast<quint8>(pcm[i + 1]) << 8)));
        }
    }
    return samples;
}

// The frequency of the loud stretch (from the first to the last sample above a tenth of
// the sine's amplitude) by its zero crossings, at 16 kHz.
double loudFrequency(const std::vector<qint16>& samples) {
    const auto loud = [](qint16 sample) { return std::abs(int(sample)) > 330; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    if (first >= last) {
        return 0;
    }
    int crossings = 0;
    int previousSign = 0;
    for (auto it = first; it != last; ++it) {
        const int sign = *it > 0 ? 1 : (*it < 0 ? -1 : 0);
        if (sign != 0) {
            crossings += (previousSign != 0 && sign != previousSign) ? 1 : 0;
            previousSign = sign;
        }
    }
    return crossings / 2.0 / (static_cast<double>(last - first) / 16000.0);
}

TEST(ExternalEnginePulseE2E, ASineReachesTheEngineAtSixteenKilohertzAndItsFinalTextTheRun) {
    QString failure;
    auto server = PrivatePulseServer::start(
        {QStringLiteral("module-null-sink sink_name=speakers"), QStringLiteral("module-null-source source_name=mic")},
        &failure);
    ASSERT_TRUE(server) << failure.toStdString();
    qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
    run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
    run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")});

    QTemporaryDir folder;
    platform::FileSettingsStore settings(folder.filePath(QStringLiteral("settings.json")).toStdString());
    platform::PulseAudioObjects objects;
    ASSERT_TRUE(QTest::qWaitFor([&] { return objects.isConnected(); }, kEngineWaitMs));
    ScriptedEngineFolder engineFolder;
    auto backend = ExternalEngineBackend::make(engineFolder.process());
    CapturingDictationEngine engine(backend, {settings, CapturingDictationEngine::microphoneCaptures(objects),
                                              [] { return MicrophoneAuthorization::authorized; }});

    EventLog log;
    auto stream = engine.begin(DictationRequest(DictationLocale(u"en-US"), DictationContext::unknown(), std::nullopt,
                                                DictationPurpose::dictation, DictationAudioInput::microphone(), {}));
    ASSERT_TRUE(stream.has_value());
    log.attach(*stream);
    // The engine has the run once its "start" arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedTypes(engineFolder.copyPath()).contains(u"start"); },
                                kEngineWaitMs));

    const QString sine = folder.filePath(QStringLiteral("sine.wav"));
    writeSine(sine, 2.0);
    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), sine});
    // Events reach the stream on the main thread: it keeps turning while the sine plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paplay.state() == QProcess::NotRunning; }, kEngineWaitMs));
    ASSERT_EQ(paplay.exitCode(), 0) << paplay.readAllStandardError().toStdString();

    bool finished = false;
    engine.finish([&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished && log.ended; }, kEngineWaitMs));

    const QJsonObject start = receivedLine(engineFolder.copyPath(), QStringLiteral("start"));
    EXPECT_EQ(start.value(QStringLiteral("sampleRate")).toInt(), 16000);
    EXPECT_EQ(start.value(QStringLiteral("encoding")).toString(), QStringLiteral("pcm_s16le"));
    const std::vector<qint16> samples = receivedSamples(engineFolder.copyPath());
    // About 2 s of sine among the run's audio.
    EXPECT_GE(samples.size(), 32000u);
    EXPECT_NEAR(loudFrequency(samples), 1000.0, 20.0);

    // The scripted final text reaches the run, and the run then finishes.
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back().kind, Kind::finished);
    const auto final = std::find_if(log.events.begin(), log.events.end(), [](const DictationEvent& event) {
        return event.kind == Kind::segment && event.segment->isFinal;
    });
    ASSERT_NE(final, log.events.end());
    EXPECT_EQ(final->segment->text, QStringLiteral("Grüße aus Köln 👋"));
    EXPECT_EQ(log.terminalCount(), 1);
}

}  // namespace
}  // namespace orbly
