/*
 * Drives the activity center through fake sources and checks which events raise a peek, for how
 * many seconds, and where user actions end up. The tests share a fixture that holds the fakes and
 * records peeks, published states and opened URLs. The usual order is to store preferences,
 * rebuild the center with make() when it has to be built with them, start it with a set of jar
 * sources, then fire a fake's callback or call the center directly and read the records. The
 * action tests also hook a fake haptic performer into the shared NotchLook.
 */
#include "tests/app/activities/center_fixture.h"

#include "app/shell/notch_look.h"
#include "platform/feedback/haptic_performer.h"
#include "tests/app/activities/fake_file_manager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include <functional>

namespace orbly::testing {
namespace {

using S = ActivitySource;

// The widest set of jar sources used here. The volume and due-reminder rows peek with it and stay
// silent with {S::timer}, which is how the table shows that those peeks depend on the set.
const std::set<S> kAllEars{S::nowPlaying, S::meeting,   S::timer,   S::privacy,
                           S::volume,     S::bluetooth, S::charging};

// Only the percentage carries information; the three flags stay false and both optionals stay
// empty.
BatterySnapshot onBattery(int percent) {
    return BatterySnapshot{percent, false, false, false, std::nullopt, std::nullopt};
}

using PeeksTest = CenterFixture;

// Every trigger, its activity and seconds; a row with no expected peek was dropped.
TEST_F(PeeksTest, EachTriggerPeeksForItsSecondsWhileItsSourceIsOn) {
    using Trigger = std::function<void(CenterFixture&)>;
    // One scenario, run on a freshly made center. An empty activity means that no peek may appear,
    // and seconds is then not read.
    struct Row {
        const char* name;
        // Passed to startWith(). Caps lock, battery, download, drive and custom rows leave it
        // empty and can still peek, because those depend on preferences and not on the jar set.
        std::set<S> jars;
        QVariantMap prefs;
        Trigger trigger;
        std::optional<LiveActivity> activity;
        double seconds = 0;
    };
    // Builds a trigger that replays the reports in order. The list is captured by copy because the
    // trigger runs long after this call has returned. For instance, 0.5 then 0.6 on device 3
    // peeks, 0.5 then 0.503 is too small a step, and 0.5 on device 3 then 0.9 on device 4 is
    // silent because the device changed.
    const auto volumeReports = [](std::vector<std::tuple<double, bool, std::uint32_t>> reports) {
        return [reports](CenterFixture& f) {
            for (const auto& [level, muted, device] : reports) {
                f.volume->onChange(level, muted, device);
            }
        };
    };
    // Name and path are fixed, so the drive rows differ only in phase. The same helper makes both
    // the event sent in and the activity expected back.
    const auto drive = [](DriveActivity::Phase phase) {
        return DriveActivity{QStringLiteral("Clé USB"), QStringLiteral("/media/me/Clé USB"), std::nullopt, phase};
    };
    // The battery alert needs this preference: the same fall from 25 to 20 without it is expected
    // to stay silent.
    const QVariantMap lowAlert{{QStringLiteral("activityBatteryLow"), true}};
    const CustomActivity built{QStringLiteral("b"), QStringLiteral("Build"), QStringLiteral("hammer"), 1.0,
                               CustomActivity::State::succeeded, std::nullopt};
    const LiveActivity dueReminder = LiveActivity::Reminder{QStringLiteral("Rendre le livre"), dateAt(CenterFixture::t0)};
    const LiveActivity headset = LiveActivity::Bluetooth{QStringLiteral("Kopfhörer"), BluetoothKind::headphones, 80, true};
    const Row rows[] = {
        {"first volume report", kAllEars, {}, volumeReports({{0.5, false, 3}}), std::nullopt},
        {"volume change", kAllEars, {}, volumeReports({{0.5, false, 3}, {0.6, false, 3}}),
         LiveActivity::Volume{0.6, false}, 1.6},
        {"volume under epsilon", kAllEars, {}, volumeReports({{0.5, false, 3}, {0.503, false, 3}}), std::nullopt},
        {"mute toggle", kAllEars, {}, volumeReports({{0.5, false, 3}, {0.5, true, 3}}),
         LiveActivity::Volume{0.5, true}, 1.6},
        {"device change", kAllEars, {}, volumeReports({{0.5, false, 3}, {0.9, false, 4}}), std::nullopt},
        {"volume source off", {S::timer}, {}, volumeReports({{0.5, false, 3}, {0.9, false, 3}}), std::nullopt},
        {"caps lock", {}, {{QStringLiteral("activityCapsLock"), true}},
         [](CenterFixture& f) { f.capsLock->onChange(true); }, LiveActivity::CapsLock{true}, 1.2},
        {"caps lock off", {}, {}, [](CenterFixture& f) { f.center->handleCapsLock(true); }, std::nullopt},
        {"bluetooth", kAllEars, {}, [headset](CenterFixture& f) { f.bluetooth->onEvent(headset); }, headset, 3},
        {"charger in", kAllEars, {},
         [](CenterFixture& f) {
             // The snapshot's flags are all false, yet the row expects Charging{42, true}: the
             // connected state comes from the transition and only the percentage from the
             // snapshot. With no snapshot at all, the unplugged row expects 0 percent.
             f.center->handlePowerTransition({PowerTransition::chargerConnected, onBattery(42)});
         },
         LiveActivity::Charging{42, true}, 3},
        {"unplugged without snapshot", kAllEars, {},
         [](CenterFixture& f) { f.center->handlePowerTransition({PowerTransition::chargerDisconnected, std::nullopt}); },
         LiveActivity::Charging{0, false}, 3},
        {"due reminder", kAllEars, {}, [dueReminder](CenterFixture& f) { f.reminders->onDue(dueReminder); },
         dueReminder, 3},
        {"due reminder, calendar ears off", {S::timer}, {},
         [dueReminder](CenterFixture& f) { f.reminders->onDue(dueReminder); }, std::nullopt},
        {"battery alert", {}, lowAlert,
         [](CenterFixture& f) {
             // Two snapshots are needed to show a fall. The one at 25 must raise nothing, since
             // the row allows a single peek and that one carries 20.
             f.battery.setSnapshot(onBattery(25));
             f.battery.setSnapshot(onBattery(20));
         },
         LiveActivity::BatteryAlert{20, BatteryAlertKind::low}, 4},
        {"battery alert, source off", {}, {},
         [](CenterFixture& f) {
             f.battery.setSnapshot(onBattery(25));
             f.battery.setSnapshot(onBattery(20));
         },
         std::nullopt},
        {"download finished", {}, {{QStringLiteral("activityDownloads"), true}},
         [](CenterFixture& f) {
             // The expected title is the last component of the path, and the expected path is the
             // plain local one, so accents, spaces and the emoji must come through the URL
             // unchanged.
             f.downloads->onFinished(QUrl::fromLocalFile(QStringLiteral("/home/me/Downloads/Überblick 📄.pdf")), 2048);
         },
         LiveActivity::DownloadFinished{QStringLiteral("Überblick 📄.pdf"),
                                        QStringLiteral("/home/me/Downloads/Überblick 📄.pdf"), 2048},
         6},
        {"drive mounted", {}, {}, [drive](CenterFixture& f) { f.drives->onEvent(drive(DriveActivity::Phase::mounted())); },
         drive(DriveActivity::Phase::mounted()), 6},
        {"drive ejecting", {}, {}, [drive](CenterFixture& f) { f.drives->onEvent(drive(DriveActivity::Phase::ejecting())); },
         drive(DriveActivity::Phase::ejecting()), 15},
        {"drive ejected", {}, {}, [drive](CenterFixture& f) { f.drives->onEvent(drive(DriveActivity::Phase::ejected())); },
         drive(DriveActivity::Phase::ejected()), 3},
        {"drive busy", {}, {},
         [drive](CenterFixture& f) { f.drives->onEvent(drive(DriveActivity::Phase::busy(QStringLiteral("vlc")))); },
         drive(DriveActivity::Phase::busy(QStringLiteral("vlc"))), 5},
        {"drive failed", {}, {}, [drive](CenterFixture& f) { f.drives->onEvent(drive(DriveActivity::Phase::failed())); },
         drive(DriveActivity::Phase::failed()), 5},
        {"drives off", {}, {{QStringLiteral("activityDrives"), false}},
         [drive](CenterFixture& f) { f.center->handleDriveEvent(drive(DriveActivity::Phase::mounted())); }, std::nullopt},
        {"custom ended", {}, {{QStringLiteral("activityCustom"), true}},
         [built](CenterFixture& f) { f.center->customHub()->onEnded(built); }, built, 4},
    };
    for (const Row& row : rows) {
        // Replaced before make() so that the new center is built with this row's preferences.
        // Nothing may carry over: the row after the battery alert counts on the alert preference
        // being gone again.
        settings.replaceStoredValues(row.prefs);
        make();
        startWith(row.jars);
        // Cleared after the start, so that neither the previous row nor the start itself counts
        // towards this trigger.
        peeks.clear();
        row.trigger(*this);
        if (!row.activity) {
            EXPECT_TRUE(peeks.empty()) << row.name;
            continue;
        }
        // Fatal, unlike the other checks, because the next lines index peeks[0]. A failure here
        // ends the whole table, not just the row.
        ASSERT_EQ(peeks.size(), 1u) << row.name;
        EXPECT_EQ(peeks[0].activity, *row.activity) << row.name;
        EXPECT_DOUBLE_EQ(peeks[0].seconds, row.seconds) << row.name;
    }
}

// Switching the source off and on must forget the last known level, otherwise the first report
// afterwards would be compared with a stale one.
TEST_F(PeeksTest, TheFirstVolumeReportAfterTheSourceComesBackNeverPeeks) {
    startWith(kAllEars);
    volume->onChange(0.2, false, 3);
    volume->onChange(0.4, false, 3);
    ASSERT_EQ(peeks.size(), 1u);
    center->setJarSources({S::timer});
    center->applySettings();
    EXPECT_FALSE(volume->running);
    center->setJarSources(kAllEars);
    center->applySettings();
    EXPECT_TRUE(volume->running);
    // Against the earlier 0.4 on the same device this would be a clear change, so the unchanged
    // count shows that the old level was dropped.
    volume->onChange(0.9, false, 3);
    EXPECT_EQ(peeks.size(), 1u);
    // The silent 0.9 has become the new baseline, so the step to 0.7 peeks again.
    volume->onChange(0.7, false, 3);
    EXPECT_EQ(peeks.size(), 2u);
}

// MARK: actions

class ActionsTest : public CenterFixture {
protected:
    // The shared NotchLook keeps using these settings and this performer until TearDown, so both
    // must stay alive for the length of the test.
    void SetUp() override {
        CenterFixture::SetUp();
        settings.setValue(QStringLiteral("haptics"), true);
        NotchLook::shared().configure(&settings, &haptics);
    }
    // The shared object outlives the test while haptics and settings do not, so the pointers are
    // cleared before the base fixture is taken down.
    void TearDown() override {
        NotchLook::shared().configure(nullptr, nullptr);
        CenterFixture::TearDown();
    }
    platform::FakeHapticPerformer haptics;
};

// The two conditions are checked at different points: canAddToShelf() follows the tab alone, while
// the presence of the file only matters once the action is handled.
TEST_F(ActionsTest, AddingToTheShelfNeedsTheShelfTabAndTheFile) {
    const QString file = QString::fromStdString((dir / "Résumé 2025.pdf").string());
    testing::writeBytes(dir / "Résumé 2025.pdf", "%PDF");
    struct Case {
        const char* name;
        bool shelfTab;
        QString path;
        bool added;
    };
    const Case cases[] = {
        {"shown and present", true, file, true},
        {"tab hidden", false, file, false},
        {"file gone", true, file + QStringLiteral(".gone"), false},
    };
    startWith(kAllEars);
    for (const Case& c : cases) {
        shelf.added.clear();
        haptics.played.clear();
        // The tabs change while the center is running, so the answer has to follow the model and
        // cannot be fixed at start.
        model->setTabs(c.shelfTab ? TabPreferences({NotchTab::home, NotchTab::shelf}, NotchTab::home)
                                  : TabPreferences({NotchTab::home}, NotchTab::home));
        EXPECT_EQ(center->actions().canAddToShelf(), c.shelfTab) << c.name;
        // Sent even when canAddToShelf() is false, because the handler must refuse by itself. A
        // refusal also plays no haptic.
        center->actions().handler(ActivityActions::Action::addToShelf(c.path));
        EXPECT_EQ(shelf.added, c.added ? std::vector<QString>{c.path} : std::vector<QString>{}) << c.name;
        EXPECT_EQ(haptics.played, c.added ? std::vector{platform::HapticPattern::levelChange}
                                          : std::vector<platform::HapticPattern>{})
            << c.name;
    }
}

// The same actions are sent before and after stop(), and the second round must leave every target
// as it was.
TEST_F(ActionsTest, EjectMuteAndOpenReachTheirTargetsUntilStop) {
    settings.setValue(QStringLiteral("activityMicMuteClick"), true);
    make();
    startWith(kAllEars);
    ActivityActions& actions = center->actions();
    actions.handler(ActivityActions::Action::eject(QStringLiteral("/media/me/Clé USB")));
    EXPECT_EQ(drives->ejected, std::vector<QString>{QStringLiteral("/media/me/Clé USB")});
    actions.perform(QStringLiteral("toggleMicMute"));
    EXPECT_TRUE(micMute->muted);
    EXPECT_TRUE(published.back().privacy.microphoneMuted);
    // One entry in total, so the eject above played nothing and the click belongs to the mute.
    EXPECT_EQ(haptics.played, std::vector{platform::HapticPattern::generic});
    actions.perform(QStringLiteral("open"), QStringLiteral("/tmp/notes ünd so.txt"));
    EXPECT_EQ(opened, std::vector{QUrl::fromLocalFile(QStringLiteral("/tmp/notes ünd so.txt"))});

    center->stop();
    EXPECT_FALSE(micMute->muted);  // the controller undoes its mute when it stops
    // The reference taken before stop() is still used here: the actions object stays callable but
    // no longer reaches anything.
    actions.handler(ActivityActions::Action::eject(QStringLiteral("/media/other")));
    actions.perform(QStringLiteral("toggleMicMute"));
    actions.perform(QStringLiteral("open"), QStringLiteral("/tmp/x"));
    EXPECT_EQ(drives->ejected.size(), 1u);
    // Still one, although the mute was undone by stop(): that undo does not count as a toggle.
    EXPECT_EQ(micMute->toggles, 1);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ActionsTest, RevealAsksTheFileManagerOnTheSessionBus) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    FakeFileManager manager;
    // The object is registered before the service name, so that whoever sees the name on the bus
    // also finds the object behind it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportScriptableSlots));
    // Registration fails when another process already owns this name, as a running file manager
    // may, and the test then ends here.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    startWith(kAllEars);
    center->actions().handler(ActivityActions::Action::reveal(QStringLiteral("/tmp/Téléchargé/été 🌞.zip")));
    // The fake lives in this process, so the call can only be delivered while the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 30000));
    // The path arrives as a file URL with its UTF-8 bytes percent-encoded: é is the two bytes C3
    // A9 and becomes %C3%A9, and the space becomes %20.
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/T%C3%A9l%C3%A9charg%C3%A9/%C3%A9t%C3%A9%20%F0%9F%8C%9E.zip")});
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

}  // namespace
}  // namespace orbly::testing
