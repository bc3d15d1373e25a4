// The audio monitors on the real sound-server backend, against a private PulseAudio
// daemon with two null sinks and two null sources, driven from outside with pactl.
#include "app/activities/app_live_activity_center.h"
#include "app/activities/audio_mic_mute_controller.h"
#include "app/home/audio_output_service.h"
#include "app/activities/device_privacy_monitor.h"
#include "app/activities/audio_volume_monitor.h"
#include "platform/audio/pulse_audio_objects.h"
#include "platform/camera/fake_capture_devices.h"
#include "tests/support/private_pulse_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace orbly {
namespace {

using namespace platform;
using Report = std::tuple<double, bool, std::uint32_t>;

// Real server events: generous bounds, never a fixed wait.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    // The condition is tested before the deadline in each round, so one that already holds
    // succeeds without running the event loop.
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Callbacks that arrive through the event loop need it to turn, so a plain sleep would not
        // do. The 20 ms cap brings control back to the deadline check even when events keep
        // coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Each test gets its own daemon. pactl plays the outside user and objects is the client being
// tested; both find the daemon through PULSE_RUNTIME_PATH.
class PulseAudioMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString failure;
        server = testing::PrivatePulseServer::start(
            {QStringLiteral("module-null-sink sink_name=one"), QStringLiteral("module-null-sink sink_name=two"),
             QStringLiteral("module-null-source source_name=mic_one"),
             QStringLiteral("module-null-source source_name=mic_two")},
            &failure);
        ASSERT_TRUE(server) << failure.toStdString();
        // Must come before the first pactl call and before the client is made: child processes
        // inherit it, and without it both would look for the session's own sound server.
        qputenv("PULSE_RUNTIME_PATH", server->runtimePath().toUtf8());
        // Set explicitly, because the tests take one and mic_one as the defaults they start from.
        pactl({"set-default-sink", "one"});
        pactl({"set-default-source", "mic_one"});
        objects = std::make_unique<PulseAudioObjects>();
        // The connection comes up asynchronously, and the tests read ids as their first step.
        ASSERT_TRUE(waitFor([this] { return objects->isConnected(); }));
    }

    // Blocks until the tool ends and returns its trimmed output. For load-module that is the
    // module's index, which can be handed back to unload-module.
    static QString pactl(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Finds a device by uid and direction. Output streams exist on sinks only, so their presence
    // tells a sink from a source. Returns 0 when nothing matches or the list cannot be read, and
    // the tests treat 0 as no device.
    std::uint32_t idOf(const QString& name, bool sink) {
        for (std::uint32_t id : objects->readIDs(kAudioSystemObject, {AudioSelector::devices}).value_or(std::vector<std::uint32_t>{})) {
            const bool isSink = objects->has(id, {AudioSelector::streams, AudioScope::output, 0});
            if (isSink == sink && objects->readString(id, {AudioSelector::uid}) == name) {
                return id;
            }
        }
        return 0;
    }

    // Declared before objects, so it is destroyed after it: members go in reverse order and the
    // client is gone before its daemon.
    std::unique_ptr<testing::PrivatePulseServer> server;
    std::unique_ptr<PulseAudioObjects> objects;
};

