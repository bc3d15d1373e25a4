// The call detector over fakes: what each scan reports, the order of its signals, its
// listeners over start and stop, stale results, and the browser's page host.
#include "tests/app/calls/call_detector_fixture.h"

#include <QTimer>

#include <latch>

namespace orbly::testing {
namespace {

using Process = FakeAudioObjects::Process;
using PIDMap = CallDetector::PIDMap;

// One scan over a table of process objects.
struct ScanCase {
    // Doubles as the test's name suffix, so it must be unique and hold letters and digits only.
    const char* name;
    bool server = true;  // false: no sound server, nothing answers
    bool microphone = true;
    // Reaches the fake only when both server and microphone are true.
    bool running = false;
    // Each entry gives the object id, pid, bundle ID, running input and running output, in that
    // order. The pid or the bundle ID may be missing.
    std::vector<Process> processes = {};
    // From here down are the expected results. The defaults describe an empty snapshot, so a case
    // names only what differs from it.
    bool micInUse = false;
    QSet<QString> capturers = {};
    QSet<QString> players = {};
    PIDMap inputPIDs = {};
    PIDMap outputPIDs = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScanCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class CallDetectorScan : public CallDetectorFixture, public ::testing::WithParamInterface<ScanCase> {};

// The scan is called directly, without starting the detector, so the snapshot is checked before
// any signal or stored state comes into play.
TEST_P(CallDetectorScan, ReportsWhatTheProcessesDo) {
    const ScanCase& c = GetParam();
    // Gives the cases a pid with a name (300) and one with an empty name (301). The cases also use
    // 302, which gets no entry here.
    addProcess(300, "paplay");
    addProcess(301, "");
    if (c.server) {
        if (c.microphone) {
            setMicrophone(c.running);
        }
        // Skipped without a server, which is why NoSoundServer can list a capturing process and
        // still expect an empty snapshot.
        audio.setProcesses(c.processes);
    }
    const auto snapshot = CallDetector::scan(audio, QString::fromStdString(proc.path().string()));
    EXPECT_EQ(snapshot.micInUse, c.micInUse);
    EXPECT_EQ(snapshot.capturers, c.capturers);
    EXPECT_EQ(snapshot.players, c.players);
    EXPECT_EQ(snapshot.inputPIDs, c.inputPIDs);
    EXPECT_EQ(snapshot.outputPIDs, c.outputPIDs);
    std::vector<std::uint32_t> ids;
    // The snapshot must list each process object in the server's order, even those that yield no
    // capturer or player: NeitherIsSkipped expects three ids and no names. The conditional makes a
    // temporary vector, which the range-for keeps alive for the whole loop.
    for (const Process& process : c.server ? c.processes : std::vector<Process>{}) {
        ids.push_back(process.id);
    }
    EXPECT_EQ(snapshot.objects, ids);
}

const QString zoom = QStringLiteral("us.zoom.xos");
// These are ids of process objects, not pids; the pids in the cases below are separate numbers
// such as 100 or 300.
const std::uint32_t p1 = kAudioProcessObjectBit | 1;
const std::uint32_t p2 = kAudioProcessObjectBit | 2;
const std::uint32_t p3 = kAudioProcessObjectBit | 3;

// A bundle ID wins and the process name is the fallback; with neither, the object is left out of
// both sets. In PidZeroIsNoPid the first object still counts as a capturer through its bundle ID,
// but with an empty pid set. The second has no pid to look a name up by, and the third's
// 0x80000001 is above the signed 32-bit maximum, so it is not reported either. Two objects with
// one bundle ID merge: 100 and 101 both record, and only 101 plays.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallDetectorScan,
    ::testing::Values(
        ScanCase{.name = "NoSoundServer", .server = false, .processes = {{p1, 100u, zoom, true, true}}},
        ScanCase{.name = "NoDefaultInput", .microphone = false, .processes = {{p1, 100u, zoom, true, false}},
                 .capturers = {zoom}, .inputPIDs = {{zoom, {100}}}},
        ScanCase{.name = "MicrophoneRunning", .running = true, .micInUse = true},
        ScanCase{.name = "OutputOnlyIsOnlyAPlayer", .processes = {{p1, 100u, zoom, false, true}},
                 .players = {zoom}, .outputPIDs = {{zoom, {100}}}},
        ScanCase{.name = "IdleProcessesAreListedNotReported", .processes = {{p1, 100u, zoom, false, false}}},
        ScanCase{.name = "NoBundleIDGivesTheProcessName", .processes = {{p1, 300u, std::nullopt, true, true}},
                 .capturers = {QStringLiteral("paplay")}, .players = {QStringLiteral("paplay")},
                 .inputPIDs = {{QStringLiteral("paplay"), {300}}}, .outputPIDs = {{QStringLiteral("paplay"), {300}}}},
        ScanCase{.name = "EmptyBundleIDGivesTheProcessName", .processes = {{p1, 300u, QString(), false, true}},
                 .players = {QStringLiteral("paplay")}, .outputPIDs = {{QStringLiteral("paplay"), {300}}}},
        ScanCase{.name = "NeitherIsSkipped",
                 .processes = {{p1, std::nullopt, std::nullopt, true, true}, {p2, 301u, std::nullopt, true, true},
                               {p3, 302u, std::nullopt, true, true}}},
        ScanCase{.name = "PidZeroIsNoPid",
                 .processes = {{p1, 0u, zoom, true, false}, {p2, 0u, std::nullopt, true, false},
                               {p3, 0x80000001u, std::nullopt, false, true}},
                 .capturers = {zoom}, .inputPIDs = {{zoom, {}}}},
        ScanCase{.name = "TwoObjectsOfOneIDGiveTwoPids",
                 .processes = {{p1, 100u, zoom, true, false}, {p2, 101u, zoom, true, true}},
                 .capturers = {zoom}, .players = {zoom}, .inputPIDs = {{zoom, {100, 101}}},
                 .outputPIDs = {{zoom, {101}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names come from the fake process directory, whose root is passed in, so no real process is read.
TEST_F(CallDetectorFixture, ProcessNamesKeepFifteenBytesAndRepairUTF8) {
    addProcess(400, "zoom");
    // "caf" and an 'é' cut in half, as the kernel may cut a long name.
    addProcess(401, std::string("abcdefghijklmn\xc3"));
    // The byte 0xff cannot occur in UTF-8, so it alone becomes U+FFFD and its neighbours stay. The
    // literal is split because "\xffb" would be read as one longer hex escape.
    addProcess(402, std::string("a\xff" "b"));
    const QString root = QString::fromStdString(proc.path().string());
    EXPECT_EQ(CallDetector::processName(400, root), QStringLiteral("zoom"));
    // Fourteen letters and the lone lead byte make fifteen bytes. The unfinished character becomes
    // one U+FFFD and is not dropped.
    EXPECT_EQ(CallDetector::processName(401, root), QStringLiteral("abcdefghijklmn\uFFFD"));
    EXPECT_EQ(CallDetector::processName(402, root), QStringLiteral("a\uFFFDb"));
    // No entry was made for 499, and 0 is not taken as a pid; both give no name, not an empty one.
    EXPECT_EQ(CallDetector::processName(499, root), std::nullopt);
    EXPECT_EQ(CallDetector::processName(0, root), std::nullopt);
}

// Fixes the order in which a listener hears things at start, including which signals arrive before
// the event loop has run.
TEST_F(CallDetectorFixture, StartReportsTheFrontAppThenNoHostThenTheFirstScan) {
    setMicrophone(false);
    setFront(QStringLiteral("org.mozilla.firefox"), kBrowserPID);
    audio.setProcesses({{p1, 100u, zoom, false, true}});
    detector->start();
    // Checked before settle, so these two signals must be sent from within start itself. The host
    // is none although a browser is in front, because no scan has yet said that the microphone is
    // in use.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], CallSignal::frontmostApp(QStringLiteral("org.mozilla.firefox")));
    EXPECT_EQ(reported[1], CallSignal::browserHost(std::nullopt));
    settle();
    ASSERT_EQ(reported.size(), 4u);
    // Players come before capturers, and the capturers are reported even when the set is empty.
    EXPECT_EQ(reported[2], CallSignal::outputPlayers({zoom}));
    EXPECT_EQ(reported[3], CallSignal::inputCapturers({}));
    EXPECT_TRUE(detector->hasRunningListener());
    EXPECT_EQ(detector->outputPIDsByBundle(), (PIDMap{{zoom, {100}}}));
}

TEST_F(CallDetectorFixture, WithoutADefaultInputTheMicIsIdleAndAScanStillRuns) {
    audio.set(kAudioSystemObject, {AudioSelector::processObjects}, std::vector<std::uint32_t>{});
    // The id 0 is no device.
    audio.set(kAudioSystemObject, {AudioSelector::defaultInput}, std::uint32_t{0});
    detector->start();
    settle();
    EXPECT_FALSE(detector->hasRunningListener());
    EXPECT_FALSE(detector->micInUse());
    // One report, though empty, proves that the scan ran to its end without an input device to
    // watch.
    EXPECT_EQ(sent<CallSignal::InputCapturers>().size(), 1u);
    // The default input appearing rebinds and scans again.
    setMicrophone(true);
    // The notification is on the system object, not on the microphone: the detector must look the
    // device up again, attach a listener to its running flag and scan, which then finds it in use.
    audio.notify(kAudioSystemObject, {AudioSelector::defaultInput});
    settle();
    EXPECT_TRUE(detector->hasRunningListener());
    EXPECT_TRUE(detector->micInUse());
}

// Counts listeners as well as signals, since a second start that registered everything twice would
// otherwise show only as duplicate work.
TEST_F(CallDetectorFixture, StartAndStopAreIdempotentAndStopClearsTheState) {
    setMicrophone(true);
    audio.setProcesses({{p1, 100u, zoom, true, true}});
    detector->start();
    settle();
    // Default input, process list, the microphone's running flag, two per process.
    EXPECT_EQ(audio.listenerCount(), 5);
    EXPECT_EQ(detector->watchedProcesses(), std::vector<std::uint32_t>{p1});
    EXPECT_TRUE(detector->micInUse());
    // The second start must add nothing to this count, not even the front app and host that a
    // first start sends at once.
    const auto before = reported.size();
    detector->start();
    settle();
    EXPECT_EQ(audio.listenerCount(), 5);
    EXPECT_EQ(reported.size(), before);

    detector->stop();
    // The second stop finds nothing left to remove and must leave the count at zero.
    detector->stop();
    EXPECT_EQ(audio.listenerCount(), 0);
    EXPECT_FALSE(detector->micInUse());
    EXPECT_TRUE(detector->pidsByBundle().isEmpty());
    EXPECT_TRUE(detector->outputPIDsByBundle().isEmpty());
    // Observers are gone too.
    emit events.screenLocked();
    emit workspace.didActivateApplication();
    // While running, a lock gives one signal and an activation gives two, so a connection that
    // outlived stop would raise the count.
    EXPECT_EQ(reported.size(), before);
}

TEST_F(CallDetectorFixture, ProcessListenersFollowTheListedObjects) {
    setMicrophone(false);
    audio.setProcesses({{p1, 100u, zoom, false, false}, {p2, 101u, zoom, false, true}});
    detector->start();
    settle();
    // Idle p1 is watched as well. It has to be, since its own listener is what tells the detector
    // that it begins to record.
    EXPECT_EQ(detector->watchedProcesses(), (std::vector<std::uint32_t>{p1, p2}));
    EXPECT_EQ(audio.listenerCount(p1, {AudioSelector::processIsRunningInput}), 1);
    // A process that starts recording is noticed through its own listener.
    audio.change(p1, {AudioSelector::processIsRunningInput}, std::uint32_t{1});
    settle();
    EXPECT_EQ(detector->pidsByBundle(), (PIDMap{{zoom, {100}}}));
    // p1 leaves the list while p2 stays, so the rescan must drop p1's listeners and keep p2
    // watched.
    audio.setProcesses({{p2, 101u, zoom, false, true}});
    audio.notify(kAudioSystemObject, {AudioSelector::processObjects});
    settle();
    EXPECT_EQ(detector->watchedProcesses(), std::vector<std::uint32_t>{p2});
    EXPECT_EQ(audio.listenerCount(p1, {AudioSelector::processIsRunningInput}), 0);
}

TEST_F(CallDetectorFixture, AScanFinishingAfterStopIsNotApplied) {
    setMicrophone(true);
    audio.setProcesses({{p1, 100u, zoom, true, false}});
    detector->start();
    settle();
    // Hold the queue so that a refresh's scan is still waiting when stop comes.
    std::latch gate(1);
    // The task holds a reference to the local latch, so the test must not return before
    // count_down. Keep fatal assertions out of the stretch between these two lines.
    detector->queue().async([&gate] { gate.wait(); });
    detector->refresh();
    detector->stop();
    // Cleared after stop, so whatever appears from here on can only come from the waiting scan.
    reported.clear();
    gate.count_down();
    settle();
    EXPECT_TRUE(reported.empty());
    // Stop had already reset these. A true flag or a filled map would mean that the late snapshot
    // was written back.
    EXPECT_FALSE(detector->micInUse());
    EXPECT_TRUE(detector->pidsByBundle().isEmpty());
}

TEST_F(CallDetectorFixture, AfterARestartOnlyNewScansApply) {
    setMicrophone(true);
    detector->start();
    settle();
    std::latch gate(1);
    // With the queue held, the refresh's scan and the restart's scan both wait and both finish
    // after the second start.
    detector->queue().async([&gate] { gate.wait(); });
    detector->refresh();
    detector->stop();
    // The detector is running again when the old scan finishes, so a plain check for "running"
    // could not reject it; the result has to be matched to the start it belongs to.
    detector->start();
    // Drops what the restart sent at once, leaving only signals that come from finished scans.
    reported.clear();
    gate.count_down();
    settle();
    // The restart's own scan only: the refresh's was asked for before the stop.
    EXPECT_EQ(sent<CallSignal::OutputPlayers>().size(), 1u);
}

TEST_F(CallDetectorFixture, ABurstOfTriggersAppliesOneSnapshotTheNewest) {
    setMicrophone(false);
    audio.setProcesses({});
    detector->start();
    settle();
    reported.clear();
    for (std::uint32_t i = 0; i < 10; ++i) {
        // Each turn replaces the whole process list, so app.0 to app.9 exist one at a time with
        // pids 100 to 109. The notification then asks for a scan without letting the event loop
        // run in between.
        audio.setProcesses({{kAudioProcessObjectBit | (10 + i), 100u + i, QStringLiteral("app.%1").arg(i), false, true}});
        audio.notify(kMicrophone, {AudioSelector::runningSomewhere});
    }
    settle();
    const auto players = sent<CallSignal::OutputPlayers>();
    // Ten triggers must end in one report. It must hold app.9, the last list set, since reporting
    // an earlier one would leave the listener with outdated players.
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].bundleIDs, QSet<QString>{QStringLiteral("app.9")});
}

TEST_F(CallDetectorFixture, ActivationAndTheLockAreReported) {
    setMicrophone(false);
    detector->start();
    settle();
    reported.clear();
    setFront(QStringLiteral("org.mozilla.firefox"), kBrowserPID);
    emit workspace.didActivateApplication();
    // No front app is a state of its own: it must be reported as none, not skipped.
    setFront(std::nullopt, std::nullopt);
    emit workspace.didActivateApplication();
    emit events.screenLocked();
    emit events.screenUnlocked();
    settle();
    // A host report follows directly after each front app report, and the second none is sent
    // although it equals the first. The lock signals come last, in the order they were emitted.
    EXPECT_EQ(reported, (std::vector<CallSignal>{CallSignal::frontmostApp(QStringLiteral("org.mozilla.firefox")),
                                                CallSignal::browserHost(std::nullopt),
                                                CallSignal::frontmostApp(std::nullopt),
                                                CallSignal::browserHost(std::nullopt), CallSignal::screenLocked(true),
                                                CallSignal::screenLocked(false)}));
    // The microphone idle: no page was read.
    EXPECT_EQ(accessibility.calls(), 0);
}

// The browser check with the microphone in use.
struct HostCase {
    const char* name;
    // The application ID alone decides whether this is a browser; the test gives each case the
    // same pid.
    QString front = {};
    // Whether the accessibility permission is granted.
    bool trusted = true;
    std::optional<QString> url = {};  // the page's address; none: no page at all
    // The host expected after the scan; none covers each way in which a read is refused or yields
    // nothing.
    std::optional<QString> host = {};
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

// Separate from CallDetectorScan because these cases need a started detector: the host depends on
// the front app and on the scan's microphone result together.
class CallDetectorHost : public CallDetectorFixture, public ::testing::WithParamInterface<HostCase> {};

TEST_P(CallDetectorHost, IsReportedAfterEachScanAndActivation) {
    const HostCase& c = GetParam();
    setMicrophone(true);
    // The pid stays the browser's even for NotABrowser, where a readable page is set too, so only
    // the application ID can be the cause of the missing host.
    setFront(c.front, kBrowserPID);
    accessibility.setTrusted(c.trusted);
    if (c.url) {
        setPage(*c.url);
    }
    detector->start();
    settle();
    const auto hosts = sent<CallSignal::BrowserHost>();
    // Start's none (the microphone not yet known), then the scan's read.
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].host, std::nullopt);
    EXPECT_EQ(hosts[1].host, c.host);
    // Rules out an idle microphone as the cause of a missing host.
    EXPECT_TRUE(detector->micInUse());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallDetectorHost,
    ::testing::Values(
        HostCase{"HostIsLowerCased", QStringLiteral("org.mozilla.firefox"), true,
                 QStringLiteral("HTTPS://Meet.Google.COM/x"), QStringLiteral("meet.google.com")},
        HostCase{"AccessibilityNotGranted", QStringLiteral("org.mozilla.firefox"), false,
                 QStringLiteral("https://meet.google.com/x"), std::nullopt},
        HostCase{"NotABrowser", QStringLiteral("us.zoom.xos"), true, QStringLiteral("https://meet.google.com/x"),
                 std::nullopt},
        HostCase{"NoPage", QStringLiteral("org.mozilla.firefox"), true, std::nullopt, std::nullopt},
        HostCase{"AddressWithoutAHost", QStringLiteral("org.mozilla.firefox"), true, QStringLiteral("about:blank"),
                 std::nullopt},
        HostCase{"AddressThatDoesNotParse", QStringLiteral("org.mozilla.firefox"), true,
                 QStringLiteral("https://exa mple.com/"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls readPageHost directly on a hand-built tree, so the detector is never started and the order
// of the children alone decides the result.
TEST_F(CallDetectorFixture, AWebAreaWithoutAHostEndsTheSearch) {
    setMicrophone(true);
    setFront(QStringLiteral("org.mozilla.firefox"), kBrowserPID);
    const AccessibleElement app{QStringLiteral(":1.5"), QStringLiteral("/root")};
    const AccessibleElement window{QStringLiteral(":1.5"), QStringLiteral("/window")};
    const AccessibleElement blank{QStringLiteral(":1.5"), QStringLiteral("/blank")};
    const AccessibleElement empty{QStringLiteral(":1.5"), QStringLiteral("/empty")};
    const AccessibleElement meet{QStringLiteral(":1.5"), QStringLiteral("/meet")};
    accessibility.setApplication(kBrowserPID, app, window);
    // A web area with no address at all is passed over; one whose address has no host ends
    // the search before the later one is reached.
    accessibility.setNode(window, {23, {empty, blank, meet}, {}});
    accessibility.setNode(empty, {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("DocURL"), QString()}}});
    accessibility.setNode(blank, {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("URI"), QStringLiteral("about:blank")}}});
    accessibility.setNode(meet, {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("URI"), QStringLiteral("https://meet.google.com/")}}});
    // The third child would give "meet.google.com"; none shows that the search stopped at the
    // second.
    EXPECT_EQ(CallDetector::readPageHost(accessibility, kBrowserPID), std::nullopt);
    // DocURL wins over URI.
    accessibility.setNode(blank, {kAccessibleRoleDocumentWeb, {},
                                  {{QStringLiteral("DocURL"), QStringLiteral("https://zoom.us/j/1")},
                                   {QStringLiteral("URI"), QStringLiteral("about:blank")}}});
    // The blank node now carries both attributes. It comes before the meet page, so its DocURL
    // host is the answer.
    EXPECT_EQ(CallDetector::readPageHost(accessibility, kBrowserPID), QStringLiteral("zoom.us"));
}

// Both limits are tested on their two sides: the last element within reach gives its host, the
// next one gives none.
TEST_F(CallDetectorFixture, TheSearchIsBoundedInCountAndDepth) {
    const AccessibleElement app{QStringLiteral(":1.5"), QStringLiteral("/root")};
    const auto at = [](int depth) { return AccessibleElement{QStringLiteral(":1.5"), QStringLiteral("/d%1").arg(depth)}; };
    // The window at(0) is depth 0, so at(n) lies n steps below it.
    accessibility.setApplication(kBrowserPID, app, at(0));
    // A chain: the page at depth 8 is visited (children of depth 7 are), one at 9 is not.
    for (int depth = 0; depth < 9; ++depth) {
        accessibility.setNode(at(depth), {116, {at(depth + 1)}, {}});
    }
    // Ends the chain with a page one step too deep: the only address in the tree is at depth 9.
    accessibility.setNode(at(9), {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("URI"), QStringLiteral("https://a.example/")}}});
    EXPECT_EQ(CallDetector::readPageHost(accessibility, kBrowserPID), std::nullopt);
    // Replaces the node at depth 8, which turns it into the page and cuts off its child at depth
    // 9.
    accessibility.setNode(at(8), {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("URI"), QStringLiteral("https://b.example/")}}});
    EXPECT_EQ(CallDetector::readPageHost(accessibility, kBrowserPID), QStringLiteral("b.example"));

    // A wide window: the page as the 300th element is found, as the 301st it is not.
    std::vector<AccessibleElement> children;
    for (int i = 0; i < 400; ++i) {
        children.push_back({QStringLiteral(":1.5"), QStringLiteral("/w%1").arg(i)});
    }
    // Giving the window new children also detaches the chain, so the page at depth 8 can no longer
    // be found.
    accessibility.setNode(at(0), {23, children, {}});
    // The window counts as the first element, so index 298, the 299th child, is the 300th element.
    const AccessibleElement page298 = children[298];
    accessibility.setNode(page298, {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("URI"), QStringLiteral("https://c.example/")}}});
    EXPECT_EQ(CallDetector::readPageHost(accessibility, kBrowserPID), QStringLiteral("c.example"));
    // Turns the earlier page into a plain node. The only page left is index 299, the 301st
    // element.
    accessibility.setNode(page298, {});
    accessibility.setNode(children[299], {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("URI"), QStringLiteral("https://d.example/")}}});
    EXPECT_EQ(CallDetector::readPageHost(accessibility, kBrowserPID), std::nullopt);
}

