#include "app/shell/menu_bar_item.h"
#include "app/shell/unix_signal_watcher.h"
#include "kit/foundation/log_categories.h"
#include "platform/platform.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbly"));
    QApplication::setOrganizationDomain(QStringLiteral("corvana.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.corvana.orbly"));
    QApplication::setQuitOnLastWindowClosed(false);
    orbly::installCoreLogBridge();

    orbly::UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &orbly::UnixSignalWatcher::received, &app,
                     [](int) { QCoreApplication::quit(); });

    const auto platform = orbly::platform::Platform::createLinux();
    orbly::MenuBarItem menuBarItem;
    return QApplication::exec();
}
