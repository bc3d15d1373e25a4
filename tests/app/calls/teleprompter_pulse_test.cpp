// The teleprompter's voice pacing on the app's real audio path: the dictation engine the
// app makes (the stored engine choice, the on-device recogniser) recording from a
// PulseAudio daemon of the test's own whose default source is a null source. The app's
// record stream exists only while the teleprompter plays in voice mode.
#include "app/calls/teleprompter_controller.h"
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/recognition_backend_factory.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/observers/app_identity.h"
#include "tests/support/private_pulse_server.h"
#include "tests/support/record_streams.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace orbly::test {
namespace {

using testing::ownRecordStreams;

bool waitFor(const std::function<bool()>& done, int ms = 30000) { return testing::waitTurning(done, ms); }

TEST(TeleprompterPulse, TheMicrophoneIsRecordedOnlyWhilePlayingInVoiceMode) {
    QString failure;
    auto server = testing::PrivatePulseServer::start(
        {QStringLiteral("module-null-sink sink_name=speakers"), QStringLiteral("module-null-source source_name=mic")},
        &failure);
    ASSERT_TRUE(server) << failure.toStdString();
    qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
    testing::pactlOutput({QStringLiteral("set-default-source"), QStringLiteral("mic")});
    platform::PulseAudioObjects audio(std::chrono::seconds(1),
                                      platform::PulseAudioObjects::installedBundleIDs(
                                          std::make_unique<platform::AppIdentityResolver>(
                                              QStringList{}, QStringLiteral("/proc"), QString(), QStringList{})));
    ASSERT_TRUE(waitFor([&] { return audio.isConnected(); }));

    MemorySettingsStore settings;
    int engines = 0;
    TeleprompterController::Environment environment;
    environment.settings = &settings;
    environment.locale = DictationLocale(QStringLiteral("en-US"));
    // What the dictation area hands the features: the stored choice (none: automatic).
    environment.makeEngine = [&]() -> std::unique_ptr<DictationEngine> {
        ++engines;
        RecognitionBackendFactory factory = RecognitionBackendFactory::forApp(settings);
        const DictationEngineKind kind = DictationEngineSelector::resolve(
            DictationEngineSelector::storedKind(settings), DictationPurpose::dictation, factory.currentEnvironment());
        CapturingDictationEngine::Environment engine{settings, CapturingDictationEngine::microphoneCaptures(audio),
                                                     [] { return MicrophoneAuthorization::authorized; }};
        return std::make_unique<CapturingDictationEngine>(factory.makeRecognitionBackend(kind), std::move(engine));
    };
    CallNotesPreferences prefs;
    prefs.prompterVoicePaced = true;
    TeleprompterController controller(prefs, std::move(environment));
    controller.loadScript(QStringLiteral("the quick brown fox jumps"));
    EXPECT_EQ(ownRecordStreams(), 0);

    controller.perform(TeleprompterCommand::togglePlay);
    ASSERT_TRUE(controller.listening()) << controller.voiceStatusText().toStdString();
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 1; })) << ownRecordStreams();

    controller.perform(TeleprompterCommand::togglePlay);
    EXPECT_FALSE(controller.listening());
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 0; })) << ownRecordStreams();

    // Playing again records again, each start with an engine of its own; voice pacing off
    // lets go of the microphone while the text plays on by time.
    controller.perform(TeleprompterCommand::togglePlay);
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 1; })) << ownRecordStreams();
    EXPECT_EQ(engines, 2);
    controller.setVoicePaced(false);
    EXPECT_TRUE(controller.isPlaying());
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 0; })) << ownRecordStreams();
    controller.stop();
}

}  // namespace
}  // namespace orbly::test
