// The mail-code centre on a real X display, for the end-to-end scripts: the real centre,
// panel, bridge listener and Linux peer check (trusting the program given), the real
// clipboard and key poster, and the lock from logind. Usage: e2e_mail_codes SOCKET
// TRUSTED_PROGRAM. Prints a line whenever what shows changes:
//   shown <asking 0|1> <presentation> <copied 0|1> <display>
//   panel <x> <y> <width> <height> <visible 0|1>
//   session         (once the login session's lock is followed)
//   locked <0|1>    (once the centre has seen the lock or the unlock)
// Settings live in memory; codes start enabled and unpaired.
#include "app/mailcodes/mail_code_center.h"
#include "app/compose/app_qml_types.h"
#include "app/shell/capture_shield.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "platform/observers/system_events.h"
#include "platform/observers/x11_workspace.h"
#include "platform/panel/x11_panel_window_system.h"
#include "platform/peer/linux_peer_verifier.h"
#include "platform/screens/screen_service.h"

#include <QApplication>
#include <QQmlEngine>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace orbly;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_mail_codes SOCKET TRUSTED_PROGRAM\n");
        return 2;
    }
    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme(settings);
    auto clipboard = platform::QtSystemClipboard::create();
    platform::X11Workspace workspace;
    (void)workspace.start();
    platform::X11KeyPoster keys;
    platform::LogindSystemEvents events;
    events.start();
    platform::QtScreenService screens;
    platform::X11PanelWindowSystem panels;
    CaptureShield shield(settings, panels);
    QQmlEngine engine;
    registerAppQmlTypes();
    corvana::prepareEngine(engine);
    corvana::CorvanaThemeStore::attach(engine, theme);

    // A notch at the top centre of the first screen (model coordinates, y up).
    const Rect screen = screens.screens().empty() ? Rect{0, 0, 1920, 1080} : screens.screens().front().frame;
    const double midX = screen.x + screen.width / 2;
    const double top = screen.maxY();
    NotchGeometry geometry;
    geometry.notchRect = {midX - 50, top - 32, 100, 32};
    geometry.earsRect = {midX - 120, top - 32, 240, 32};
    geometry.hoverRect = {midX - 80, top - 50, 160, 50};
    geometry.liveActivityRect = {midX - 160, top - 70, 320, 70};
    geometry.expandedRect = {midX - 320, top - 200, 640, 200};
    geometry.windowFrame = {midX - 320, top - 200, 640, 200};
    NotchViewModel model{NotchViewModel::Services{}};
    model.setGeometry(geometry);

    MailCodeCenter::Environment env;
    env.settings = &settings;
    env.peers = std::make_shared<platform::LinuxPeerVerifier>(argv[2]);
    env.socketPath = std::filesystem::path(argv[1]);
    env.systemEvents = &events;
    env.clipboard = clipboard.get();
    env.workspace = &workspace;
    env.keys = &keys;
    env.ownPid = static_cast<std::int32_t>(::getpid());
    env.screens = &screens;
    env.panels = &panels;
    env.shield = &shield;
    env.engine = &engine;
    MailCodeCenter center(model, std::move(env));

    QString lastShown;
    QObject::connect(&center.ui(), &MailCodeUIModel::changed, [&] {
        const MailCodeUIModel& ui = center.ui();
        const QString line = QStringLiteral("shown %1 %2 %3 %4")
                                 .arg(ui.askingToPair() ? 1 : 0)
                                 .arg(ui.presentationName())
                                 .arg(ui.copied() ? 1 : 0)
                                 .arg(ui.display());
        if (line != lastShown) {
            lastShown = line;
            say(line);
        }
    });
    QString lastPanel;
    bool followed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!followed && !events.sessionPath().isEmpty()) {
            followed = true;
            say(QStringLiteral("session"));
        }
        NotchPanel* panel = center.panel();
        if (!panel) {
            return;
        }
        const QRect frame = panel->geometry();
        const QString line = QStringLiteral("panel %1 %2 %3 %4 %5")
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height())
                                 .arg(panel->isVisible() ? 1 : 0);
        if (line != lastPanel) {
            lastPanel = line;
            say(line);
        }
    });
    poll.start(50);
    center.start();
    // After the centre's own handlers.
    QObject::connect(&events, &platform::SystemEvents::screenLocked, [] { say(QStringLiteral("locked 1")); });
    QObject::connect(&events, &platform::SystemEvents::screenUnlocked, [] { say(QStringLiteral("locked 0")); });
    say(center.bridgeOpen() ? QStringLiteral("ready") : QStringLiteral("closed"));
    const int status = QApplication::exec();
    center.stop();
    return status;
}
