// The settings window from the keystroke to its first drawn frame, and each tab's first
// drawn frame after a switch, on the software renderer. The presenter is made as the app
// makes it, over the desktop's real installed applications and screens; nothing is
// written (launch at login points into a temporary folder).
//
// Each run is a fresh process (the engine's type cache would otherwise be warm): the
// program starts itself `--runs` times and prints the median and the range.
//   "cold": show() on a presenter that was never prepared;
//   "prepared": show() after prepare() had its idle time, as the app does after start;
//   "reopened": show() again after the window was shown, closed and its views released.
// Our target: content drawn within 300 ms of the keystroke.
//
//   cmake --build build --target settings_window_bench
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/bin/bench/settings_window_bench --runs 7
#include "app/clipboard/clipboard_view_models.h"
#include "app/settings/settings_window_presenter.h"
#include "app/shell/capture_shield.h"
#include "app/shell/hot_key_center.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/keyboard_layout.h"
#include "platform/login/login_item.h"
#include "platform/observers/app_identity.h"
#include "platform/panel/panel_window_system.h"
#include "platform/screens/screen_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace orbly;

// Runs the action, then the event loop until the window has drawn a frame; the time from
// the action's start in ms.
double untilDrawn(const std::function<QQuickWindow*()>& window, const std::function<void()>& action) {
    bool drawn = false;
    QElapsedTimer timer;
    timer.start();
    action();
    QQuickWindow* target = window();
    if (!target) {
        return -1.0;
    }
    const QMetaObject::Connection connection =
        QObject::connect(target, &QQuickWindow::frameSwapped, target, [&drawn] { drawn = true; });
    while (!drawn && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
    return timer.nsecsElapsed() / 1e6;
}

// One measured run in this process: "name ms" lines on standard output.
int measure(const QString& mode) {
    const bool prepared = mode != QLatin1String("cold");
    MemorySettingsStore settings;
    settings.registerDefaults(OrblyDefaults::registrationDefaults());
    settings.registerDefaults(OrblyDefaults::panelDefaults());
    corvana::CorvanaThemeStore theme(settings);
    registerClipboardQmlTypes();
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    corvana::CorvanaThemeStore::attach(engine, theme);

    QTemporaryDir autostart;
    platform::XdgAutostartLoginItem login(autostart.filePath(QStringLiteral("app.corvana.orbly.desktop")).toStdString(),
                                          QCoreApplication::applicationFilePath());
    platform::AppIdentityResolver apps;
    platform::FakeKeyboardLayout layout;
    layout.unshiftedKeysyms = platform::FakeKeyboardLayout::usLayout();
    platform::FakeGlobalHotKeys keys;
    HotKeyCenter hotKeys(keys);
    platform::FakePanelWindowSystem panels;
    CaptureShield shield(settings, panels);
    platform::QtScreenService screens;

    SettingsWindowPresenter::Environment env;
    env.engine = &engine;
    env.settings = &settings;
    env.loginItem = &login;
    env.installedApps = &apps;
    env.keyboard = &layout;
    env.screens = &screens;
    env.hotKeys = &hotKeys;
    env.shield = &shield;
    env.releaseAfter = std::chrono::milliseconds(0);
    SettingsWindowPresenter presenter(std::move(env));

    QTextStream out(stdout);
    // The app has drawn its notch before anyone opens the settings: the fonts, the renderer
    // and the QML runtime are up.
    QQmlComponent notchView(&engine);
    notchView.setData("import QtQuick\nWindow { width: 200; height: 32; color: \"black\"\n"
                      "  Text { text: \"12:00 Orbly\"; color: \"white\" } }",
                      QUrl(QStringLiteral("qrc:/bench/Notch.qml")));
    std::unique_ptr<QObject> notch(notchView.create());
    auto* notchWindow = qobject_cast<QQuickWindow*>(notch.get());
    if (notchWindow) {
        untilDrawn([notchWindow] { return notchWindow; }, [notchWindow] { notchWindow->show(); });
    }
    if (prepared) {
        presenter.prepare();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    const auto window = [&presenter] { return presenter.window(); };
    if (mode == QLatin1String("reopened")) {
        untilDrawn(window, [&presenter] { presenter.show(); });
        presenter.window()->close();
        QElapsedTimer released;
        released.start();
        while (presenter.window() && released.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    out << "show " << untilDrawn(window, [&presenter] { presenter.show(); }) << Qt::endl;
    for (const SettingsPane pane : presenter.panes()) {
        if (pane == SettingsPane::general) {
            continue;
        }
        const double switched = untilDrawn(window, [&] { presenter.setSelection(pane); });
        out << toString(pane) << " " << switched << Qt::endl;
    }
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--one"))) {
        const qsizetype at = args.indexOf(QStringLiteral("--mode"));
        return measure(at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QStringLiteral("cold"));
    }
    int runs = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args.at(at + 1).toInt());
    }
    for (const QString& mode : {QStringLiteral("cold"), QStringLiteral("prepared"), QStringLiteral("reopened")}) {
        std::map<QString, std::vector<double>> figures;
        std::vector<QString> order;
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QStringList childArgs{QStringLiteral("--one"), QStringLiteral("--mode"), mode};
            child.start(QCoreApplication::applicationFilePath(), childArgs);
            child.waitForFinished(120000);
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() < 2) {
                    continue;
                }
                const QString name = QString::fromLatin1(parts.at(0));
                if (!figures.contains(name)) {
                    order.push_back(name);
                }
                figures[name].push_back(parts.last().toDouble());
            }
        }
        for (const QString& name : order) {
            const auto& values = figures[name];
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            std::printf("%-9s %-12s median %8.1f ms  (%.1f … %.1f, %zu runs)\n", qPrintable(mode),
                        qPrintable(name == QLatin1String("show") ? QStringLiteral("keystroke→drawn") : name + QStringLiteral(" tab")),
                        median(values), *low, *high, values.size());
        }
    }
    return 0;
}
