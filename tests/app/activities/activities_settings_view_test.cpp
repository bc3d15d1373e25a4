/*
 * Drives the activities settings form with simulated mouse clicks on the loaded QML view, then
 * checks the settings store, the items' properties and the recorded callbacks. Tests prepare
 * stored settings, the battery or environment variables before load(), which builds the model over
 * them and shows the view. Changes made while the view is open go through the same store or
 * battery, and settle() gives the view time to follow. The last test stands apart from the view
 * and checks revealInFileManager() with a fake file manager on the session bus.
 */
#include "app/activities/activities_settings_model.h"
#include "app/activities/custom_activity_hub.h"
#include "app/shell/reveal_in_file_manager.h"

#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/activities/custom_activity_channel.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/jar_layout.h"
#include "tests/app/activities/fake_file_manager.h"
#include "tests/app/shell/fake_notch_services.h"
#include "tests/kit/activities/activities_test_support.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/temp_dir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace orbly {
namespace {

namespace fs = std::filesystem;

const QUrl kView(QStringLiteral("qrc:/Orbly/App/activities/qml/ActivitiesSettingsView.qml"));

// The view over a model whose clipboard, file manager and timer are recorded, in a private
// home, with English (US) as the current locale.
class ActivitiesSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // makeModel() hands the result of paths() to the model, so a test that changes a variable
        // must do so before load().
        variables["HOME"] = (dir / "home").string();
    }
    void TearDown() override {
        QLocale::setDefault(previousLocale);
    }

    PathEnvironment paths() const { return testing::environmentWith(variables); }

    // Builds a fresh model, replacing an earlier one. Copies, reveals and timers end in the
    // fixture's lists instead of the desktop, and a delayed call runs only when a test invokes it
    // from scheduled.
    ActivitiesSettingsModel& makeModel() {
        ActivitiesSettingsModel::Environment env;
        env.battery = &battery;
        env.paths = paths();
        env.copyText = [this](const QString& text) { copies << text; };
        env.reveal = [this](const fs::path& file) { revealed.push_back(file); };
        env.after = [this](int milliseconds, std::function<void()> call) { scheduled.push_back({milliseconds, call}); };
        model = std::make_unique<ActivitiesSettingsModel>(settings, std::move(env));
        return *model;
    }

    // Makes a model only if the test has not, so one prepared with makeModel() is kept. A failed
    // load comes back as false for the test's ASSERT, which prints the fixture's errors.
    bool load() {
        if (!model) {
            makeModel();
        }
        corvana::prepareEngine(fixture.engine());
        const bool loaded = fixture.load(kView, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())},
                                                 {QStringLiteral("width"), 520}});
        if (loaded) {
            // A control must lie inside the window for a click at its position to reach it, hence
            // the generous height.
            fixture.window()->resize(520, 1200);
            fixture.settle(20);
        }
        return loaded;
    }

    // A missing name is recorded as a failure, but EXPECT does not end the test and the null still
    // comes back; clickItem() checks for it.
    QQuickItem* item(const char* name) {
        QQuickItem* found = fixture.findItem(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    bool shown(const char* name) { return item(name)->isVisible(); }
    QString property(const char* name, const char* key) { return item(name)->property(key).toString(); }
    void click(const char* name) { clickItem(item(name)); }
    // Clicks the middle of the item in scene coordinates: an unscaled item of 40 by 20 with its
    // corner at (100, 50) is hit at (120, 60). It must be visible but need not be enabled, so
    // disabled controls can be tried too. A failed ASSERT leaves only this helper, not the calling
    // test.
    void clickItem(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
        fixture.settle(20);
    }

    // The order matters: members are destroyed from the last up, so the fixture with its view goes
    // before the model, and the model before the battery and settings it was given. The theme is
    // built from settings, which therefore has to stand above it.
    testing::TempDir dir;
    std::map<std::string, std::string> variables;
    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme{settings};
    QLocale previousLocale;
    test::FakeBatteryMonitor battery;
    std::unique_ptr<ActivitiesSettingsModel> model;
    QStringList copies;
    std::vector<fs::path> revealed;
    std::vector<std::pair<int, std::function<void()>>> scheduled;
    test::QmlFixture fixture;
};

TEST_F(ActivitiesSettingsViewTest, BatterySectionOnlyWithABattery) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(shown("batterySection"));

    battery.snapshot = BatterySnapshot{};
    // The battery turns up after the view has loaded; formShown() has the model look at it again.
    model->formShown();
    fixture.settle(20);
    EXPECT_TRUE(shown("batterySection"));
    EXPECT_EQ(property("batteryLowToggle", "text"), QStringLiteral("Peek at 20% and 10% on battery"));
}

