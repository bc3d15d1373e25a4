/*
 * Checks the app's start-up and the shell around the panel: what prepare() writes and registers,
 * the tray menu and its icon, the notch commands, and Unix signals reaching the event loop.
 * Settings are kept in memory, and the update framework and tray host are fakes where a test has
 * to steer them, so a test makes a change and reads the result at once. Most menu entries depend
 * on a callback in MenuBarActions and are disabled or hidden without it. prepare() also sets the
 * identity shared by the whole process, so tests that run later can see another app name.
 */
#include "tests/app/shell/shell_fixture.h"

#include "app/shell/menu_bar_item.h"
#include "app/shell/notch_panel.h"
#include "app/shell/unix_signal_watcher.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/platform.h"
#include "tests/app/corvana_updates/fakes.h"
#include "tests/support/site_scope.h"
#include "tests/support/temp_dir.h"
#include "app/shell/app_info.h"
#include "corvana/ui/corvana_links.h"
#include "corvana/updates/corvana_updater.h"

#include <QApplication>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace orbly::test {
namespace {

TEST(OrblyAppPrepare, AFreshStartRegistersDefaultsAndRunsTheMigrations) {
    MemorySettingsStore settings;
    OrblyApp::prepare(settings, {{QStringLiteral("extras.enabled"), true}}, std::nullopt);
    EXPECT_DOUBLE_EQ(settings.doubleValue(QStringLiteral("hoverDelay")), 0.15);
    EXPECT_EQ(settings.stringValue(QStringLiteral("panelFinish")), QStringLiteral("black"));
    EXPECT_TRUE(settings.boolValue(QStringLiteral("extras.enabled")));
    // Written by the migrations, nothing else.
    const QStringList stored = settings.storedValues().keys();
    // "extras.enabled" was passed in as a default and reads as true above, yet it is not in this
    // list: registering a default stores nothing.
    EXPECT_EQ(stored, (QStringList{"clipboardPrivacyMigrated", "jarLayout", "knownTabs"}));
    EXPECT_EQ(settings.stringValue(QStringLiteral("jarLayout")), JarLayout::standard().storageString());
    EXPECT_FALSE(settings.boolValue(QStringLiteral("clipboardPersistHistory")));
}

TEST(OrblyAppPrepare, SetsTheIdentityAndStartsTheUpdaterWithTheBuildsInfo) {
    MemorySettingsStore settings;
    OrblyApp::prepare(settings, {}, std::nullopt);
    EXPECT_EQ(corvana::CorvanaAppIdentity::shared().appID(), QStringLiteral("orbly"));
    EXPECT_EQ(corvana::CorvanaAppIdentity::shared().appName(), QStringLiteral("Orbly"));
    // This build names no website and no feed: updates stay off, with the reason.
    if (appInfo().contains(QStringLiteral("CorvanaWebsite")) || appInfo().contains(QStringLiteral("CorvanaUpdateFeedURL"))) {
        // Whether updates are off depends on how the build was configured, so the rest is skipped
        // where it names a site or a feed. The identity has been checked by then.
        GTEST_SKIP() << "configured with a website or a feed";
    }
    const corvana::CorvanaUpdater& updater = corvana::CorvanaUpdater::shared();
    EXPECT_FALSE(updater.isRunning());
    // The reason is compared word for word, so a change to that message has to be made here as
    // well.
    EXPECT_EQ(updater.disabledReason(), QStringLiteral("No CorvanaUpdateFeedURL in the build configuration and no feed "
                                                       "URL passed to start(feedURL:)."));
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
}

TEST(OrblyAppPrepare, AnExistingClipboardHistoryStaysInUse) {
    orbly::testing::TempDir dir;
    // The file being there is enough to count as a history in use; its content is an empty object.
    orbly::testing::writeBytes(dir / "clipboard.json", "{}");
    MemorySettingsStore settings;
    OrblyApp::prepare(settings, {}, dir.path());
    EXPECT_TRUE(settings.boolValue(QStringLiteral("clipboardPersistHistory")));
    // Once per user: a later start leaves the user's choice alone.
    settings.setValue(QStringLiteral("clipboardPersistHistory"), false);
    // The file is still there, so only what the first run stored can keep this one from turning
    // the history on again.
    OrblyApp::prepare(settings, {}, dir.path());
    EXPECT_FALSE(settings.boolValue(QStringLiteral("clipboardPersistHistory")));
}

// What a menu shows: "-" for a separator, "(off)" after a disabled entry.
QStringList shownEntries(const QMenu& menu) {
    QStringList entries;
    for (QAction* action : menu.actions()) {
        // Hidden entries are left out, which lets the tests see that the update entry or the
        // welcome entry is absent even though its action exists.
        if (action->isVisible()) {
            entries << (action->isSeparator() ? QStringLiteral("-")
                                              : action->text() + (action->isEnabled() ? "" : " (off)"));
        }
    }
    return entries;
}

TEST(MenuBarItem, EntriesInOrderAbsentServicesDisabled) {
    SiteScope site({QUrl(QStringLiteral("https://orbly.example/")), {}, {}});
    // No callback is given, so only Help and Quit are left enabled.
    MenuBarItem item(MenuBarActions{});
    const QStringList expected{"About Orbly (off)", "Check for Updates… (off)", "-", "Keep Awake (off)", "-",
                               "Settings… (off)", "-", "Help", "-", "Quit Orbly"};
    EXPECT_EQ(shownEntries(*item.menu()), expected);
    EXPECT_EQ(item.settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    ASSERT_NE(item.keepAwakeAction()->menu(), nullptr);
    // Without the welcome window the Help submenu holds the links alone.
    // (The identity is the app's once the tests' start-up ran, the maker's before.)
    const QString name = corvana::CorvanaAppIdentity::shared().appName();
    const QStringList links{name + " Documentation", name + " Guides", "Contact Support", "-", "Corvana Website",
                            "Terms of Use", "Privacy Policy"};
    EXPECT_EQ(shownEntries(*item.helpAction()->menu()), links);
    // The welcome action exists even without its callback and is merely hidden, so its text can be
    // read although the list above does not have it.
    EXPECT_EQ(item.welcomeAction()->text(), QStringLiteral("Welcome to Orbly"));
    EXPECT_EQ(item.trayIcon()->toolTip(), QStringLiteral("Orbly"));

    MenuBarActions withWelcome;
    withWelcome.presentOnboarding = [] {};
    MenuBarItem welcomed(std::move(withWelcome));
    // With the callback the entry appears, and its separator with it, ahead of the same links.
    EXPECT_EQ(shownEntries(*welcomed.helpAction()->menu()), (QStringList{"Welcome to Orbly", "-"} + links));
}

TEST(MenuBarItem, APendingUpdateComesFirstAndBadgesTheIcon) {
    corvana::CorvanaUpdater updater;
    FakeFramework* framework = nullptr;
    corvana::GentleReminderDelegate* reminders = nullptr;
    // Lets the test keep a plain pointer to the fake, which passes into the updater's ownership,
    // and to the delegate through which update notices arrive. Both stay null until the updater
    // calls this.
    updater.setFrameworkMaker([&](const corvana::FeedURLDelegate&, corvana::GentleReminderDelegate& ui) {
        auto fake = std::make_unique<FakeFramework>();
        fake->canCheck = false;
        framework = fake.get();
        reminders = &ui;
        return fake;
    });
    MenuBarActions actions;
    actions.updater = &updater;
    actions.canCheckForUpdates = [&] { return updater.canCheckForUpdates(); };
    actions.checkForUpdates = [&] { updater.checkForUpdates(); };
    // The item holds a pointer to the updater and callbacks that refer to it. The updater is
    // declared first and so is destroyed after the item.
    MenuBarItem item(std::move(actions));
    // Not started: nothing pending and no check.
    EXPECT_EQ(shownEntries(*item.menu()).mid(0, 2), (QStringList{"About Orbly (off)", "Check for Updates… (off)"}));
    // Kept as pixels, because the badge can only be noticed by comparing what the icon draws.
    const QImage plain = item.trayIcon()->icon().pixmap(64, 64).toImage();

    updater.start(QUrl(QStringLiteral("https://updates.example.org/orbly/appcast.xml")),
                  {{QStringLiteral("CorvanaUpdatePublicKey"), QString::fromLatin1(QByteArray(32, 'k').toBase64())}});
    ASSERT_NE(reminders, nullptr);
    reminders->willHandleShowingUpdate(false, corvana::UpdateItem{{}, QStringLiteral("210"), QStringLiteral("2.1"), {}, {}, {}});
    // The entry is there without a call to refresh(): the item follows the updater by itself.
    EXPECT_EQ(shownEntries(*item.menu()).mid(0, 4),
              (QStringList{"Update Available (2.1)…", "-", "About Orbly (off)", "Check for Updates… (off)"}));
    EXPECT_EQ(item.trayIcon()->toolTip(), QStringLiteral("Orbly, update available"));
    EXPECT_NE(item.trayIcon()->icon().pixmap(64, 64).toImage(), plain);

    // Chosen while no check can begin, the entry still reaches the checker.
    item.updateAvailableAction()->trigger();
    // The fake still says that it cannot check, so this one call shows that the entry does not go
    // by canCheckForUpdates.
    EXPECT_EQ(framework->checks, 1);

    reminders->didGiveUserAttention();
    EXPECT_FALSE(item.updateAvailableAction()->isVisible());
    EXPECT_EQ(item.trayIcon()->toolTip(), QStringLiteral("Orbly"));
    framework->setCanCheck(true);
    EXPECT_TRUE(item.checkForUpdatesAction()->isEnabled());
}

TEST(MenuBarItem, TheTrayIconWaitsForATrayHost) {
    platform::FakeTrayHost host;
    host.setAvailable(false);
    MenuBarItem item(MenuBarActions{}, &host);
    EXPECT_TRUE(host.started);
    EXPECT_EQ(item.trayIcon(), nullptr);
    // Only the icon waits for the host; the menu is there from the start and is attached to the
    // icon once that is made.
    EXPECT_NE(item.menu(), nullptr);
    host.setAvailable(true);
    ASSERT_NE(item.trayIcon(), nullptr);
    EXPECT_EQ(item.trayIcon()->contextMenu(), item.menu());
    // The host going and coming back keeps the one icon.
    QSystemTrayIcon* icon = item.trayIcon();
    host.setAvailable(false);
    host.setAvailable(true);
    EXPECT_EQ(item.trayIcon(), icon);
}

TEST(MenuBarItem, PresentServicesEnableTheirEntries) {
    int about = 0;
    bool canCheck = false;
    MenuBarActions actions;
    actions.showAbout = [&] { ++about; };
    actions.checkForUpdates = [] {};
    actions.canCheckForUpdates = [&] { return canCheck; };
    // Having this callback is what enables the entry.
    actions.fillKeepAwakeMenu = [](QMenu& menu) { menu.addAction(QStringLiteral("For 1 Hour")); };
    MenuBarItem item(std::move(actions));
    EXPECT_TRUE(item.aboutAction()->isEnabled());
    EXPECT_FALSE(item.checkForUpdatesAction()->isEnabled());
    canCheck = true;
    // The callback reads a plain variable and nothing announces its change, so the item has to be
    // told to ask again.
    item.refresh();
    EXPECT_TRUE(item.checkForUpdatesAction()->isEnabled());
    EXPECT_TRUE(item.keepAwakeAction()->isEnabled());
    item.aboutAction()->trigger();
    EXPECT_EQ(about, 1);
}

TEST(NotchActions, PerformWaitsForTheControllerAndChecksTheTab) {
    ShellFixture f;
    // Before the controller has started a command fails without a beep; the beeps counted below
    // are for commands refused after that.
    EXPECT_FALSE(f.actions.perform(NotchCommand::openPanel()));
    EXPECT_EQ(f.beeps, 0);
    NotchController& c = f.start();
    EXPECT_TRUE(f.actions.perform(NotchCommand::openPanel(NotchTab::calendar)));
    EXPECT_EQ(c.model().tab(), NotchTab::calendar);
    EXPECT_TRUE(f.actions.perform(NotchCommand::togglePanel()));
    EXPECT_FALSE(c.isOpen());

    // Taking the calendar's jar out of the panel leaves its tab with nothing to show, so the
    // command that opened it a moment ago is now refused and the panel stays closed.
    JarLayout jars = JarLayout::standard();
    jars.setInPanel(false, Jar::calendar);
    f.settings.setValue(QString(OrblyDefaults::jarLayout), jars.storageString());
    EXPECT_FALSE(f.actions.perform(NotchCommand::openPanel(NotchTab::calendar)));
    EXPECT_EQ(f.beeps, 1);
    EXPECT_FALSE(c.isOpen());
    // A command whose service is not there beeps and reports failure.
    EXPECT_FALSE(f.actions.perform(NotchCommand::startTimer(60)));
    EXPECT_EQ(f.beeps, 2);
}

TEST(UnixSignalWatcher, DeliversSignalOnTheEventLoop) {
    // Must exist before the signal is raised: the default action of SIGUSR1 ends the process.
    UnixSignalWatcher watcher({SIGUSR1});
    int seen = 0;
    QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int number) {
        seen = number;
        QCoreApplication::exit(0);
    });
    // Raised before the loop runs: it must still arrive once the loop starts.
    ::raise(SIGUSR1);
    // A limit so that a lost signal cannot hang the run. The loop then ends with 7 instead of 0,
    // and the check on exec() fails.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(seen, SIGUSR1);
}

}  // namespace
}  // namespace orbly::test
