// Dictation end to end on the on-device recogniser: the capturing engine records a
// PulseAudio daemon of the test's own (a null sink whose monitor is the default source)
// while paplay plays espeak-ng speech into the sink, and PocketSphinx decodes it.
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/on_device_speech_backend.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/pulse_audio_objects.h"
#include "tests/app/dictation/dictation_audio_fixture.h"
#include "tests/app/dictation/speech_fixture.h"
#include "tests/support/private_pulse_server.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace orbly {
namespace {

using Kind = DictationEvent::Kind;

TEST(OnDeviceDictationPulse, SpeechPlayedIntoTheSinkBecomesSegmentsAndTheRunFinishesOnStop) {
    QString failure;
    const auto server = testing::PrivatePulseServer::start({QStringLiteral("module-null-sink sink_name=speakers")},
                                                           &failure);
    ASSERT_TRUE(server) << failure.toStdString();
    qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
    ASSERT_TRUE(testing::runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")},
                                 &failure))
        << failure.toStdString();
    ASSERT_TRUE(testing::runTool(QStringLiteral("pactl"),
                                 {QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")}, &failure))
        << failure.toStdString();

    // The phrase with a little silence before and after, at espeak-ng's own rate.
    QTemporaryDir folder;
    const QString spoken = folder.filePath(QStringLiteral("spoken.wav"));
    const QString padded = folder.filePath(QStringLiteral("padded.wav"));
    ASSERT_TRUE(testing::runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken,
                                                               QStringLiteral("testing one two three")},
                                 &failure))
        << failure.toStdString();
    ASSERT_TRUE(testing::runTool(QStringLiteral("sox"), {spoken, padded, QStringLiteral("pad"), QStringLiteral("0.3"),
                                                         QStringLiteral("1.0")},
                                 &failure))
        << failure.toStdString();

    MemorySettingsStore settings;
    platform::PulseAudioObjects objects;
    ASSERT_TRUE(testing::waitUntil([&] { return objects.isConnected(); }, 30000));
    CapturingDictationEngine engine(std::make_shared<OnDeviceSpeechBackend>(),
                                    {settings, CapturingDictationEngine::microphoneCaptures(objects),
                                     [] { return MicrophoneAuthorization::authorized; }});
    EXPECT_EQ(engine.id(), QStringLiteral("apple.sfSpeech"));

    testing::EventLog log;
    auto stream = engine.begin(DictationRequest(DictationLocale(QStringLiteral("en-US")), DictationContext::unknown(),
                                                std::nullopt, DictationPurpose::dictation,
                                                DictationAudioInput::microphone(), {}));
    ASSERT_TRUE(stream.has_value());
    log.attach(*stream);
    ASSERT_TRUE(testing::waitUntil([&] { return !log.events.empty(); }, 60000));
    EXPECT_EQ(log.events.front().kind, Kind::ready);

    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), padded});
    ASSERT_TRUE(testing::waitUntil([&] { return paplay.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(paplay.exitCode(), 0) << paplay.readAllStandardError().toStdString();
    // Stopped once the recogniser has closed the utterance at the silence after the phrase,
    // as a person stops once the words are on the card: a busy machine decodes behind the
    // audio, and a stop only waits a few seconds for the rest.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            return std::any_of(log.events.begin(), log.events.end(), [](const DictationEvent& event) {
                return event.kind == Kind::segment && event.segment->isFinal;
            });
        },
        60000));

    bool stopped = false;
    engine.finish([&] { stopped = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return stopped && log.ended; }, 60000));

    std::size_t levels = 0;
    std::vector<DictationSegment> partials;
    std::vector<DictationSegment> finals;
    for (const DictationEvent& event : log.events) {
        EXPECT_NE(event.kind, Kind::failed) << "the run failed";
        if (event.kind == Kind::level) {
            ++levels;
        } else if (event.kind == Kind::segment) {
            (event.segment->isFinal ? finals : partials).push_back(*event.segment);
        }
    }
    EXPECT_GT(levels, 0u);
    EXPECT_FALSE(partials.empty());
    ASSERT_FALSE(finals.empty());
    EXPECT_FALSE(finals.front().text.isEmpty());
    ASSERT_TRUE(finals.front().start && finals.front().end);
    EXPECT_LT(*finals.front().start, *finals.front().end);
    EXPECT_EQ(log.events.back().kind, Kind::finished);
}

}  // namespace
}  // namespace orbly