TEST_F(ActivitiesSettingsViewTest, MicMuteNeedsTheMicAndCameraJarInTheEars) {
    JarLayout layout = JarLayout::standard();
    layout.setInEars(false, Jar::privacy);
    settings.setValue(QStringLiteral("jarLayout"), layout.storageString());
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(item("micMuteToggle")->isEnabled());
    EXPECT_TRUE(shown("micMuteNote"));
    EXPECT_EQ(property("micMuteNote", "text"), QStringLiteral("Mic mute needs the Mic & Camera jar."));
    // A disabled switch stores nothing.
    clickItem(item("micMuteToggle"));
    // Asks for the key itself, since a stored false would also be wrong here.
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("activityMicMuteClick")));

    layout.setInEars(true, Jar::privacy);
    // Written straight to the store while the view is open: the switch has to follow without a
    // reload.
    settings.setValue(QStringLiteral("jarLayout"), layout.storageString());
    fixture.settle(20);
    EXPECT_TRUE(item("micMuteToggle")->isEnabled());
    EXPECT_FALSE(shown("micMuteNote"));
    click("micMuteToggle");
    EXPECT_EQ(settings.value(QStringLiteral("activityMicMuteClick")), QVariant(true));
    EXPECT_TRUE(item("micMuteToggle")->property("checked").toBool());

    // A layout that does not parse counts as the default one, which has the jar in the ears.
    settings.setValue(QStringLiteral("jarLayout"), QStringLiteral("nonsense"));
    fixture.settle(20);
    EXPECT_TRUE(item("micMuteToggle")->isEnabled());
}

TEST_F(ActivitiesSettingsViewTest, ChargeLevelPickerSnapsAndStoresThePick) {
    battery.snapshot = BatterySnapshot{};
    settings.setValue(QStringLiteral("activityBatteryFullLevel"), 87);
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    QQuickItem* picker = item("chargeLevelPicker");
    EXPECT_EQ(picker->property("options").toStringList(),
              (QStringList{"80%", "85%", "90%", "95%", "100%"}));
    // 87 is not among the options, so the picker shows 85%, which is 2 away, rather than 90%,
    // which is 3 away.
    EXPECT_EQ(picker->property("selection").toString(), QStringLiteral("85%"));
    EXPECT_FALSE(picker->isEnabled());

    click("batteryFullToggle");
    EXPECT_EQ(settings.value(QStringLiteral("activityBatteryFull")), QVariant(true));
    EXPECT_TRUE(picker->isEnabled());
    // The segment's name carries its displayed title, percent sign included, while the store
    // receives the plain number 90.
    click("segment-90%");
    EXPECT_EQ(settings.value(QStringLiteral("activityBatteryFullLevel")).toLongLong(), 90);
    EXPECT_EQ(picker->property("selection").toString(), QStringLiteral("90%"));
}

TEST_F(ActivitiesSettingsViewTest, LevelTitlesFollowTheLocale) {
    // Replaces the US locale of SetUp(); TearDown() puts back the one saved before that. The model
    // alone supplies the titles, so no view is loaded.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    makeModel();
    QStringList titles;
    for (const QVariant& choice : model->levelChoices()) {
        titles << choice.toMap().value(QStringLiteral("title")).toString();
    }
    // German puts a no-break space (U+00A0) before the percent sign, where US English writes 80%.
    EXPECT_EQ(titles.first(), QStringLiteral("80\u00A0%"));
}

TEST_F(ActivitiesSettingsViewTest, ParcelleRowFollowsThePermission) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("parcelleStatusRow"));
    EXPECT_EQ(property("parcelleStatus", "text"), QStringLiteral("Parcelle asks the first time it has a code for you."));
    EXPECT_FALSE(shown("forgetParcelleButton"));

    // Permission arrives while the form is open: the row must change its text and offer the button
    // to forget it.
    settings.setValue(QStringLiteral("parcelleCodesPaired"), true);
    fixture.settle(20);
    EXPECT_EQ(property("parcelleStatus", "text"), QStringLiteral("Parcelle is allowed. Codes expire in minutes."));
    click("forgetParcelleButton");
    EXPECT_EQ(settings.value(QStringLiteral("parcelleCodesPaired")), QVariant(false));
    EXPECT_FALSE(shown("forgetParcelleButton"));
    EXPECT_EQ(property("parcelleStatus", "text"), QStringLiteral("Parcelle asks the first time it has a code for you."));

    // Mail codes are on by default, so one click turns them off, and the status row goes with
    // them.
    click("mailCodesToggle");
    EXPECT_EQ(settings.value(QStringLiteral("parcelleCodesEnabled")), QVariant(false));
    EXPECT_FALSE(shown("parcelleStatusRow"));
}

