#include "app/activities/udisks_drive_monitor.h"
#include "platform/proc/open_file_holders.h"
#include "tests/support/private_bus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orbly::testing {
namespace {

using Phase = DriveActivity::Phase;
const QString udisksMock = QStringLiteral("org.freedesktop.UDisks2.Mock");
const QString manager = QStringLiteral("/org/freedesktop/UDisks2");
const QString busyError = QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy");

// The real /proc, narrowed to the processes the test names, so that the machine's other
// processes neither hold the test's folders nor slow the scan.
class ChosenProcesses final : public platform::ProcReader {
public:
    explicit ChosenProcesses(std::vector<int> pids) : pids_(std::move(pids)) {}
    std::vector<int> pids() override { return pids_; }
    std::optional<std::string> command(int pid) override { return proc_.command(pid); }
    std::vector<std::string> descriptors(int pid) override { return proc_.descriptors(pid); }
    std::optional<std::string> link(int pid, const std::string& name) override { return proc_.link(pid, name); }
    std::vector<std::string> mappedFiles(int pid) override { return proc_.mappedFiles(pid); }

private:
    std::vector<int> pids_;
    platform::LinuxProcReader proc_;
};

// UDisks2 from the test's own mock on a bus of its own; mount points are plain folders
// under <tmp>/media/tester/.
class UDisksMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.ok()) {
            GTEST_SKIP() << "no dbus-daemon";
        }
        udisks = std::make_unique<DBusMock>(
            bus, QStringList{QStringLiteral("--template"), QStringLiteral(ORBLY_UDISKS_MOCK)},
            QStringLiteral("org.freedesktop.UDisks2"), manager);
        ASSERT_TRUE(udisks->ok());
        root = tmp.path() + QStringLiteral("/media/tester/");
        ASSERT_TRUE(QDir().mkpath(root));
        monitor = makeMonitor({});
    }

    std::unique_ptr<UDisksDriveMonitor> makeMonitor(UDisksDriveMonitor::Options options) {
        options.mountRoots = {root};
        options.appName = [this](std::int32_t pid) -> std::optional<QString> {
            const auto it = appNames.find(pid);
            return it == appNames.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        if (!options.procReader) {
            options.procReader = [this] {
                std::lock_guard lock(mutex);
                return std::make_unique<ChosenProcesses>(scanned);
            };
        }
        auto made = std::make_unique<UDisksDriveMonitor>(bus.connect(QStringLiteral("app")), options);
        made->onEvent = [this](const DriveActivity& event) { events.push_back(event); };
        return made;
    }

    QString managerCall(const QString& method, const QVariantList& arguments) {
        const QDBusMessage reply = udisks->call(manager, udisksMock, method, arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }
    QString addDrive(const QString& name, const QVariantMap& properties) {
        return managerCall(QStringLiteral("AddDrive"), {name, properties});
    }
    // The mount point is made as a folder under the root; empty: not mounted.
    QString addBlock(const QString& name, const QString& drive, const QString& label, bool loop,
                     const QString& mountPoint = {}) {
        return managerCall(QStringLiteral("AddBlock"),
                           {name, QVariant::fromValue(QDBusObjectPath(drive.isEmpty() ? QStringLiteral("/") : drive)),
                            label, loop, mountPoint});
    }
    QString folder(const QString& name) {
        const QString path = root + name;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    void mount(const QString& block, const QString& mountPoint) {
        managerCall(QStringLiteral("SetMountPoint"), {QVariant::fromValue(QDBusObjectPath(block)), mountPoint});
    }
    void failUnmount(const QString& block, const QString& error) {
        managerCall(QStringLiteral("SetUnmountError"), {QVariant::fromValue(QDBusObjectPath(block)), error});
    }
    int calls(const QString& object, const QString& method) {
        return int(udisks->methodCalls(object, method).size());
    }
    // Waits for the event count; then, while the monitor runs, for a marker mount behind
    // them, so that a late report of what came before (a second one of a mount) is in
    // before the caller compares.
    bool waitForEvents(std::size_t count) {
        const bool reached = waitUntil([&] { return events.size() >= count; });
        if (monitor->isStarted()) {
            settleMounts();
        }
        return reached;
    }
    // Mount reports come in the order of the daemon's signals: once the marker's is in,
    // any from the signals before it are too. The marker is unmounted again and its report
    // dropped.
    void settleMounts() {
        if (marker.isEmpty()) {
            const QString drive = addDrive(QStringLiteral("marker"), {{QStringLiteral("Removable"), true}});
            marker = addBlock(QStringLiteral("marker1"), drive, QStringLiteral("MARKER"), false);
        }
        const QString path = folder(QStringLiteral("MARKER"));
        mount(marker, path);
        EXPECT_TRUE(waitUntil(
            [&] { return std::ranges::any_of(events, [&](const DriveActivity& e) { return e.path == path; }); }));
        mount(marker, QString());
        std::erase_if(events, [&](const DriveActivity& e) { return e.path == path; });
    }
    // Ejects run one after the other: once the outcome of one of a folder nobody mounted is
    // in, those of the ejects before it are too. Its own events are dropped.
    void settleEjects() {
        const QString path = root + QStringLiteral("nothing mounted here");
        monitor->eject(path);
        EXPECT_TRUE(waitUntil([&] {
            return std::ranges::any_of(
                events, [&](const DriveActivity& e) { return e.path == path && !(e.phase == Phase::ejecting()); });
        }));
        std::erase_if(events, [&](const DriveActivity& e) { return e.path == path; });
    }
    // A new daemon, which knows nothing of the marker.
    void restartUDisks() {
        udisks.reset();
        marker.clear();
        udisks = std::make_unique<DBusMock>(
            bus, QStringList{QStringLiteral("--template"), QStringLiteral(ORBLY_UDISKS_MOCK)},
            QStringLiteral("org.freedesktop.UDisks2"), manager);
    }
    DriveActivity event(const QString& name, const QString& path, const Phase& phase) {
        return DriveActivity{name, path, std::nullopt, phase};
    }

    PrivateBus bus;
    std::unique_ptr<DBusMock> udisks;
    QTemporaryDir tmp;
    QString root;
    std::unique_ptr<UDisksDriveMonitor> monitor;
    std::vector<DriveActivity> events;
    std::map<std::int32_t, QString> appNames;
    std::mutex mutex;
    std::vector<int> scanned{int(::getpid())};
    QString marker;
};

TEST_F(UDisksMonitorTest, NewMountsOfUserDrivesReportOnceWithLabelAndFreeSpace) {
    const QString usb = addDrive(QStringLiteral("usb"), {{QStringLiteral("Removable"), true},
                                                          {QStringLiteral("Model"), QStringLiteral("Cruzer")}});
    const QString stick = addBlock(QStringLiteral("sdb1"), usb, QStringLiteral("STICK"), false);
    const QString image = addBlock(QStringLiteral("loop0"), {}, QStringLiteral("Image"), true);
    const QString older = folder(QStringLiteral("OLD"));
    const QString old = addBlock(QStringLiteral("sdc1"), usb, QStringLiteral("OLD"), false, older);
    monitor->start();

    // A disk image, a volume mounted before start (mounted again) and the stick, in
    // that order: only the stick reports.
    mount(image, folder(QStringLiteral("Image")));
    mount(old, older);
    mount(stick, folder(QStringLiteral("STICK")));
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, QStringLiteral("STICK"));
    EXPECT_EQ(events[0].path, root + QStringLiteral("STICK"));
    EXPECT_EQ(events[0].phase, Phase::mounted());
    ASSERT_TRUE(events[0].freeBytes);
    EXPECT_GT(*events[0].freeBytes, 0);

    // A volume that arrives mounted (InterfacesAdded); without a label it is named by its
    // folder. Outside the user's roots nothing reports.
    addBlock(QStringLiteral("sdd1"), usb, QString(), false, tmp.path() + QStringLiteral("/elsewhere"));
    addBlock(QStringLiteral("sde1"), usb, QString(), false, folder(QStringLiteral("NO NAME")));
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, QStringLiteral("NO NAME"));

    // A mount while stopped is never reported, not even after the next start.
    monitor->stop();
    mount(stick, QString());
    mount(stick, root + QStringLiteral("STICK"));
    monitor->start();
    const QString second = addBlock(QStringLiteral("sdf1"), usb, QStringLiteral("LAST"), false);
    mount(second, folder(QStringLiteral("LAST")));
    ASSERT_TRUE(waitForEvents(3));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].name, QStringLiteral("LAST"));
}