TEST_F(CallDetectorFixture, AHostReadAfterTheFrontAppChangedIsDropped) {
    setMicrophone(true);
    setFront(QStringLiteral("org.mozilla.firefox"), kBrowserPID);
    setPage(QStringLiteral("https://meet.google.com/abc"));
    // Calls into the fake now wait until release, which leaves time to change the front app in the
    // middle of a read.
    accessibility.hold();
    detector->start();
    const QDeadlineTimer deadline(30000);
    // Start's rebind and scan, then the page read, which waits in its first call.
    while (accessibility.calls() == 0 && !deadline.hasExpired()) {
        // Events are pumped by hand because the test must stop as soon as the read has begun, not
        // once all work is done.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // If the read never began, every host would be none anyway and the test would prove nothing.
    ASSERT_GT(accessibility.calls(), 0);
    setFront(QStringLiteral("us.zoom.xos"), 777);
    // The read still under way belongs to Firefox, while the front app is now another one.
    emit workspace.didActivateApplication();
    accessibility.release();
    settle();
    // The held read would yield "meet.google.com". Reporting it now would tie a browser's page to
    // a front app that is not a browser.
    for (const auto& host : sent<CallSignal::BrowserHost>()) {
        EXPECT_EQ(host.host, std::nullopt);
    }
}

// The proof is the order of two events, not a measured time, so a slow machine does not change
// what is expected.
TEST_F(CallDetectorFixture, APageReadNeverBlocksTheMainThread) {
    setMicrophone(true);
    setFront(QStringLiteral("org.mozilla.firefox"), kBrowserPID);
    setPage(QStringLiteral("https://meet.google.com/abc"));
    // Each call takes a second, ten times the timer's 100 ms.
    accessibility.setCallDelay(std::chrono::seconds(1));
    std::vector<std::string> order;
    // The timer starts when the read does. If the read ran on the main thread, the timer could not
    // fire until it had ended, and "host" would come first.
    QObject::connect(detector.get(), &CallDetector::pageReadStarted, detector.get(),
                     [&order] { QTimer::singleShot(100, [&order] { order.push_back("timer"); }); });
    detector->onSignal = [&order](const CallSignal& signal) {
        // Start's report without a host is ignored, so "host" stands only for a finished read.
        if (const auto* host = std::get_if<CallSignal::BrowserHost>(&signal.value); host && host->host) {
            order.push_back("host");
        }
    };
    detector->start();
    const QDeadlineTimer deadline(60000);
    // Ends as soon as both entries are there; the deadline only keeps a failure from hanging.
    while (order.size() < 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "host"}));
}

}  // namespace
}  // namespace orbly::testing
