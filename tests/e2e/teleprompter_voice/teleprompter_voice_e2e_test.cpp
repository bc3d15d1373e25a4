// The teleprompter of the app's call notes, paced by voice end to end: the dictation and
// calls areas installed in a root, the external engine set to the scripted one answering as
// the test tells it, the app's recording path on a PulseAudio daemon of the test's own
// whose default source is a null source, and the text view in a window on an X server of its own.
#include "app/calls/call_notes_controller.h"
#include "app/calls/calls_install.h"
#include "app/calls/teleprompter_controller.h"
#include "app/calls/teleprompter_text_view.h"
#include "app/compose/orbly_root.h"
#include "app/dictation/dictation_install.h"
#include "app/shell/app_delegate.h"
#include "app/shell/feature_hub.h"
#include "tests/platform/input/private_x_server.h"
#include "app/shell/notch_controller.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/permissions/pulse_microphone_probe.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/support/private_pulse_server.h"
#include "tests/support/record_streams.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace orbly {
namespace {

using testing::ownRecordStreams;

bool waitFor(const std::function<bool()>& done, int ms = 30000) { return testing::waitTurning(done, ms); }

class TeleprompterVoiceE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        QString failure;
        pulse = testing::PrivatePulseServer::start({QStringLiteral("module-null-source source_name=mic")}, &failure);
        ASSERT_TRUE(pulse) << failure.toStdString();
        qputenv("PULSE_RUNTIME_PATH", pulse->runtimePath().toUtf8());
        testing::pactlOutput({QStringLiteral("set-default-source"), QStringLiteral("mic")});

        // The engine in a folder of the test user's, which the trust check accepts.
        const QString engine = folder.filePath(QStringLiteral("scripted-engine"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SCRIPTED_ENGINE_PATH), engine));
        ASSERT_TRUE(QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        answers = folder.filePath(QStringLiteral("answers"));
        ASSERT_TRUE(QFile(answers).open(QIODevice::WriteOnly));
        const QString configuration =
            QStringLiteral(
                R"({"enabled":true,"name":"Scripted","transport":{"process":{"path":"%1","arguments":["%2","--answers=%3"]}}})")
                .arg(engine, folder.filePath(QStringLiteral("engine-input")), answers);

        platform::Platform::Services services;
        services.settings = std::make_unique<MemorySettingsStore>();
        auto screens = std::make_unique<platform::FakeScreenService>();
        platform::ScreenInfo display;
        display.id = QStringLiteral("one");
        display.frame = {0, 0, 1920, 1080};
        display.visibleFrame = display.frame;
        screens->setScreens({display}, {0, 1080});
        services.screens = std::move(screens);
        auto audio = std::make_unique<platform::PulseAudioObjects>();
        audioObjects = audio.get();
        services.audio = std::move(audio);
        services.permissions.microphone = std::make_unique<platform::PulseMicrophoneProbe>();
        platform = std::make_unique<platform::Platform>(std::move(services));
        ASSERT_TRUE(waitFor([this] { return audioObjects->isConnected(); }));

        SettingsStore& settings = platform->settings();
        OrblyApp::prepare(settings, {}, std::nullopt);
        JarLayout jars = JarLayout::load(settings);
        jars.setEnabled(true, Jar::callNotes);
        settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
        settings.setValue(QStringLiteral("dictation.engine.kind"), QStringLiteral("external"));
        settings.setValue(QStringLiteral("dictation.engine.external"), configuration.toUtf8());
        settings.setValue(DictationSettings::Keys::setupCompleted, true);
        settings.setValue(CallNotesPreferences::prompterVoicePacedKey, true);

        root = std::make_unique<OrblyRoot>(*platform, OrblyRoot::Options{},
                                           std::vector<OrblyRoot::Install>{dictation::install, calls::install});
        root->delegate().applicationDidFinishLaunching();
        NotchController* notch = root->delegate().notch();
        ASSERT_NE(notch, nullptr);
        for (const auto& feature : notch->features().features()) {
            if (auto* deferred = dynamic_cast<DeferredFeature*>(feature.get())) {
                calls = calls ? calls : dynamic_cast<CallNotesController*>(deferred->made());
            }
        }
        ASSERT_NE(calls, nullptr) << "the call notes jar made no controller";

        window.resize(400, 300);
        view = new TeleprompterTextView(window.contentItem());
        view->setSize({400, 300});
        prompter().attachView(view);
        window.show();
        ASSERT_TRUE(waitFor([this] { return window.isExposed(); }));
    }

    void TearDown() override {
        if (calls) {
            prompter().stop();
        }
        if (root) {
            root->delegate().applicationWillTerminate();
        }
    }

    TeleprompterController& prompter() { return calls->prompter(); }

    // The engine answers this at its next audio block.
    void tell(const QString& text) {
        QFile file(answers);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write((text + u'\n').toUtf8());
    }

    double position() { return prompter().model().position(); }

    QTemporaryDir folder;
    std::unique_ptr<testing::PrivatePulseServer> pulse;
    QString answers;
    platform::PulseAudioObjects* audioObjects = nullptr;
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<OrblyRoot> root;
    CallNotesController* calls = nullptr;
    QQuickWindow window;
    TeleprompterTextView* view = nullptr;
};

TEST_F(TeleprompterVoiceE2E, TheTextFollowsWhatTheEngineHearsAndTheMicrophoneIsOnlyOpenWhilePlaying) {
    ASSERT_TRUE(prompter().voicePaced()) << "voice mode comes from the stored preference";
    prompter().loadScript(QStringLiteral("the quick brown fox jumps"));
    EXPECT_EQ(ownRecordStreams(), 0);

    prompter().togglePlay();
    ASSERT_TRUE(prompter().listening()) << prompter().voiceStatusText().toStdString();
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 1; })) << ownRecordStreams();
    EXPECT_EQ(position(), 0) << "in voice mode nothing moves before a word is heard";

    tell(QStringLiteral("the quick"));
    ASSERT_TRUE(waitFor([this] { return position() == 2; }))
        << position() << " " << prompter().voiceStatusText().toStdString();
    tell(QStringLiteral("the quick brown fox"));
    ASSERT_TRUE(waitFor([this] { return position() == 4; }))
        << position() << " " << prompter().voiceStatusText().toStdString();
    EXPECT_TRUE(prompter().listening());
    EXPECT_FALSE(prompter().hasVoiceStatus());

    prompter().togglePlay();
    EXPECT_FALSE(prompter().isPlaying());
    EXPECT_FALSE(prompter().listening());
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 0; })) << ownRecordStreams();
    EXPECT_EQ(position(), 4);

    // Playing again records again; "Follow my voice" off lets go of the microphone while the
    // text plays on by time.
    prompter().togglePlay();
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 1; })) << ownRecordStreams();
    prompter().setVoicePaced(false);
    EXPECT_TRUE(prompter().isPlaying());
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 0; })) << ownRecordStreams();
    EXPECT_TRUE(waitFor([this] { return position() > 4; })) << "timed scrolling goes on from the heard word";
}

}  // namespace
}  // namespace orbly

// The window goes on an X server of the program's own (the tests beside it move focus and
// pointers on the shared one), drawn by the software renderer.
int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (const auto* server = orbly::testing::PrivateXServer::shared()) {
        qputenv("DISPLAY", server->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qunsetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