TEST_F(UDisksMonitorTest, EjectUnmountsEveryFilesystemOfTheDriveThenPowersItOff) {
    struct Case {
        const char* drive;
        bool canPowerOff;
        bool ejectable;
        int powerOffs;
        int ejects;
    };
    const Case cases[] = {{"powered", true, true, 1, 0}, {"tray", false, true, 0, 1}, {"plain", false, false, 0, 0}};
    monitor->start();
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drive);
        const QString name = QString::fromLatin1(c.drive);
        const QString drive = addDrive(name, {{QStringLiteral("Removable"), true},
                                              {QStringLiteral("CanPowerOff"), c.canPowerOff},
                                              {QStringLiteral("Ejectable"), c.ejectable}});
        const QString first = addBlock(name + QStringLiteral("1"), drive, name.toUpper(), false);
        const QString second = addBlock(name + QStringLiteral("2"), drive, QStringLiteral("DATA"), false);
        const QString path = folder(name.toUpper());
        mount(first, path);
        mount(second, folder(name + QStringLiteral("-data")));
        ASSERT_TRUE(waitForEvents(seen + 2));
        seen += 2;

        monitor->eject(path);
        ASSERT_EQ(events.size(), seen + 1);
        EXPECT_EQ(events.back(), event(name.toUpper(), path, Phase::ejecting()));
        ASSERT_TRUE(waitForEvents(seen + 2));
        ASSERT_EQ(events.size(), seen + 2);
        EXPECT_EQ(events.back(), event(name.toUpper(), path, Phase::ejected()));
        seen += 2;
        EXPECT_EQ(calls(first, QStringLiteral("Unmount")), 1);
        EXPECT_EQ(calls(second, QStringLiteral("Unmount")), 1);
        EXPECT_EQ(calls(drive, QStringLiteral("PowerOff")), c.powerOffs);
        EXPECT_EQ(calls(drive, QStringLiteral("Eject")), c.ejects);
    }
}

