// The dictation controller on an X server of its own (XGrabKey hot keys, the RECORD key tap),
// the real permission centre, a PulseAudio daemon of the test's own and the scripted
// external engine, driven with xdotool.
#include "app/dictation/capturing_dictation_engine.h"
#include "app/dictation/dictation_controller.h"
#include "app/dictation/dictation_ducking_controller.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_permission_link.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/dictation/microphone_authorization.h"
#include "app/dictation/recognition_backend_factory.h"
#include "app/settings/permission_center.h"
#include "app/shell/feature_bus.h"
#include "app/shell/modifier_key_tap.h"
#include "kit/dictation/dictation_engine_kind.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/settings_store.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/feedback/screen_reader.h"
#include "platform/input/x11_global_hot_keys.h"
#include "platform/input/x11_key_event_tap.h"
#include "platform/permissions/permission_probes.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cmath>

namespace orbly {
namespace {

// Turns the event loop until the condition holds; false after `bound` ms.
bool waitFor(const std::function<bool()>& condition, int bound = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tested before the clock, so one that already holds returns true without
        // turning the loop. A condition that blocks, such as one that runs a process, can carry
        // the wait past the bound, because the time is read only between two tests.
        if (timer.elapsed() > bound) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, whatever its 20 ms limit says, so
        // this sleep keeps the wait from spinning on a processor.
        QThread::msleep(5);
    }
    return true;
}

// Holds the keys for the given time with the event loop turning, so the app sees the
// press, then the release.
void turnFor(int milliseconds) {
    // Unlike waitFor this has no early way out: the whole time passes. That also serves checks
    // that something did not happen, which need time for a wrong event to arrive.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Blocks until the tool has ended without turning the Qt event loop, so signals queued for this
// thread are handled at the caller's next waitFor or turnFor. A failed ASSERT leaves just this
// helper; the calling test is marked failed but runs on.
void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000)) << arguments.join(u' ').toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// A 1 kHz tone loud enough for the speech gate, as 16-bit mono WAV.
void writeTone(const QString& path, double seconds) {
    const quint32 rate = 48000;
    const auto frames = static_cast<quint32>(rate * seconds);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // QDataStream writes big-endian by default, while the numbers in a RIFF file are
    // little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    // The tags go out raw: streaming a C string with << would put a length in front of it and a
    // terminator after it.
    out.writeRawData("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the format chunk and 8
    // of the data header make 36, plus the samples. For 8 s that is 384000 frames, 768000 bytes of
    // samples and a size of 768036.
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    // Each value is cast because its type decides how many bytes are written. In order: chunk
    // length 16, PCM, one channel, the frame rate, 96000 bytes a second, 2 bytes a frame, 16 bits
    // a sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (quint32 i = 0; i < frames; ++i) {
        // A tenth of full scale. One period is 48 frames, so frame 12 is the first peak, 0.1 *
        // 32767 rounded to 3277.
        out << qint16(std::lround(0.1 * 32767 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    }
}

// The child inherits PULSE_RUNTIME_PATH, which is how it reaches the test's daemon. Call it after
// SetUp has set that variable.
void pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Presses or releases right Alt through XTEST by its keycode: xdotool, asked for Alt_R,
// first presses the key that holds the Alt modifier, which is left Alt.
class RightAlt {
public:
    // A null display name means DISPLAY is used, so the suite's set-up has to come first.
    // xcb_connect returns an object even when it fails; usable() is where an error shows.
    RightAlt() : connection_(xcb_connect(nullptr, nullptr)) {
        QProcess xmodmap;
        xmodmap.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
        xmodmap.waitForFinished(10000);
        // A line such as "keycode 108 = Alt_R Meta_R" splits into keycode, 108, = and Alt_R, so
        // word 3 is the key's first symbol. simplified() folds the padding before short numbers,
        // and the size test passes over keycodes with no symbol.
        for (const QByteArray& line : xmodmap.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 4 && words[0] == "keycode" && words[3] == "Alt_R") {
                keycode_ = static_cast<std::uint8_t>(words[1].toUInt());
            }
        }
    }
    ~RightAlt() { xcb_disconnect(connection_); }
    // X keycodes start at 8, so 0 can stand for "Alt_R was not found".
    bool usable() const { return keycode_ != 0 && !xcb_connection_has_error(connection_); }
    void send(bool press) {
        xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode_, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        // The request for the focus is there for its round trip: waiting for the reply flushes the
        // fake key and returns after the server has processed it, so successive calls keep their
        // order. The reply is the caller's to free, and it may be null if the connection broke.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
    std::uint8_t keycode_ = 0;
};

// Each test gets a fresh daemon, settings and controller, while the X server is shared by the
// suite. SetUp prepares sound, engine and permissions; the test then calls startController with
// its trigger, sends keys, and reads the outcome from bus, delivered, reader and the controller's
// run state. Key events and callbacks arrive through the event loop, so the tests wait with
// waitFor or turnFor between steps.
class DictationControllerE2E : public ::testing::Test {
protected:
    void rightAlt(bool press) { rightAltKey->send(press); }

    // Before the first fixture connects: the keys pressed here meet no other test's
    // grabs, focus or keymap on an X server of this program's own.
    static void SetUpTestSuite() {
        if (const auto* server = testing::PrivateXServer::shared()) {
            // Set in the environment so that the fixture's own connections and the child programs
            // (xdotool, xmodmap, xev) all reach the same server.
            qputenv("DISPLAY", server->display());
        } else {
            // Without a private server the variable is removed, so SetUp skips the test instead of
            // pressing keys on the display of whoever runs it.
            qunsetenv("DISPLAY");
        }
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "Xvfb cannot start here";
        }
        rightAltKey = std::make_unique<RightAlt>();
        ASSERT_TRUE(rightAltKey->usable()) << "no XTEST connection or no Alt_R in the keymap";
        QString failure;
        pulse = testing::PrivatePulseServer::start({QStringLiteral("module-null-sink sink_name=speakers"),
                                                    QStringLiteral("module-null-source source_name=mic")},
                                                   &failure);
        ASSERT_TRUE(pulse) << failure.toStdString();
        // This comes before pactl, the permission probes, PulseAudioObjects and paplay, which find
        // the daemon through this variable.
        qputenv("PULSE_RUNTIME_PATH", pulse->runtimePath().toUtf8());
        // The null source makes the microphone read as granted; the run records the
        // speakers' monitor, where the test plays a tone the engine counts as speech.
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        pactl({QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")});
        tone = folder.filePath(QStringLiteral("tone.wav"));
        // The tone starts before the key is pressed, so its 8 s have to cover the start of the run
        // as well as the one or two seconds of listening.
        writeTone(tone, 8.0);

        // The engine in a folder of the test user's, which the trust check accepts.
        const QString engine = folder.filePath(QStringLiteral("scripted-engine"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(SCRIPTED_ENGINE_PATH), engine));
        // Leaves the copy at mode 0700, with no rights for group or others whatever the mode of
        // the source was.
        ASSERT_TRUE(QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The two-argument arg() fills both places in one pass, so a path that happens to contain
        // "%2" is not substituted again. The second path is the engine's one argument.
        const QString configuration =
            QStringLiteral(R"({"enabled":true,"name":"Scripted","transport":{"process":{"path":"%1","arguments":["%2"]}}})")
                .arg(engine, folder.filePath(QStringLiteral("engine-input")));
        settings.registerDefaults(DictationController::defaultSettings());
        settings.setValue(QStringLiteral("dictation.engine.kind"), QStringLiteral("external"));
        settings.setValue(QStringLiteral("dictation.engine.external"), configuration.toUtf8());
        settings.setValue(DictationSettings::Keys::setupCompleted, true);

        probes = platform::PermissionProbes::createLinux();
        centre = std::make_unique<PermissionCenter>(probes);
        ASSERT_TRUE(waitFor([this] { return centre->status(SystemPermission::microphone) == PermissionStatus::granted; }))
            << "the null source reads as a microphone";
        // The sound system's copy is made once the daemon answers at its path.
        objects = std::make_unique<platform::PulseAudioObjects>();
        ducking = std::make_unique<DictationDuckingController>(*objects, *SystemClock::shared());
        ASSERT_TRUE(waitFor([this] { return objects->isConnected(); }));
    }

    // Plays the tone into the speakers while the run listens.
    void playTone() {
        // waitForStarted returns once the process runs, which may be before any sound is heard.
        // There is one player per fixture, so a second call needs the first tone to have ended.
        player.start(QStringLiteral("paplay"), {QStringLiteral("--device=speakers"), tone});
        ASSERT_TRUE(player.waitForStarted());
    }

    void TearDown() override {
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished();
        }
        // googletest runs TearDown even when SetUp skipped or failed, so the controller may not
        // exist. The order mirrors startController: attach then enable, here disable then detach.
        if (controller) {
            controller->setEnabled(false);
            controller->detach();
        }
    }

    // Builds the controller for one trigger and returns once its keys can be seen. "rightOption"
    // listens through the key tap, "shortcut" through a grabbed hot key. The trigger is stored
    // first so that the controller finds it when it is made and enabled.
    void startController(const QString& trigger) {
        settings.setValue(DictationSettings::Keys::trigger, trigger);
        DictationController::Services services(settings, *SystemClock::shared());
        // Called later by the controller, not here. It captures the fixture, so settings, objects,
        // probes and ducking must outlive the controller.
        services.makeEngine = [this]() -> std::unique_ptr<DictationEngine> {
            RecognitionBackendFactory factory = RecognitionBackendFactory::forApp(settings);
            const DictationEngineKind kind = DictationEngineSelector::resolve(
                DictationEngineSelector::storedKind(settings), DictationPurpose::dictation,
                factory.currentEnvironment());
            // A resolver that picked another engine than the stored one would otherwise show up
            // just as missing text. EXPECT is used because ASSERT cannot return from a function
            // that returns a value.
            EXPECT_EQ(kind, DictationEngineKind::external);
            CapturingDictationEngine::Environment environment{settings,
                                                              CapturingDictationEngine::microphoneCaptures(*objects),
                                                              microphoneAuthorizationFrom(*probes.microphone)};
            environment.ducking = ducking.get();
            return std::make_unique<CapturingDictationEngine>(factory.makeRecognitionBackend(kind),
                                                              std::move(environment));
        };
        services.hotKey = &hotKey;
        services.keyTap = &keyTap;
        services.shortcutRecording = &recording;
        services.permissions = dictationPermissionsOf(centre.get(), mainThreadTimerScheduler());
        services.screenReader = &reader;
        services.liveState = &live;
        // Takes the place of inserting into a window: it finishes the session, records the text
        // and reports the phase as inserted. The inner callback holds its own copy of done, so it
        // can run after this function has returned.
        services.deliver = [this](DictationDeliveryRequest request,
                                  std::function<void(std::optional<DictationActivity::Phase>)> done) {
            request.session->finish([this, done](QString text) {
                delivered << text;
                done(DictationActivity::Phase::inserted(std::nullopt));
            });
        };
        controller = std::make_unique<DictationController>(std::move(services));
        FeatureEnvironment environment;
        environment.bus = &bus;
        environment.peek = [this](const LiveActivity& activity, std::optional<double>) {
            if (const auto* dictation = activity.get<DictationActivity>()) {
                ended << dictation->phase;
            }
        };
        controller->attach(environment);
        controller->setEnabled(true);
        // With the shortcut trigger the tap is not running and there is nothing to wait for.
        if (keyTap.isRunning()) {
            // RECORD starts on a connection of its own: Shift until the tap reports one.
            int changes = 0;
            const auto counted = QObject::connect(&tap, &platform::KeyEventTap::flagsChanged,
                                                  [&changes](platform::ModifierFlags, double) { ++changes; });
            // A key pressed before RECORD is up is lost, so Shift is pressed again about once a
            // second for up to 30 s. If the tap comes up after 2.5 s, the earlier presses go
            // unseen and a later one ends the wait. Shift is not the trigger, so it starts no run.
            const bool watching = waitFor([&changes] {
                xdotool({QStringLiteral("key"), QStringLiteral("Shift_L")});
                return waitFor([&changes] { return changes > 0; }, 1000);
            });
            // The slot refers to the local counter while the tap lives on, so it is disconnected
            // before the ASSERT below can leave the function.
            QObject::disconnect(counted);
            ASSERT_TRUE(watching) << "the key tap never reported a key";
        }
    }

    std::unique_ptr<RightAlt> rightAltKey;
    QString tone;
    QProcess player;
    std::unique_ptr<testing::PrivatePulseServer> pulse;
    QTemporaryDir folder;
    MemorySettingsStore settings;
    platform::PermissionProbes probes;
    std::unique_ptr<PermissionCenter> centre;
    std::unique_ptr<platform::PulseAudioObjects> objects;
    // Holds a reference to *objects, so it is declared after it and destroyed before it. The same
    // order ties hotKey to keys and keyTap to tap below.
    std::unique_ptr<DictationDuckingController> ducking;
    platform::X11GlobalHotKeys keys;
    platform::X11KeyEventTap tap;
    DictationHotKey hotKey{&keys};
    ModifierKeyTap keyTap{&tap};
    DictationShortcutRecording recording;
    platform::FakeScreenReader reader;
    DictationLiveState live;
    FeatureBus bus;
    QStringList delivered;
    // The phases of the peeks, for the failure messages.
    QList<DictationActivity::Phase> ended;
    // Sums up a run for failure messages. Any phase other than failed prints as "inserted", so the
    // word alone does not prove that text was delivered.
    std::string what() const {
        QStringList phases;
        for (const auto& phase : ended) {
            phases << (phase.kind == DictationActivity::Phase::Kind::failed ? phase.error.message() + u' ' + phase.error.detail
                                                                            : QStringLiteral("inserted"));
        }
        return (QStringLiteral("said: ") + reader.announced.join(u'|') + QStringLiteral("; peeks: ") + phases.join(u'|'))
            .toStdString();
    }
    // Declared last so that it is destroyed first: its services point at the members above.
    std::unique_ptr<DictationController> controller;
};

TEST_F(DictationControllerE2E, HoldingRightAltDictatesTheEngineText) {
    startController(QStringLiteral("rightOption"));
    ASSERT_TRUE(keyTap.isRunning()) << "input monitoring reads granted where the display offers RECORD";
    playTone();
    rightAlt(true);
    ASSERT_TRUE(waitFor([this] { return bus.dictationActive(); })) << "no run became ready";
    // Long enough to count as a hold. The next test releases after 50 ms, and that latches the run
    // instead.
    turnFor(1000);
    rightAlt(false);
    ASSERT_TRUE(waitFor([this] { return !delivered.isEmpty(); })) << "nothing delivered; " << what();
    // The umlauts and the ß also check that the text keeps its encoding on the way from the engine
    // process.
    EXPECT_TRUE(delivered[0].contains(QStringLiteral("Grüße aus Köln"))) << delivered[0].toStdString();
    EXPECT_TRUE(waitFor([this] { return !bus.dictationActive(); }));
}

TEST_F(DictationControllerE2E, ATapIsHandsFreeUntilTheNextPress) {
    startController(QStringLiteral("rightOption"));
    playTone();
    rightAlt(true);
    // Turns the loop between press and release, yet keeps the press short enough to be a tap.
    turnFor(50);
    rightAlt(false);
    ASSERT_TRUE(waitFor([this] { return bus.dictationActive(); }));
    // Gives a wrong finish a second to appear before the checks that the run is still on and
    // nothing was delivered.
    turnFor(1000);
    ASSERT_TRUE(controller->runState());
    EXPECT_TRUE(controller->runState()->latched);
    EXPECT_TRUE(delivered.isEmpty()) << "the release of a tap finishes nothing";
    // The key stays down until text has come, which shows that the press finishes the run and not
    // its release.
    rightAlt(true);
    ASSERT_TRUE(waitFor([this] { return !delivered.isEmpty(); })) << "the next press did not finish";
    EXPECT_TRUE(delivered[0].contains(QStringLiteral("Grüße aus Köln"))) << delivered[0].toStdString();
    rightAlt(false);
    EXPECT_TRUE(waitFor([this] { return !bus.dictationActive(); }));
    turnFor(500);
    EXPECT_FALSE(controller->runState()) << "its release starts nothing";
    EXPECT_EQ(delivered.size(), 1);
}

// The ids the desktop layer reported for the dictation's trigger.
int triggerReports(const QSignalSpy& spy) {
    int count = 0;
    for (const QList<QVariant>& arguments : spy) {
        // The signal's first argument is the id of the hot key. Others share the signal, such as
        // Escape during a run, so they are filtered out.
        count += arguments.at(0).value<std::uint32_t>() == DictationHotKey::triggerID ? 1 : 0;
    }
    return count;
}

TEST_F(DictationControllerE2E, HoldingTheShortcutDictatesTheEngineTextWithOnePressAndOneRelease) {
    startController(QStringLiteral("shortcut"));
    // The test types ctrl+alt+space literally; if the default shortcut changes, this fails first
    // and names the cause.
    ASSERT_EQ(hotKey.registeredSpec(), DictationSettings::defaultShortcut);
    EXPECT_FALSE(keyTap.isRunning()) << "a shortcut needs no key tap";
    // The spies sit on the desktop layer, below the controller. A keyboard repeat that got through
    // would raise the count above 1 even if the controller ignored it.
    QSignalSpy pressed(&keys, &platform::GlobalHotKeys::pressed);
    QSignalSpy released(&keys, &platform::GlobalHotKeys::released);
    playTone();
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitFor([this] { return bus.dictationActive(); })) << "no run became ready; " << what();
    // Held past the keyboard's repeat delay: the repeats press nothing.
    turnFor(2000);
    EXPECT_TRUE(delivered.isEmpty()) << "still held";
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitFor([this] { return !delivered.isEmpty(); })) << "nothing delivered; " << what();
    EXPECT_TRUE(delivered[0].contains(QStringLiteral("Grüße aus Köln"))) << delivered[0].toStdString();
    EXPECT_TRUE(waitFor([this] { return !bus.dictationActive(); }));
    EXPECT_EQ(triggerReports(pressed), 1);
    EXPECT_EQ(triggerReports(released), 1);
    EXPECT_FALSE(controller->runState());
}

TEST_F(DictationControllerE2E, ATapOfTheShortcutIsHandsFreeUntilTheNextPress) {
    startController(QStringLiteral("shortcut"));
    playTone();
    // One call presses and releases, so the app gets the tap with no turnFor in between.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitFor([this] { return bus.dictationActive(); })) << "no run became ready; " << what();
    turnFor(1000);
    ASSERT_TRUE(controller->runState());
    EXPECT_TRUE(controller->runState()->latched);
    EXPECT_TRUE(delivered.isEmpty()) << "the release of a tap finishes nothing";
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitFor([this] { return !delivered.isEmpty(); })) << "the next press did not finish; " << what();
    EXPECT_TRUE(delivered[0].contains(QStringLiteral("Grüße aus Köln"))) << delivered[0].toStdString();
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+space")});
    EXPECT_TRUE(waitFor([this] { return !bus.dictationActive(); }));
    turnFor(500);
    EXPECT_FALSE(controller->runState()) << "its release starts nothing";
    EXPECT_EQ(delivered.size(), 1);
}

