// The teleprompter of the app's call notes, paced by voice end to end: the dictation and
// calls areas installed in a root, the call-notes panel shown in teleprompter mode on an X
// server of the program's own (the real pane, its text view and all), and the app's
// recording path on a PulseAudio daemon of the test's own. Two recognisers: the scripted
// external engine answering as the test tells it (with the mistakes real ones make), and the
// on-device recogniser (PocketSphinx) hearing espeak-ng read the script into a null sink
// whose monitor is the default source.
#include "app/calls/call_notes_controller.h"
#include "app/calls/call_notes_window.h"
#include "app/calls/calls_install.h"
#include "app/calls/teleprompter_controller.h"
#include "app/calls/teleprompter_text_view.h"
#include "app/compose/orbly_root.h"
#include "app/dictation/dictation_install.h"
#include "app/shell/app_delegate.h"
#include "app/shell/feature_hub.h"
#include "app/shell/notch_controller.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/panel/x11_panel_window_system.h"
#include "platform/permissions/pulse_microphone_probe.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/support/private_pulse_server.h"
#include "tests/support/record_streams.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace orbly {
namespace {

using testing::ownRecordStreams;

bool waitFor(const std::function<bool()>& done, int ms = 60000) { return testing::waitTurning(done, ms); }

bool runTool(const QString& program, const QStringList& arguments, QString* failure) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *failure = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

const QString kScript = QStringLiteral(
    "Thanks for joining the call today. This is the plan for the quarter, and the first part is about the "
    "budget. We spent most of the money on the new office in the spring. The rest of the money went to the "
    "team and to the tools of the team.");

class TeleprompterVoiceE2E : public ::testing::Test {
protected:
    void start(bool scripted) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
        QString failure;
        pulse = testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-source source_name=mic"), QStringLiteral("module-null-sink sink_name=speakers")},
            &failure);
        ASSERT_TRUE(pulse) << failure.toStdString();
        qputenv("PULSE_RUNTIME_PATH", pulse->runtimePath().toUtf8());
        testing::pactlOutput({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        testing::pactlOutput(
            {QStringLiteral("set-default-source"), scripted ? QStringLiteral("mic") : QStringLiteral("speakers.monitor")});

        platform::Platform::Services services;
        services.settings = std::make_unique<MemorySettingsStore>();
        services.screens = std::make_unique<platform::QtScreenService>();
        services.panels = std::make_unique<platform::X11PanelWindowSystem>();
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
        settings.setValue(DictationSettings::Keys::setupCompleted, true);
        settings.setValue(CallNotesPreferences::prompterVoicePacedKey, true);
        if (scripted) {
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
            settings.setValue(QStringLiteral("dictation.engine.kind"), QStringLiteral("external"));
            settings.setValue(QStringLiteral("dictation.engine.external"), configuration.toUtf8());
        } else {
            settings.setValue(QStringLiteral("dictation.engine.kind"), QStringLiteral("appleOnDevice"));
        }

        OrblyRoot::Options options;
        options.views = true;
        root = std::make_unique<OrblyRoot>(*platform, options,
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

        // The panel as the user opens it, in teleprompter mode with the script.
        prompter().loadScript(kScript);
        calls->show(true);
        calls->setMode(CallNotesMode::prompter());
        ASSERT_TRUE(waitFor([this] { return paneView() != nullptr && paneView()->window()->isExposed(); }))
            << "the panel shows no teleprompter: panel " << (calls->panel() != nullptr) << " visible "
            << (calls->panel() && calls->panel()->isVisible()) << " view " << (prompter().view() != nullptr)
            << " mode " << int(calls->ui().mode().kind()) << " tree " << tree().toStdString();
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
    QString tree() {
        auto* window = dynamic_cast<CallNotesWindow*>(calls->panel());
        QStringList names;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->objectName().isEmpty()) names << item->objectName() + (item->isVisible() ? "" : "(hidden)");
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        if (window && window->content()) walk(window->content());
        return names.join(u' ');
    }
    double position() { return prompter().model().position(); }

    // The text view of the panel's own pane: the one the controller drives, in the window of
    // the call-notes panel.
    TeleprompterTextView* paneView() {
        auto* window = dynamic_cast<CallNotesWindow*>(calls->panel());
        TeleprompterTextView* view = prompter().view();
        if (!window || !window->content() || !view || view->window() != window->content()->window()) {
            return nullptr;
        }
        return view;
    }

    // The engine answers this at its next audio block.
    void tell(const QString& text) {
        QFile file(answers);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write((text + u'\n').toUtf8());
    }

    // Pixels of the pane's text as the window shows them: bright (ahead) and dimmed (read).
    struct Ink {
        int bright = 0;
        int dimmed = 0;
    };
    Ink paneInk() {
        TeleprompterTextView* view = paneView();
        if (!view) {
            return {};
        }
        const QImage picture = view->window()->grabWindow();
        const qreal scale = picture.devicePixelRatio();
        const QRect area = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).toRect();
        Ink ink;
        for (int y = std::max(0, area.top()); y < std::min(picture.height(), int((area.bottom()) * scale)); ++y) {
            for (int x = std::max(0, area.left()); x < std::min(picture.width(), int(area.right() * scale)); ++x) {
                const int level = qGray(picture.pixel(x, y));
                if (level > 200) {
                    ++ink.bright;
                } else if (level > 70 && level < 130) {
                    ++ink.dimmed;
                }
            }
        }
        return ink;
    }

    QTemporaryDir folder;
    std::unique_ptr<testing::PrivatePulseServer> pulse;
    QString answers;
    platform::PulseAudioObjects* audioObjects = nullptr;
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<OrblyRoot> root;
    CallNotesController* calls = nullptr;
};

TEST_F(TeleprompterVoiceE2E, ThePaneFollowsAMishearingRecogniserAndTheMicrophoneIsOnlyOpenWhilePlaying) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(prompter().voicePaced()) << "voice mode comes from the stored preference";
    EXPECT_EQ(ownRecordStreams(), 0);
    EXPECT_GT(paneInk().bright, 500) << "the pane shows the script before it plays";

