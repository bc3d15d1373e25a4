#include "app/compose/orbly_root.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_info.h"
#include "app/shell/unix_signal_watcher.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/log_categories.h"
#include "platform/panel/scene_graph_choice.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>

#include <csignal>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

namespace {
// Under AddressSanitizer, whose leak check runs at exit: a library unloaded before then takes
// its globals with it, and what they pointed to shows up as leaked (the GL driver goes with
// the X connection as the application ends). Every library loaded by the end stays.
void keepLibrariesForTheLeakCheck() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                (void)dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}
}  // namespace
#endif

int main(int argc, char* argv[]) {
    // Debug lines (track titles, drive names) only for a user who asks for them:
    // QT_LOGGING_RULES and QT_LOGGING_CONF come after this rule and win.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Before the application object: the renderer is asked in a child process, which starts
    // while the process has one thread.
    orbly::platform::RendererProbe rendererProbe = orbly::platform::RendererProbe::start(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbly"));
    QApplication::setOrganizationDomain(QStringLiteral("corvana.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.corvana.orbly"));
    QApplication::setWindowIcon(orbly::appIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    orbly::installCoreLogBridge();

    orbly::UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &orbly::UnixSignalWatcher::received, &app,
                     [](int) { QCoreApplication::quit(); });

    // The command line holds the URLs the app is asked to open (the desktop file's %U).
    const QStringList urls = QCoreApplication::arguments().mid(1);
    const auto platform = orbly::platform::Platform::createLinux();

    using Role = orbly::platform::SingleInstance::Role;
    if (platform->instance().claim() == Role::secondary) {
        // Another Orbly runs: it takes the URLs (or, with none, shows its settings), this
        // launch ends.
        return platform->instance().forward(urls) ? 0 : 1;
    }

    if (orbly::platform::SceneGraphChoice::prefersSoftware(rendererProbe)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    // No feature defaults yet: each area registers its own as the root installs it.
    orbly::OrblyApp::prepare(platform->settings(), {}, orbly::appFolder());
    // The permission centre, the views' engine, the shell and every feature area.
    orbly::OrblyRoot::Options options;
    options.views = true;
    options.beep = [] { QApplication::beep(); };
    orbly::OrblyRoot root(*platform, std::move(options));
    orbly::AppDelegate& delegate = root.delegate();

    // The scripted actions sit beside the single-instance object, under the app's name.
    delegate.exportShortcutsActions(QDBusConnection::sessionBus());
    QObject::connect(&platform->instance(), &orbly::platform::SingleInstance::urlsReceived, &delegate,
                     &orbly::AppDelegate::openURLs);
    QObject::connect(&platform->instance(), &orbly::platform::SingleInstance::activated, &delegate,
                     &orbly::AppDelegate::reopen);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &orbly::AppDelegate::applicationWillTerminate);
#if defined(__SANITIZE_ADDRESS__)
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, keepLibrariesForTheLeakCheck);
#endif
    QTimer::singleShot(0, &delegate, [&delegate, urls] {
        if (!urls.isEmpty()) {
            delegate.openURLs(urls);
        }
        delegate.applicationDidFinishLaunching();
    });
    return QApplication::exec();
}
