// The call-notes window on a real X display, for the end-to-end scripts: the real window
// with its view over a UI model and the X11 panel system. Commands on stdin:
//   show        places it 408 × 328 under the top centre of the first screen and shows it
//   key         makes it key
//   resign      lets the keyboard go
//   other       shows a plain level-27 panel over the same place
//   front       orders the call-notes window front again, then prints "fronted"
// Prints "ready", "other <window id>", "cancel" for each Escape, and a line whenever the
// window changes: "panel <window id> <x> <y> <width> <height> <visible 0|1> <key 0|1>".
#include "app/calls/call_note_editor.h"
#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/call_notes_panel_view_model.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/call_notes_window.h"
#include "app/calls/teleprompter_controller.h"
#include "app/compose/app_qml_types.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_panel.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/foundation/settings_store.h"
#include "platform/panel/x11_panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/e2e/tools/stdin_commands.h"

#include <QApplication>
#include <QQmlEngine>
#include <QTimer>

#include <csignal>

using namespace orbly;
using e2e::say;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });

    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme(settings);
    platform::QtScreenService screens;
    platform::X11PanelWindowSystem panels;
    CaptureShield shield(settings, panels);
    QQmlEngine engine;
    registerAppQmlTypes();
    registerCallNotesQmlTypes();
    corvana::prepareEngine(engine);
    corvana::CorvanaThemeStore::attach(engine, theme);

    CallNotesPreferences prefs;
    TeleprompterController prompter(prefs);
    CallNotesUIModel ui(prompter);
    ui.setText(QStringLiteral("# Notes\n- first"));
    CallNotesPanelViewModel::Environment look;
    look.captureNote = shield.settingNote();
    CallNotesPanelTabs tabs;
    CallNotesWindow window({&panels, &screens, &shield, &engine},
                           std::make_unique<CallNotesPanelViewModel>(ui, tabs, look));
    window.onCancel = [] { say(QStringLiteral("cancel")); };

    const Rect screen = screens.screens().empty() ? Rect{0, 0, 1280, 800} : screens.screens().front().frame;
    const Rect frame{screen.x + screen.width / 2 - 204, screen.maxY() - 40 - 328, 408, 328};
    std::unique_ptr<NotchPanel> other;

    QString last;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        NotchPanel& panel = window.panel();
        const QRect g = panel.geometry();
        const QString line = QStringLiteral("panel %1 %2 %3 %4 %5 %6 %7")
                                 .arg(panel.winId())
                                 .arg(g.x())
                                 .arg(g.y())
                                 .arg(g.width())
                                 .arg(g.height())
                                 .arg(window.isVisible() ? 1 : 0)
                                 .arg(window.isKey() ? 1 : 0);
        if (line != last) {
            last = line;
            say(line);
        }
    });
    poll.start(20);
    e2e::StdinCommands commands([&](const QString& command) {
        if (command == u"show") {
            window.setFrame(frame);
            window.orderFront();
        } else if (command == u"key") {
            window.makeKey();
        } else if (command == u"resign") {
            window.panel().resignKey();
        } else if (command == u"front") {
            window.orderFront();
            say(QStringLiteral("fronted"));
        } else if (command == u"other" && !other) {
            const QRect pixels = screens.coordinates().toDesktopPixels(frame);
            other = std::make_unique<NotchPanel>(pixels, panels, shield);
            other->setLevel(27);
            other->setColor(Qt::red);
            other->setGeometry(pixels.adjusted(100, 100, -100, -100));
            other->orderFront();
            say(QStringLiteral("other %1").arg(other->winId()));
        }
    });
    say(QStringLiteral("ready"));
    const int status = QApplication::exec();
    return status;
}