    prompter().togglePlay();
    ASSERT_TRUE(prompter().listening()) << prompter().voiceStatusText().toStdString();
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 1; })) << ownRecordStreams();
    EXPECT_EQ(position(), 0) << "in voice mode nothing moves before a word is heard";

    // What a recogniser makes of the first words: "the" lost, "for" heard as "of" (and "of
    // the" lies ahead in the script, where the plain rule jumped).
    tell(QStringLiteral("thanks for joining"));
    ASSERT_TRUE(waitFor([this] { return position() == 3; }))
        << position() << " " << prompter().voiceStatusText().toStdString();
    tell(QStringLiteral("thanks for joining call today this is the plan"));
    ASSERT_TRUE(waitFor([this] { return position() == 10; })) << position();
    tell(QStringLiteral("thanks for joining call today this is the plan of the"));
    // Heard up to word 11; the aligner may wait, but it never runs ahead to a later "of the".
    tell(QStringLiteral("thanks for joining call today this is the plan of the quarter and the first"));
    ASSERT_TRUE(waitFor([this] { return position() == 16; })) << position();
    EXPECT_TRUE(prompter().listening());
    EXPECT_FALSE(prompter().hasVoiceStatus());

    // The pane draws the script while it plays, what was read dimmed.
    const Ink playing = paneInk();
    EXPECT_GT(playing.bright, 500) << "the pane is empty while the text moves";
    EXPECT_GT(playing.dimmed, 100) << "the words read are not drawn dimmed";

    prompter().togglePlay();
    EXPECT_FALSE(prompter().isPlaying());
    EXPECT_FALSE(prompter().listening());
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 0; })) << ownRecordStreams();
    EXPECT_EQ(position(), 16);
    EXPECT_GT(paneInk().bright, 500) << "paused, the text stays";

    // Playing again records again; "Follow my voice" off lets go of the microphone while the
    // text plays on by time.
    prompter().togglePlay();
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 1; })) << ownRecordStreams();
    prompter().setVoicePaced(false);
    EXPECT_TRUE(prompter().isPlaying());
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 0; })) << ownRecordStreams();
    EXPECT_TRUE(waitFor([this] { return position() > 16; })) << "timed scrolling goes on from the heard word";
}

TEST_F(TeleprompterVoiceE2E, ThePaneFollowsRealSpeechHeardByTheOnDeviceRecogniser) {
    ASSERT_NO_FATAL_FAILURE(start(false));
    // espeak-ng reads the first two sentences (20 words), with silence before and after, in
    // the US English voice the recogniser's model knows best: it still mishears a third of
    // the words ("thanks for joining the sultan do you use is the plan for the mortar…").
    const QString spoken = folder.filePath(QStringLiteral("spoken.wav"));
    const QString padded = folder.filePath(QStringLiteral("padded.wav"));
    QString failure;
    ASSERT_TRUE(runTool(QStringLiteral("espeak-ng"),
                        {QStringLiteral("-v"), QStringLiteral("en-us+m3"), QStringLiteral("-s"), QStringLiteral("120"),
                         QStringLiteral("-w"), spoken,
                         QStringLiteral("Thanks for joining the call today. This is the plan for the quarter, and the "
                                        "first part is about the budget.")},
                        &failure))
        << failure.toStdString();
    ASSERT_TRUE(runTool(QStringLiteral("sox"), {spoken, padded, QStringLiteral("pad"), QStringLiteral("1.0"),
                                                QStringLiteral("2.0")},
                        &failure))
        << failure.toStdString();

    prompter().togglePlay();
    ASSERT_TRUE(waitFor([this] { return prompter().listening(); })) << prompter().voiceStatusText().toStdString();
    ASSERT_TRUE(waitFor([] { return ownRecordStreams() == 1; })) << ownRecordStreams();
    double furthest = 0;
    QObject probe;
    QObject::connect(&prompter(), &TeleprompterController::changed, &probe,
                     [&] { furthest = std::max(furthest, position()); });

    QProcess paplay;
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), padded});
    ASSERT_TRUE(waitFor([&] { return paplay.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(paplay.exitCode(), 0) << paplay.readAllStandardError().toStdString();
    // The recogniser heard the speech (it may decode behind the audio on a busy machine)...
    const auto heard = [this] { return prompter().pacer() ? prompter().pacer()->transcript().text() : QString(); };
    ASSERT_TRUE(waitFor([&] { return TeleprompterScript::tokens(heard()).size() >= 10; }, 120000))
        << "heard: " << heard().toStdString();
    // ...and got most of it wrong ("ta eat a sport loot little to do these use the lancer…"
    // on this machine): the text moved only where what was heard fits the script, and never
    // ran ahead of what was read (20 words) by more than the next sentence or so.
    furthest = std::max(furthest, position());
    EXPECT_LE(furthest, 20 + TeleprompterVoiceAligner::nearWords) << heard().toStdString();
    EXPECT_TRUE(prompter().listening()) << prompter().voiceStatusText().toStdString();
    EXPECT_GT(paneInk().bright, 500) << "the pane shows the script while it follows the voice";
    prompter().togglePlay();
    EXPECT_TRUE(waitFor([] { return ownRecordStreams() == 0; })) << ownRecordStreams();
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
