// The extras overlay and colour picker on a real X display, for the end-to-end scripts:
// the real overlay and its panel, the X11 colour sampler, the clipboard and the pointer
// monitor. Commands on stdin: "pick". Prints a line whenever what shows changes:
//   ready
//   sampling <0|1>
//   card <kind|none>
//   panel <window id> <x> <y> <width> <height> <visible 0|1>
//   announced <text>
// Settings live in memory; the copy format is hex.
#include "app/compose/app_qml_types.h"
#include "app/extras/extras_color_picker.h"
#include "app/extras/extras_overlay.h"
#include "app/extras/extras_pasteboard.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "platform/feedback/screen_reader.h"
#include "platform/input/color_sampler.h"
#include "platform/input/x11_pointer_monitor.h"
#include "platform/panel/x11_panel_window_system.h"
#include "platform/screens/screen_service.h"
#include "tests/e2e/tools/stdin_commands.h"

#include <QApplication>
#include <QQmlEngine>
#include <QTimer>

#include <csignal>
#include <unistd.h>

using namespace orbly;
using e2e::say;

namespace {

// Announcements go to the script.
class PrintingScreenReader final : public platform::ScreenReader {
public:
    void announce(const QString& text) override { say(QStringLiteral("announced ") + text); }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });

    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme(settings);
    auto clipboard = platform::QtSystemClipboard::create();
    platform::X11KeyPoster keys;
    platform::QtScreenService screens;
    platform::X11PanelWindowSystem panels;
    platform::X11PointerMonitor pointer;
    (void)pointer.start();
    platform::X11ColorSampler sampler;
    PrintingScreenReader reader;
    CaptureShield shield(settings, panels);
    QQmlEngine engine;
    registerAppQmlTypes();
    corvana::prepareEngine(engine);
    corvana::CorvanaThemeStore::attach(engine, theme);

    // A notch at the top centre of the first screen (model coordinates, y up).
    const Rect screen = screens.screens().empty() ? Rect{0, 0, 1280, 800} : screens.screens().front().frame;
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

    ExtrasPasteboard pasteboard({clipboard.get(), &keys, nullptr, mainThreadTimerScheduler(),
                                 static_cast<std::int32_t>(::getpid())});
    ExtrasOverlay::Environment env;
    env.screens = &screens;
    env.panels = &panels;
    env.shield = &shield;
    env.pointer = &pointer;
    env.engine = &engine;
    env.beep = [] { QApplication::beep(); };
    env.copy = [&pasteboard](const QString& text) { pasteboard.write(text, false); };
    // The card's own lifetime waits for the script's "expire", so a slow screenshot cannot
    // outlast it; the delay asked for is printed ("held 6").
    std::vector<std::function<void()>> held;
    const MainThreadScheduler timers = mainThreadTimerScheduler();
    env.scheduler = [&held, timers](double seconds, std::function<void()> task) {
        if (seconds == ExtrasOverlay::colorCardSeconds) {
            say(QStringLiteral("held %1").arg(seconds));
            held.push_back(std::move(task));
        } else {
            timers(seconds, std::move(task));
        }
    };
    ExtrasOverlay overlay(std::move(env));
    overlay.setModel(&model);
    ExtrasColorPicker picker({&sampler, &pasteboard, &settings, &reader});

    QObject::connect(&overlay, &ExtrasOverlay::cardChanged, [&] {
        say(QStringLiteral("card ") + (overlay.card() ? overlay.cardName() : QStringLiteral("none")));
    });
    QString lastPanel;
    bool lastSampling = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (picker.isSampling() != lastSampling) {
            lastSampling = picker.isSampling();
            say(QStringLiteral("sampling %1").arg(lastSampling ? 1 : 0));
        }
        NotchPanel* panel = overlay.panel();
        if (!panel) {
            return;
        }
        const QRect frame = panel->geometry();
        const QString line = QStringLiteral("panel %1 %2 %3 %4 %5 %6")
                                 .arg(panel->winId())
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
    poll.start(20);
    e2e::StdinCommands commands([&](const QString& command) {
        if (command == u"pick") {
            picker.pick(overlay);
        } else if (command == u"expire") {
            auto due = std::move(held);
            held.clear();
            for (auto& task : due) {
                task();
            }
        }
    });
    say(QStringLiteral("ready"));
    const int status = QApplication::exec();
    return status;
}
