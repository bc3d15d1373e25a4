// The call notes end to end: the real controller with the real call detector against a
// PulseAudio daemon of the test's own, the real note store under a temporary
// XDG_DATA_HOME, real X11 hot keys on the test run's X display pressed with xdotool, and
// the panel fake. A copy of pacat named like the call app records from the microphone.
#include "app/calls/call_notes_controller.h"
#include "app/shell/feature_bus.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/foundation/app_paths.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/input/x11_global_hot_keys.h"
#include "platform/platform.h"
#include "tests/app/calls/call_notes_fixture.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace orbly::test {
namespace {

// Real servers: generous bounds, never a fixed wait.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

unsigned permissions(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

QStringList& logLines() {
    static QStringList lines;
    return lines;
}

// Whether the text holds a time stamp of `from` or `to` (local time) right under "## Notes".
bool stampedUnderNotes(const QString& text, const QDateTime& from, const QDateTime& to) {
    const QLocale locale;
    for (const QDateTime& time : {from, to}) {
        const QString line = CallNoteCapture::line(time, QString(), locale, QTimeZone::systemTimeZone());
        if (text.contains(QStringLiteral("## Notes\n") + line)) {
            return true;
        }
    }
    return false;
}

class CallNotesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display";
        }
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        QString failure;
        pulse = orbly::testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-sink sink_name=speakers"), QStringLiteral("module-null-source source_name=mic")},
            &failure);
        ASSERT_TRUE(pulse) << failure.toStdString();
        qputenv("PULSE_RUNTIME_PATH", pulse->runtimePath().toUtf8());
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic")});
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});

        platform::Platform::Services parts;
        // No desktop files: only the counterpart table names apps.
        auto audio = std::make_unique<platform::PulseAudioObjects>(
            std::chrono::seconds(1),
            platform::PulseAudioObjects::installedBundleIDs(std::make_unique<platform::AppIdentityResolver>(
                QStringList{}, QStringLiteral("/proc"), QString(), QStringList{})));
        audioObjects = audio.get();
        parts.audio = std::move(audio);
        parts.hotKeys = std::make_unique<platform::X11GlobalHotKeys>();
        platform = std::make_unique<platform::Platform>(std::move(parts));
        ASSERT_TRUE(waitFor([this] { return audioObjects->isConnected(); }));

        NotchViewModel::Services modelServices;
        model = std::make_unique<NotchViewModel>(modelServices);
        model->setGeometry(testGeometry());
        const auto folder = appFolder();
        ASSERT_TRUE(folder);
        CallNotesController::Services services(*platform, *SystemClock::shared());
        services.detector = std::make_unique<CallDetector>(CallAppCatalog::standard(), *platform);
        services.store = CallNoteStore::standard(folder->parent_path());
        services.makePanel = [this] {
            auto made = std::make_unique<FakeCallNotesPanel>();
            panel = made.get();
            return made;
        };
        services.extensions = [this] { return &registry; };
        controller = std::make_unique<CallNotesController>(std::move(services));
        FeatureEnvironment environment;
        environment.model = model.get();
        environment.bus = &bus;
        controller->attach(environment);
        controller->setEnabled(true);
    }

    void TearDown() override {
        if (controller) {
            controller->detach();
        }
        recorder.kill();
        recorder.waitForFinished(10000);
    }

    bool xdotool(const QString& keys) { return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

    QTemporaryDir data;
    QTemporaryDir programs;
    std::unique_ptr<orbly::testing::PrivatePulseServer> pulse;
    platform::PulseAudioObjects* audioObjects = nullptr;
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<NotchViewModel> model;
    FeatureBus bus;
    PaletteExtensionRegistry registry;
    FakeCallNotesPanel* panel = nullptr;
    std::unique_ptr<CallNotesController> controller;
    QProcess recorder;
};

TEST_F(CallNotesEndToEnd, ACallsNoteTakesTimeStampsFromTheHotKeyWhileThePanelIsShown) {
    // A copy of pacat named like the call app's program (pacat takes its mode from its
    // name, so the copy is told to record).
    const QString zoom = programs.filePath(QStringLiteral("zoom"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/pacat"), zoom));
    QFile::setPermissions(zoom, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    recorder.setStandardOutputFile(QProcess::nullDevice());
    recorder.start(zoom, {QStringLiteral("--record"), QStringLiteral("--device=mic")});
    ASSERT_TRUE(recorder.waitForStarted(10000));

    ASSERT_TRUE(waitFor([this] { return controller->currentNote().has_value(); }))
        << "the call was not recognised";
    const QString key = controller->currentNote()->key;
    EXPECT_TRUE(key.startsWith(QStringLiteral("us.zoom.xos@"))) << key.toStdString();
    const CallNoteStore store = CallNoteStore::standard(appFolder()->parent_path());
    EXPECT_EQ(store.directory, std::filesystem::path(data.path().toStdString()) / "Orbly" / "Call Notes");
    const std::filesystem::path file = store.fileURL(key);
    const QString path = QString::fromStdString(file.string());
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(permissions(file), 0600u);
    EXPECT_EQ(permissions(store.directory), 0700u);
    EXPECT_TRUE(readFile(path).startsWith(QStringLiteral("---\nkey: \"us.zoom.xos@"))) << readFile(path).toStdString();
    ASSERT_TRUE(panel && panel->isVisible()) << "the call did not show the panel";

    // The chord while the panel is shown: a time stamp under the notes' heading, on disk
    // once the edits pause.
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_TRUE(xdotool(QStringLiteral("super+alt+n")));
    ASSERT_TRUE(waitFor([&] { return stampedUnderNotes(readFile(path), before, QDateTime::currentDateTime()); }))
        << readFile(path).toStdString();
    EXPECT_TRUE(stampedUnderNotes(controller->ui().text(), before, QDateTime::currentDateTime()));
    const QString stamped = readFile(path);

    // Hidden: the chord is no longer ours. Another client takes it and sees the press;
    // the note stays as it was.
    controller->hide();
    platform::X11GlobalHotKeys other;
    ASSERT_TRUE(other.registerHotKey(7, CallNotesHotKey::spec)) << "the chord was not released";
    QSignalSpy otherPresses(&other, &platform::GlobalHotKeys::pressed);
    ASSERT_TRUE(xdotool(QStringLiteral("super+alt+n")));
    ASSERT_TRUE(waitFor([&] { return otherPresses.count() == 1; }));
    EXPECT_EQ(controller->ui().text().count(QStringLiteral("## Notes\n- [")), 1);

    // Shown again while the other client holds the chord: logged, and the palette's time
    // stamp still works.
    logLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logLines().append(message); });
    ASSERT_TRUE(controller->runCommand(FeatureCommandID::callNotesShow, std::nullopt));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logLines().contains(QStringLiteral("Orbly: Alt+Super+N unavailable for call notes (10)")))
        << logLines().join(u'\n').toStdString();
    ASSERT_TRUE(registry.run(QStringLiteral("callnotes.capture"), std::nullopt));
    ASSERT_TRUE(waitFor([&] { return readFile(path).count(QStringLiteral("- [")) == stamped.count(QStringLiteral("- [")) + 1; }))
        << readFile(path).toStdString();
}

}  // namespace
}  // namespace orbly::test
