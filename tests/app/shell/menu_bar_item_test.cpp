#include "app/shell/menu_bar_item.h"
#include "app/shell/unix_signal_watcher.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace orbly {
namespace {

TEST(MenuBarItem, MenuEndsWithQuit) {
    MenuBarItem item;
    const auto actions = item.menu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.last(), item.quitAction());
    EXPECT_EQ(item.quitAction()->text(), QStringLiteral("Quit Orbly"));
    EXPECT_EQ(item.quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST(MenuBarItem, QuitEndsTheEventLoopWithStatusZero) {
    MenuBarItem item;
    QTimer::singleShot(0, item.quitAction(), &QAction::trigger);
    // A fallback exit code that differs, so a Quit that never fires fails the test.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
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
}  // namespace orbly