TEST_F(ActivitiesSettingsViewTest, CopyShellSetupWithAndWithoutTheHook) {
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_FALSE(shown("toolGroup"));
    click("customToggle");
    EXPECT_EQ(settings.value(QStringLiteral("activityCustom")), QVariant(true));
    EXPECT_TRUE(shown("toolGroup"));
    EXPECT_FALSE(shown("toolContent"));
    click("toolDisclosure");
    ASSERT_TRUE(shown("toolContent"));
    // The card grows with the group: its last row still lies inside the section.
    QQuickItem* content = item("toolContent");
    QQuickItem* section = item("scriptsSection");
    // The content's bottom edge is mapped into the section's coordinates: content at y 300 with a
    // height of 200 needs a section at least 500 high.
    EXPECT_LE(content->mapToItem(section, QPointF(0, content->height())).y(), section->height());
    EXPECT_EQ(property("exampleCommands", "text"),
              QStringLiteral("orbly activity start --id build --title \"Building\" --symbol hammer\n"
                             "orbly activity progress --id build 40%\n"
                             "orbly activity end --id build --status ok"));

    // The expected texts come from the same paths() as the model's. Each may be absent, so the
    // ASSERT has to pass before they are dereferenced below.
    const auto exportLine = CustomActivityHub::shellSetup(false, paths());
    const auto full = CustomActivityHub::shellSetup(true, paths());
    ASSERT_TRUE(exportLine && full);

    click("includeHookToggle");
    EXPECT_FALSE(model->includeHook());
    click("copySetupButton");
    EXPECT_EQ(copies, QStringList{*exportLine});
    EXPECT_EQ(property("copySetupButton", "text"), QStringLiteral("Copied"));
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].first, 1500);
    // Runs the recorded 1500 ms call by hand, so the button gets its own label back without the
    // test waiting.
    scheduled[0].second();
    fixture.settle(20);
    EXPECT_EQ(property("copySetupButton", "text"), QStringLiteral("Copy Shell Setup"));

    click("includeHookToggle");
    click("copySetupButton");
    EXPECT_EQ(copies.size(), 2);
    EXPECT_EQ(copies.back(), *full);

    click("showInFileManagerButton");
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], *CustomActivityChannel::toolPath(paths()));
    // By now the tool must really be on disk, at the path worked out from the private environment.
    EXPECT_TRUE(fs::exists(revealed[0]));
}

TEST_F(ActivitiesSettingsViewTest, NothingHappensWhenTheToolCannotBeInstalled) {
    testing::writeBytes(dir / "file", "x");
    // A regular file stands where the data directory should be, so nothing can be created below it
    // and the install fails.
    variables["XDG_DATA_HOME"] = (dir / "file").string();
    settings.setValue(QStringLiteral("activityCustom"), true);
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    click("toolDisclosure");
    click("copySetupButton");
    click("showInFileManagerButton");
    EXPECT_TRUE(copies.isEmpty());
    EXPECT_TRUE(revealed.empty());
    // No timer either: the delayed label reset belongs to a copy that took place.
    EXPECT_TRUE(scheduled.empty());
    EXPECT_EQ(property("copySetupButton", "text"), QStringLiteral("Copy Shell Setup"));
}

TEST_F(ActivitiesSettingsViewTest, TextsNameWhatThisComputerHas) {
    settings.setValue(QStringLiteral("activityCustom"), true);
    ASSERT_TRUE(load()) << fixture.errors().toStdString();
    EXPECT_EQ(property("downloadsToggle", "toolTip"),
              QStringLiteral("Progress in the ears while Chrome or Firefox downloads, then a peek with Reveal."));
    EXPECT_EQ(property("mailCodesToggle", "toolTip"),
              QStringLiteral("Verification codes and sign-in links from Parcelle, over a private connection on this "
                             "computer."));
    EXPECT_EQ(property("customToggle", "toolTip"),
              QStringLiteral("Long tasks report progress with the orbly command, over a private socket on this "
                             "computer."));
    // The group stays closed here; reading a property needs the item to exist, not to be visible.
    EXPECT_EQ(property("showInFileManagerButton", "text"), QStringLiteral("Show in File Manager"));
    // The defaults: drives on, everything else off.
    EXPECT_TRUE(item("drivesToggle")->property("checked").toBool());
    for (const char* name : {"downloadsToggle", "capsLockToggle", "micMuteToggle"}) {
        EXPECT_FALSE(item(name)->property("checked").toBool()) << name;
    }
    EXPECT_TRUE(item("mailCodesToggle")->property("checked").toBool());
}

TEST(RevealInFileManager, AsksTheFileManagerElseOpensTheFolder) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    std::vector<QUrl> opened;
    const auto record = [&opened](const QUrl& folder) { opened.push_back(folder); };
    // The space tells the two results apart: the file manager receives the file's URL with %20,
    // while the fallback gets the folder that holds the file.
    const QString file = QStringLiteral("/tmp/some folder/orbly");

    // Nobody owns the name: the folder opens instead.
    ASSERT_FALSE(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")));
    revealInFileManager(file, bus, record);
    // The answer comes over the bus, so the wait keeps the event loop running; it ends as soon as
    // a folder is recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 30000));
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/some folder")));

    testing::FakeFileManager manager;
    // The object goes up before the name is claimed, so whoever sees the name owned also finds the
    // object. The fake lives in this process, and the event loop of the wait below serves its
    // slot.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    revealInFileManager(file, bus, record);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 30000));
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/some%20folder/orbly")});

    // Once the file manager has gone the folder opens again. That answer comes after the
    // file manager's, so by then a folder opened for the shown file would be here too.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    // Another folder than before, so the second entry cannot be mistaken for a repeat of the
    // first.
    revealInFileManager(QStringLiteral("/tmp/other folder/orbly"), bus, record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() >= 2; }, 30000));
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/some folder")),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/other folder"))}));
}

}  // namespace
}  // namespace orbly
