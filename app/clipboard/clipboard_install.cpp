/*
 * Connects the clipboard feature to the app. install only registers how to make the views, the
 * service and the panel model; the service itself is built when its slot's function is called,
 * from the platform's parts and the app's clock.
 */
#include "app/clipboard/clipboard_install.h"

#include "app/clipboard/clipboard_panel_setup.h"
#include "app/clipboard/clipboard_service.h"
#include "app/clipboard/clipboard_view_models.h"
#include "app/shell/feature_context.h"
#include "app/shell/reveal_in_file_manager.h"
#include "kit/foundation/app_paths.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDesktopServices>

namespace orbly::clipboard {

std::unique_ptr<AppClipboardService> makeService(platform::Platform& platform, const Clock& clock, ActivityGate* gate) {
    AppClipboardService::Environment environment{platform.clipboard(), platform.workspace(), platform.systemEvents(),
                                                 platform.keyPoster(), platform.settings()};
    // A shared_ptr whose deleter does nothing: the service borrows the clock, so the caller's
    // clock must outlive it.
    environment.clock = std::shared_ptr<const Clock>(&clock, [](const Clock*) {});
    environment.apps = &platform.installedApps();
    // Without a gate the function stays empty, and the service then treats capture as not blocked.
    if (gate) {
        // Both live in the controller's services, the gate no shorter than the clipboard's ticks.
        environment.gate = [gate] { return gate->state(); };
    }
    if (const auto home = homeFolder()) {
        environment.homeDirectory = QString::fromStdString(home->string());
    }
    environment.beep = [] { QApplication::beep(); };
    environment.reveal = [](const QString& path) { revealInFileManager(path); };
    environment.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return std::make_unique<AppClipboardService>(std::move(environment));
}

void install(FeatureContext& context) {
    // The clipboard's views, which the settings window and the panel place.
    context.qmlTypes.push_back(registerClipboardQmlTypes);
    // The context is captured by reference and read when the slot runs, so it must still exist
    // then. The activity gate is also fetched at that moment; if it is not there yet, the service
    // is made without one.
    context.services[ServiceSlot::clipboard] = [&context](NotchServices& services) {
        services.clipboard = makeService(context.platform, context.clock, services.activityGate.get());
    };
    context.panelModels[QStringLiteral("clipboard")] = makeClipboardPanelModel;
}

}  // namespace orbly::clipboard