TEST_F(UDisksMonitorTest, ARefusedEjectNamesWhoHoldsTheVolume) {
    const QString usb = addDrive(QStringLiteral("usb"), {{QStringLiteral("Removable"), true}});
    const QString stick = addBlock(QStringLiteral("sdb1"), usb, QStringLiteral("STICK"), false);
    monitor->start();
    const QString path = folder(QStringLiteral("STICK"));
    mount(stick, path);
    ASSERT_TRUE(waitForEvents(1));
    failUnmount(stick, busyError);

    QProcess sleeper;
    sleeper.setWorkingDirectory(path);
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(sleeper.waitForStarted(10000));
    const auto pid = std::int32_t(sleeper.processId());
    {
        std::lock_guard lock(mutex);
        scanned.push_back(pid);
    }

    // The command name; the app's name once the process is an app's; nobody: failed.
    const std::optional<QString> expected[] = {QStringLiteral("sleep"), QStringLiteral("Schläfer"), std::nullopt};
    for (const auto& blocker : expected) {
        if (!blocker) {
            sleeper.kill();
            sleeper.waitForFinished(10000);
        } else if (*blocker != QLatin1String("sleep")) {
            appNames[pid] = *blocker;
        }
        const std::size_t before = events.size();
        monitor->eject(path);
        ASSERT_TRUE(waitForEvents(before + 2));
        ASSERT_EQ(events.size(), before + 2);
        EXPECT_EQ(events[before], event(QStringLiteral("STICK"), path, Phase::ejecting()));
        EXPECT_EQ(events.back(), event(QStringLiteral("STICK"), path, blocker ? Phase::busy(blocker) : Phase::failed()));
    }
    EXPECT_EQ(calls(usb, QStringLiteral("PowerOff")), 0);
}