TEST_F(PulseAudioMonitorsTest, VolumeReportsFollowTheDefaultSink) {
    const std::uint32_t one = idOf(QStringLiteral("one"), true);
    const std::uint32_t two = idOf(QStringLiteral("two"), true);
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    EXPECT_NE(one, two);
    EXPECT_EQ(objects->readUInt32(kAudioSystemObject, {AudioSelector::defaultOutput}), one);

    AudioVolumeMonitor monitor(*objects);
    std::vector<Report> reports;
    // Set before start(), since starting alone already leads to a first report that the test waits
    // for.
    monitor.onChange = [&reports](double level, bool muted, std::uint32_t device) {
        reports.emplace_back(level, muted, device);
    };
    monitor.start();
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    EXPECT_EQ(std::get<2>(reports.back()), one);

    pactl({"set-sink-volume", "@DEFAULT_SINK@", "50%"});
    // A fresh null sink stands at 1.0, so any other level means that the change has arrived.
    ASSERT_TRUE(waitFor([&] { return std::get<0>(reports.back()) != 1.0; }));
    EXPECT_NEAR(std::get<0>(reports.back()), 0.5, 0.001);
    EXPECT_FALSE(std::get<1>(reports.back()));
    EXPECT_EQ(std::get<2>(reports.back()), one);

    pactl({"set-sink-mute", "@DEFAULT_SINK@", "1"});
    ASSERT_TRUE(waitFor([&] { return std::get<1>(reports.back()); }));

    pactl({"set-default-sink", "two"});
    // The report for the new sink must carry that sink's own state, full level and unmuted, and
    // not the 0.5 and mute just set on the old one.
    ASSERT_TRUE(waitFor([&] { return std::get<2>(reports.back()) == two; }));
    EXPECT_EQ(reports.back(), (Report{1.0, false, two}));

    // What the centre's filter makes of them: the level and the mute peek, the new
    // device does not.
    VolumeChangeFilter filter(AppLiveActivityCenter::volumeEpsilon);
    // Replays the recorded reports through the filter. In short they are 1.0 on one, 0.5 on one,
    // 0.5 muted on one and 1.0 on two, which gives nothing, a peek, a peek and nothing. Repeated
    // reports are tolerated as long as they add no peek, hence at least four entries but exactly
    // two peeks.
    std::vector<std::optional<LiveActivity>> peeks;
    for (const auto& [level, muted, device] : reports) {
        peeks.push_back(filter.filter(level, muted, device));
    }
    ASSERT_GE(peeks.size(), 4u);
    EXPECT_FALSE(peeks.front());
    EXPECT_FALSE(peeks.back());
    EXPECT_EQ(std::count_if(peeks.begin(), peeks.end(), [](const auto& peek) { return peek.has_value(); }), 2);

    // The old sink's listeners are gone: changing it reports nothing new.
    const auto seen = reports.size();
    // The old sink is changed first, so a listener left on it would add its report ahead of the
    // one from two, and the count would exceed seen + 1.
    pactl({"set-sink-volume", "one", "30%"});
    pactl({"set-sink-volume", "two", "40%"});
    ASSERT_TRUE(waitFor([&] { return std::get<0>(reports.back()) != 1.0; }));
    EXPECT_EQ(reports.size(), seen + 1);
    EXPECT_NEAR(std::get<0>(reports.back()), 0.4, 0.001);
    monitor.stop();
}

