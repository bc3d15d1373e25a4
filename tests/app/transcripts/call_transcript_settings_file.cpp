// The controller over the real settings file and an administrator's file, in a config
// folder of the test's own: edits made from outside (sed -i) reach the gate.
#include "app/transcripts/managed_settings_store.h"
#include "platform/settings/file_settings_store.h"
#include "tests/app/transcripts/call_transcript_fixture.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>

namespace orbly::testing {
namespace {

// Runs the event loop until the condition holds, at most `seconds`.
bool waitFor(const std::function<bool()>& condition, double seconds = 20) {
    // QElapsedTimer uses a monotonic clock where the platform has one, so a change of the system
    // time neither cuts the wait short nor stretches it.
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without a
    // single event being run.
    while (!condition()) {
        // elapsed() counts milliseconds: the default of 20 seconds gives up once 20000 is passed.
        // The limit is checked between rounds of events, so a slow handler can overrun it.
        if (timer.elapsed() > seconds * 1000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class CallTranscriptSettingsFile : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so `home` has to stay above the two
    // variables that take their values from its path. The Orbly folders are made here because
    // std::ofstream creates no folders and would fail without a word.
    CallTranscriptSettingsFile()
        : configHome("XDG_CONFIG_HOME", (home / "config").string()),
          configDirs("XDG_CONFIG_DIRS", (home / "admin").string() + ":/etc/xdg") {
        std::filesystem::create_directories(home / "config" / "Orbly");
        std::filesystem::create_directories(home / "admin" / "Orbly");
    }

    // The temporary stream is destroyed at the end of the statement, which flushes and closes it,
    // so the text is in the file on return. Opening it replaces what was there before.
    void writeUser(const std::string& json) { std::ofstream(platform::FileSettingsStore::defaultPath()) << json; }
    void writeAdministrator(const std::string& json) { std::ofstream(ManagedSettingsStore::administratorPath()) << json; }

    // The controller over the app's layering of the two files, attached and switched on.
    void host() {
        user = std::make_unique<platform::FileSettingsStore>(platform::FileSettingsStore::defaultPath());
        // The layered store is built on a reference to `user`; that member is declared first and
        // so destroyed after `settings` and the controller.
        settings = std::make_unique<ManagedSettingsStore>(*user, ManagedSettingsStore::administratorPath());
        CallTranscriptController::Services services(*settings, clock);
        // Delayed work is dropped, so nothing in these tests depends on a timer handed to this
        // service.
        services.schedule = [](double, std::function<void()>) {};
        services.systemEvents = &events;
        services.bus = &bus;
        controller = std::make_unique<CallTranscriptController>(std::move(services), model);
        QObject::connect(&model, &CallTranscriptModel::consentChanged, [this] {
            // Only a gate that differs from the last one is recorded; a consent change that leaves
            // the gate alone adds nothing to `gates`.
            if (model.consent().gate() != lastGate) {
                lastGate = model.consent().gate();
                gates.push_back(lastGate);
            }
        });
        controller->attach(FeatureEnvironment{});
        controller->setEnabled(true);
        TranscriptFixture::settle();
        // Attaching and switching on may move the gate themselves. Clearing the list leaves
        // `lastGate` in place, so from here only real changes count.
        gates.clear();
    }

    TempDir home;
    ScopedVariable configHome;
    ScopedVariable configDirs;
    ManualClock clock;
    platform::FakeSystemEvents events;
    FeatureBus bus;
    CallTranscriptModel model{CallTranscriptModel::Environment{}};
    std::unique_ptr<platform::FileSettingsStore> user;
    std::unique_ptr<ManagedSettingsStore> settings;
    std::unique_ptr<CallTranscriptController> controller;
    CallTranscriptGate lastGate;
    std::vector<CallTranscriptGate> gates;
};

TEST_F(CallTranscriptSettingsFile, SwitchingTranscriptsOffInTheFileClosesTheGateOnce) {
    writeUser(R"({"DisableCallTranscripts": false, "callTranscript.offerOnCallStart": true})");
    host();
    ASSERT_FALSE(model.consent().gate().managedDisabled);

    const QString file = QString::fromStdString(platform::FileSettingsStore::defaultPath().string());
    // GNU sed -i writes a new file and renames it over the old one, so the path stays while the
    // file behind it changes. The pattern has to match the JSON written above, space included: sed
    // also exits with 0 when it replaces nothing.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sed"),
                                {QStringLiteral("-i"), QStringLiteral("s/\"DisableCallTranscripts\": false/"
                                                                      "\"DisableCallTranscripts\": true/"),
                                 file}),
              0);
    ASSERT_TRUE(waitFor([this] { return !gates.empty(); })) << "the edit was not picked up";
    // Nothing else follows the one gate event.
    TranscriptFixture::settle();
    ASSERT_EQ(gates.size(), 1u);
    // The switch closes the gate through managedDisabled alone; featureEnabled keeps the value
    // setEnabled(true) led to.
    EXPECT_TRUE(gates.front().managedDisabled);
    EXPECT_TRUE(gates.front().featureEnabled);
}

TEST_F(CallTranscriptSettingsFile, TheAdministratorsFileWinsOverTheUsers) {
    writeUser(R"({"DisableCallTranscripts": false})");
    // Both files are written before host(), so this covers the first reading and not a later edit.
    writeAdministrator(R"({"DisableCallTranscripts": true})");
    host();
    EXPECT_TRUE(model.consent().gate().managedDisabled);
    EXPECT_EQ(model.consent().gate().blocker(), CallTranscriptBlocker::managedDisabled);
}

}  // namespace
}  // namespace orbly::testing