TEST_F(DictationControllerE2E, EscapeCancelsARunAndIsFreeOutsideOne) {
    startController(QStringLiteral("rightOption"));
    // A tap latches the run hands-free.
    rightAlt(true);
    // No tone is played in this test: the run is cancelled, so it needs no speech.
    rightAlt(false);
    ASSERT_TRUE(waitFor([this] { return bus.dictationActive(); }));
    ASSERT_TRUE(controller->runState() && controller->runState()->latched);
    ASSERT_TRUE(hotKey.escapeRegistered());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitFor([this] { return !bus.dictationActive(); })) << "Escape did not cancel";
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(reader.announced.contains(QStringLiteral("Dictation cancelled")));
    // The grab must be gone before the next step, because a grabbed Escape would not reach the
    // other window.
    EXPECT_FALSE(hotKey.escapeRegistered());

    // Outside a run another program's window gets Escape.
    QProcess xev;
    xev.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("escape-probe"),
                                      QStringLiteral("-event"), QStringLiteral("keyboard")});
    ASSERT_TRUE(xev.waitForStarted());
    QString window;
    ASSERT_TRUE(waitFor([&window] {
        // Run directly instead of through the helper, which asserts a zero exit code and does not
        // return the output. An empty answer just means another try.
        QProcess search;
        // Only once mapped: xev names its window before mapping it, and focus cannot go to
        // a window that is not viewable (BadMatch).
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("escape-probe")});
        search.waitForFinished(10000);
        window = QString::fromLatin1(search.readAllStandardOutput()).split(u'\n').value(0).trimmed();
        return !window.isEmpty();
    }));
    // --sync waits until the window has the focus; without it the key could be sent while the
    // focus is still elsewhere.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QByteArray seen;
    const bool got = waitFor([&xev, &seen] {
        // Output may come in pieces, so it is collected across tries. The match is case-sensitive,
        // so the window's own name, escape-probe, cannot satisfy it.
        seen += xev.readAllStandardOutput();
        return seen.contains("Escape");
    });
    xev.kill();
    xev.waitForFinished();
    EXPECT_TRUE(got) << seen.toStdString();
}

}  // namespace
}  // namespace orbly