TEST_F(UDisksMonitorTest, QuickEjectsGiveOneOutcomeThatAStopDoesNotSilence) {
    const QString usb = addDrive(QStringLiteral("usb"), {{QStringLiteral("Removable"), true},
                                                          {QStringLiteral("CanPowerOff"), true}});
    const QString stick = addBlock(QStringLiteral("sdb1"), usb, QStringLiteral("STICK"), false);
    monitor->start();
    const QString path = folder(QStringLiteral("STICK"));
    mount(stick, path);
    ASSERT_TRUE(waitForEvents(1));

    monitor->eject(path);
    monitor->eject(path);
    monitor->stop();
    ASSERT_TRUE(waitForEvents(3));
    settleEjects();
    EXPECT_EQ(events, (std::vector<DriveActivity>{events[0], event(QStringLiteral("STICK"), path, Phase::ejecting()),
                                                  event(QStringLiteral("STICK"), path, Phase::ejected())}));
    EXPECT_EQ(calls(stick, QStringLiteral("Unmount")), 1);
    EXPECT_EQ(calls(usb, QStringLiteral("PowerOff")), 1);

    // The path is free again once the outcome is in: an eject of a volume no longer
    // mounted fails.
    monitor->eject(path);
    ASSERT_TRUE(waitForEvents(5));
    EXPECT_EQ(events.back(), event(QStringLiteral("STICK"), path, Phase::failed()));
}

// A stick pulled out without an eject leaves UDisks2 without a word of unmounting: its
// object goes. The next stick on the same device is a new mount and reports, and so does a
// mount after the daemon restarted without the monitor seeing the unmount.
TEST_F(UDisksMonitorTest, AVolumeThatWentAwayReportsWhenMountedAgain) {
    const QString usb = addDrive(QStringLiteral("usb"), {{QStringLiteral("Removable"), true}});
    const QString stick = addBlock(QStringLiteral("sdb1"), usb, QStringLiteral("FIRST"), false);
    monitor->start();
    mount(stick, folder(QStringLiteral("FIRST")));
    ASSERT_TRUE(waitForEvents(1));

    managerCall(QStringLiteral("RemoveBlock"), {QVariant::fromValue(QDBusObjectPath(stick))});
    // The same device's object path again, arriving mounted, then mounted after it came.
    addBlock(QStringLiteral("sdb1"), usb, QStringLiteral("SECOND"), false, folder(QStringLiteral("SECOND")));
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, QStringLiteral("SECOND"));
    managerCall(QStringLiteral("RemoveBlock"), {QVariant::fromValue(QDBusObjectPath(stick))});
    addBlock(QStringLiteral("sdb1"), usb, QStringLiteral("THIRD"), false);
    mount(stick, folder(QStringLiteral("THIRD")));
    ASSERT_TRUE(waitForEvents(3));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].name, QStringLiteral("THIRD"));

    // The daemon restarts without a word about the stick it had mounted; the new one finds
    // it unmounted, then mounts it.
    restartUDisks();
    ASSERT_TRUE(udisks->ok());
    // The monitor takes in what the bus told its connection about the new owner before the
    // new daemon's objects change: a call on that connection returns after it.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    ASSERT_EQ(bus.connect(QStringLiteral("app")).call(ping, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    const QString again = addDrive(QStringLiteral("usb"), {{QStringLiteral("Removable"), true}});
    addBlock(QStringLiteral("sdb1"), again, QStringLiteral("FOURTH"), false);
    mount(stick, folder(QStringLiteral("FOURTH")));
    ASSERT_TRUE(waitForEvents(4));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3].name, QStringLiteral("FOURTH"));
}