TEST_F(PulseAudioMonitorsTest, RecordingFromTheDefaultSourceSetsTheMicrophoneFlag) {
    // Fake cameras keep the host's real ones out of the result, so only the microphone flag can
    // move.
    FakeCaptureDevices cameras;
    DevicePrivacyMonitor monitor(*objects, cameras);
    std::vector<PrivacyState> reports;
    monitor.onChange = [&reports](const PrivacyState& state) { reports.push_back(state); };
    monitor.start();
    QProcess recorder;
    // The recording itself is thrown away; the process is there only to keep the default source in
    // use.
    recorder.start(QStringLiteral("parecord"), {QStringLiteral("-d"), QStringLiteral("@DEFAULT_SOURCE@"),
                                                QStringLiteral("--file-format=wav"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    // Exactly one entry, so starting the monitor on an idle source reported nothing.
    EXPECT_EQ(reports, (std::vector<PrivacyState>{{true, false, false}}));
    recorder.kill();
    recorder.waitForFinished(5000);
    ASSERT_TRUE(waitFor([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.back(), (PrivacyState{false, false, false}));
    monitor.stop();
    // The state was already idle, so stopping adds no further report.
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(PulseAudioMonitorsTest, MicMuteTogglesFollowsAndCarriesTheMute) {
    AudioMicMuteController controller(*objects);
    std::vector<bool> reports;
    controller.onChange = [&reports](bool muted) { reports.push_back(muted); };
    controller.start();
    const QString mute = QStringLiteral("Mute: yes");
    const QString unmuted = QStringLiteral("Mute: no");

    controller.toggle();
    // Asked at once and without waitFor(), so the mute must have reached the server by the time
    // toggle() returns.
    EXPECT_EQ(pactl({"get-source-mute", "@DEFAULT_SOURCE@"}), mute);
    controller.toggle();
    EXPECT_EQ(pactl({"get-source-mute", "@DEFAULT_SOURCE@"}), unmuted);
    // One report for each toggle: the server's own notice of the change must not come through as a
    // second one.
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));

    // A mute made by another program has to be picked up as well, and it sets the state that the
    // new default source inherits below.
    pactl({"set-source-mute", "@DEFAULT_SOURCE@", "1"});
    ASSERT_TRUE(waitFor([&] { return reports.size() == 3; }));
    EXPECT_TRUE(reports.back());

    // Muted: a new default source takes the mute over, the old one is given back.
    pactl({"set-default-source", "mic_two"});
    // Polls the server instead of the reports, because moving the mute to another source leaves
    // the user-visible state as it was and adds no report.
    ASSERT_TRUE(waitFor([&] { return pactl({"get-source-mute", "mic_two"}) == mute; }))
        << pactl({"get-source-mute", "mic_one"}).toStdString() << " " << reports.size() << " " << controller.isMuted()
        << " " << pactl({"get-default-source"}).toStdString();
    EXPECT_EQ(pactl({"get-source-mute", "mic_one"}), unmuted);
    EXPECT_EQ(reports.size(), 3u);

    // Stopping gives back the mute on the source that holds it now, and again the result is read
    // without waiting.
    controller.stop();
    EXPECT_EQ(pactl({"get-source-mute", "mic_two"}), unmuted);
    EXPECT_EQ(reports.back(), false);
}

// Each accepted write is read back through pactl, so the proof comes from the server and not from
// the client's own copy.
TEST_F(PulseAudioMonitorsTest, WritesReachTheServer) {
    const std::uint32_t two = idOf(QStringLiteral("two"), true);
    const std::uint32_t micTwo = idOf(QStringLiteral("mic_two"), false);
    ASSERT_NE(micTwo, 0u);
    EXPECT_TRUE(objects->writeUInt32(kAudioSystemObject, {AudioSelector::defaultOutput}, two));
    EXPECT_EQ(pactl({"get-default-sink"}), QStringLiteral("two"));
    EXPECT_TRUE(objects->writeUInt32(micTwo, {AudioSelector::mute, AudioScope::input, 0}, 1));
    EXPECT_EQ(pactl({"get-source-mute", "mic_two"}), QStringLiteral("Mute: yes"));
    // A sink is not an input and an unknown id is nobody.
    EXPECT_FALSE(objects->writeUInt32(kAudioSystemObject, {AudioSelector::defaultInput}, two));
    // A refused write returns false, which lets callers tell it from one that was carried out.
    EXPECT_FALSE(objects->writeUInt32(kAudioSystemObject, {AudioSelector::defaultOutput}, 9999));
    EXPECT_FALSE(objects->has(two, {AudioSelector::runningSomewhere}));
    // This is the difference idOf() relies on to tell sources from sinks.
    EXPECT_FALSE(objects->has(micTwo, {AudioSelector::streams, AudioScope::output, 0}));
}

TEST_F(PulseAudioMonitorsTest, NoServerReadsAbsentAndARestartedServerIsFollowed) {
    // The daemon restarted where it was, as a desktop's sound server is: the socket the
    // client library looks for is made anew.
    QTemporaryDir place;
    // A fixed path, so that the second daemon can come up exactly where the first one was.
    const QString runtime = place.filePath(QStringLiteral("pulse"));
    server.reset();
    objects.reset();
    server = testing::PrivatePulseServer::start({QStringLiteral("module-null-sink sink_name=first")}, nullptr, runtime);
    ASSERT_TRUE(server);
    qputenv("PULSE_RUNTIME_PATH", runtime.toUtf8());
    // The client is made anew after the variable changes, so that it connects to the daemon at
    // this path.
    objects = std::make_unique<PulseAudioObjects>();
    ASSERT_TRUE(waitFor([this] { return objects->isConnected(); }));

    AudioVolumeMonitor monitor(*objects);
    std::vector<Report> reports;
    monitor.onChange = [&reports](double level, bool muted, std::uint32_t device) {
        reports.emplace_back(level, muted, device);
    };
    monitor.start();
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }));
    server.reset();
    ASSERT_TRUE(waitFor([&] { return !objects->isConnected(); }));
    // With the server gone the read gives an empty optional and not the last known id.
    EXPECT_FALSE(objects->readUInt32(kAudioSystemObject, {AudioSelector::defaultOutput}));

    // Its folder goes too, so no socket is left to retry: only the watch on the folder
    // chain can find the new daemon.
    ASSERT_TRUE(QDir(runtime).removeRecursively());
    // Emptied after the connection was lost, so the next report can only stem from the new daemon.
    // The monitor is not started again; it has to recover by itself.
    reports.clear();
    server = testing::PrivatePulseServer::start({QStringLiteral("module-null-sink sink_name=back")}, nullptr, runtime);
    ASSERT_TRUE(server);
    ASSERT_TRUE(waitFor([&] { return !reports.empty(); }, 5000));
    // The id is looked up afresh, because ids from the old daemon mean nothing to the new one.
    EXPECT_EQ(std::get<2>(reports.back()), idOf(QStringLiteral("back"), true));
}

TEST_F(PulseAudioMonitorsTest, OutputsAreFollowedWhileUsed) {
    int beeps = 0;
    // Collects the delayed calls the service asks for instead of running them, so no timer can
    // change the state during the test.
    std::vector<std::pair<int, std::function<void()>>> scheduled;
    AudioOutputService service(*objects, {[&scheduled](int ms, std::function<void()> call) {
                                              scheduled.emplace_back(ms, std::move(call));
                                          },
                                          [&beeps] { ++beeps; }, QLocale::c()});
    const auto uids = [&service] {
        QStringList result;
        for (const auto& device : service.devices()) {
            result << device.uid;
        }
        return result;
    };
    service.beginUse();
    // Two listeners while in use and none after endUse(), so the service costs nothing when nobody
    // shows it.
    EXPECT_EQ(objects->listenerCount(), 2);
    // Both sinks (the null sinks share one name, so by id), no source.
    EXPECT_EQ(uids(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Filtering the list a second time changes nothing, which shows that the service already hands
    // out the visible list.
    EXPECT_EQ(service.devices(), AudioOutputList::visible(service.devices(), QLocale::c()));
    const std::uint32_t one = idOf(QStringLiteral("one"), true);
    const std::uint32_t two = idOf(QStringLiteral("two"), true);
    EXPECT_EQ(service.currentID(), one);

    pactl({"set-default-sink", "two"});
    ASSERT_TRUE(waitFor([&] { return service.currentID() == two; }));

    const QString module = pactl({"load-module", "module-null-sink", "sink_name=third"});
    ASSERT_TRUE(waitFor([&] { return uids().contains(QStringLiteral("third")); }));
    // Copied, because the entry is needed after the sink has been unloaded and has left the
    // service's list.
    const AudioOutputDevice third = *std::find_if(service.devices().begin(), service.devices().end(),
                                                  [](const auto& device) { return device.uid == QStringLiteral("third"); });
    ASSERT_TRUE(service.select(third));
    EXPECT_EQ(pactl({"get-default-sink"}), QStringLiteral("third"));
    EXPECT_EQ(service.switchedTo(), third);

    pactl({"unload-module", module});
    ASSERT_TRUE(waitFor([&] { return !uids().contains(QStringLiteral("third")); }));
    // The server fell back to another sink on its own; picking the gone one fails.
    const QString fallback = pactl({"get-default-sink"});
    // Taken before the failing select(), to show that a refused choice leaves both the service and
    // the server where they were.
    const auto current = service.currentID();
    EXPECT_FALSE(service.select(third));
    // One beep in total: the successful choice above was silent and only the failed one sounded.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(pactl({"get-default-sink"}), fallback);
    EXPECT_EQ(service.currentID(), current);

    service.endUse();
    EXPECT_EQ(objects->listenerCount(), 0);
}

}  // namespace
}  // namespace orbly
