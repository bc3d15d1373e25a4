#include "tests/app/shell/shell_fixture.h"

#include "app/shell/menu_bar_item.h"
#include "app/shell/notch_panel.h"
#include "app/shell/unix_signal_watcher.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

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
    EXPECT_EQ(stored, (QStringList{"clipboardPrivacyMigrated", "jarLayout", "knownTabs"}));
    EXPECT_EQ(settings.stringValue(QStringLiteral("jarLayout")), JarLayout::standard().storageString());
    EXPECT_FALSE(settings.boolValue(QStringLiteral("clipboardPersistHistory")));
}

TEST(OrblyAppPrepare, AnExistingClipboardHistoryStaysInUse) {
    orbly::testing::TempDir dir;
    orbly::testing::writeBytes(dir / "clipboard.json", "{}");
    MemorySettingsStore settings;
    OrblyApp::prepare(settings, {}, dir.path());
    EXPECT_TRUE(settings.boolValue(QStringLiteral("clipboardPersistHistory")));
    // Once per user: a later start leaves the user's choice alone.
    settings.setValue(QStringLiteral("clipboardPersistHistory"), false);
    OrblyApp::prepare(settings, {}, dir.path());
    EXPECT_FALSE(settings.boolValue(QStringLiteral("clipboardPersistHistory")));
}

TEST(MenuBarItem, EntriesInOrderAbsentServicesDisabled) {
    MenuBarItem item(MenuBarActions{});
    QStringList entries;
    for (QAction* action : item.menu()->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-")
                                          : action->text() + (action->isEnabled() ? "" : " (off)"));
    }
    const QStringList expected{"About Orbly (off)", "Check for Updates… (off)", "-", "Keep Awake (off)", "-",
                               "Settings… (off)", "-", "Help (off)", "-", "Quit Orbly"};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(item.settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    ASSERT_NE(item.keepAwakeAction()->menu(), nullptr);
    EXPECT_EQ(item.helpAction()->menu()->actions(), QList<QAction*>{item.welcomeAction()});
    EXPECT_EQ(item.welcomeAction()->text(), QStringLiteral("Welcome to Orbly"));
    EXPECT_EQ(item.trayIcon()->toolTip(), QStringLiteral("Orbly"));
}

TEST(MenuBarItem, TheTrayIconWaitsForATrayHost) {
    platform::FakeTrayHost host;
    host.setAvailable(false);
    MenuBarItem item(MenuBarActions{}, &host);
    EXPECT_TRUE(host.started);
    EXPECT_EQ(item.trayIcon(), nullptr);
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
    actions.fillKeepAwakeMenu = [](QMenu& menu) { menu.addAction(QStringLiteral("For 1 Hour")); };
    MenuBarItem item(std::move(actions));
    EXPECT_TRUE(item.aboutAction()->isEnabled());
    EXPECT_FALSE(item.checkForUpdatesAction()->isEnabled());
    canCheck = true;
    item.refresh();
    EXPECT_TRUE(item.checkForUpdatesAction()->isEnabled());
    EXPECT_TRUE(item.keepAwakeAction()->isEnabled());
    item.aboutAction()->trigger();
    EXPECT_EQ(about, 1);
}

TEST(NotchActions, PerformWaitsForTheControllerAndChecksTheTab) {
    ShellFixture f;
    EXPECT_FALSE(f.actions.perform(NotchCommand::openPanel()));
    EXPECT_EQ(f.beeps, 0);
    NotchController& c = f.start();
    EXPECT_TRUE(f.actions.perform(NotchCommand::openPanel(NotchTab::calendar)));
    EXPECT_EQ(c.model().tab(), NotchTab::calendar);
    EXPECT_TRUE(f.actions.perform(NotchCommand::togglePanel()));
    EXPECT_FALSE(c.isOpen());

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
    UnixSignalWatcher watcher({SIGUSR1});
    int seen = 0;
    QObject::connect(&watcher, &UnixSignalWatcher::received, [&](int number) {
        seen = number;
        QCoreApplication::exit(0);
    });
    // Raised before the loop runs: it must still arrive once the loop starts.
    ::raise(SIGUSR1);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(seen, SIGUSR1);
}

}  // namespace
}  // namespace orbly::test