// A mount point whose name is not UTF-8 (a stick formatted elsewhere, mounted with a
// Latin-1 label): its free space and its holders are found under its own bytes.
TEST_F(UDisksMonitorTest, AMountPointThatIsNotUtf8KeepsItsFreeSpaceAndHolders) {
    const QByteArray bytes = QFile::encodeName(root) + "M\xFCnchen";
    ASSERT_EQ(::mkdir(bytes.constData(), 0700), 0);
    const QString shown = root + QStringLiteral("M\uFFFDnchen");
    const QString usb = addDrive(QStringLiteral("usb"), {{QStringLiteral("Removable"), true}});
    const QString stick = addBlock(QStringLiteral("sdb1"), usb, QString(), false);
    monitor->start();
    managerCall(QStringLiteral("SetMountPointBytes"), {QVariant::fromValue(QDBusObjectPath(stick)), bytes});
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, QStringLiteral("M\uFFFDnchen"));
    EXPECT_EQ(events[0].path, shown);
    ASSERT_TRUE(events[0].freeBytes);
    EXPECT_GT(*events[0].freeBytes, 0);

    failUnmount(stick, busyError);
    QProcess sleeper;
    sleeper.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\"$(printf 'M\\374nchen') && exec sleep 600"),
                                         QStringLiteral("sh"), root});
    ASSERT_TRUE(sleeper.waitForStarted(10000));
    const auto pid = std::int32_t(sleeper.processId());
    // In the folder, and no longer the shell that went there: the holder is named "sleep".
    ASSERT_TRUE(waitUntil([&] {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)) != QDir::currentPath() &&
               comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep";
    }));
    {
        std::lock_guard lock(mutex);
        scanned.push_back(pid);
    }
    monitor->eject(shown);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(events.back(), event(QStringLiteral("M\uFFFDnchen"), shown, Phase::busy(QStringLiteral("sleep"))));
    sleeper.kill();
    sleeper.waitForFinished(10000);
}

// /proc entries of the test's making, each holding the volume; every reading of the
// scan's clock moves it on by a second.
class SlowProcesses final : public platform::ProcReader {
public:
    SlowProcesses(std::string mountPoint, std::mutex& mutex, std::set<int>& asked)
        : mountPoint_(std::move(mountPoint)), mutex_(mutex), asked_(asked) {}
    std::vector<int> pids() override { return {40, 10, 30, 20}; }
    std::optional<std::string> command(int pid) override { return "holder" + std::to_string(pid); }
    std::vector<std::string> descriptors(int pid) override {
        std::lock_guard lock(mutex_);
        asked_.insert(pid);
        return {mountPoint_ + "/file"};
    }
    std::optional<std::string> link(int, const std::string&) override { return std::nullopt; }
    std::vector<std::string> mappedFiles(int) override { return {}; }

private:
    std::string mountPoint_;
    std::mutex& mutex_;
    std::set<int>& asked_;
};

TEST_F(UDisksMonitorTest, TheHolderScanStopsAfterThreeSecondsWithWhatItFound) {
    const QString path = folder(QStringLiteral("STICK"));
    std::set<int> asked;
    auto ticks = std::make_shared<std::atomic<int>>(0);
    UDisksDriveMonitor::Options options;
    options.procReader = [&] { return std::make_unique<SlowProcesses>(path.toStdString(), mutex, asked); };
    options.now = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::seconds(ticks->fetch_add(1))); };
    monitor = makeMonitor(options);
    appNames[20] = QStringLiteral("Editor");
    const QString usb = addDrive(QStringLiteral("usb"), {{QStringLiteral("Removable"), true}});
    const QString stick = addBlock(QStringLiteral("sdb1"), usb, QStringLiteral("STICK"), false);
    monitor->start();
    mount(stick, path);
    ASSERT_TRUE(waitForEvents(1));
    failUnmount(stick, busyError);

    monitor->eject(path);
    ASSERT_TRUE(waitForEvents(3));
    // Pids 10 and 20 were looked at within the limit; the app's name comes first.
    EXPECT_EQ(events.back(), event(QStringLiteral("STICK"), path, Phase::busy(QStringLiteral("Editor"))));
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked, (std::set<int>{10, 20}));
}

TEST(UDisksDriveMonitor, WithoutUDisksNothingReportsAndAnEjectStillEnds) {
    UDisksDriveMonitor::Options options;
    options.procReader = [] { return std::make_unique<ChosenProcesses>(std::vector<int>{}); };
    UDisksDriveMonitor monitor(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")), options);
    std::vector<DriveActivity> events;
    monitor.onEvent = [&](const DriveActivity& event) { events.push_back(event); };
    monitor.start();
    EXPECT_TRUE(monitor.isStarted());
    monitor.eject(QStringLiteral("/media/someone/STICK/"));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[0].name, QStringLiteral("STICK"));
    EXPECT_EQ(events[1].phase, Phase::failed());
}

}  // namespace
}  // namespace orbly::testing
