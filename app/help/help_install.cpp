/*
 * Hooks the About window, the Updates settings section and two commands into the feature context.
 * Nothing is built here: the stored functions run later, when About is asked for, a settings
 * section is made, or a notch controller comes or goes. They share one window slot, filled by the
 * first show and emptied after the notch has gone.
 */
#include "app/help/help_install.h"

#include "app/help/about_window.h"
#include "app/help/updates_settings_model.h"
#include "app/shell/app_info.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_controller.h"
#include "app/shell/palette_extension_registry.h"
#include "corvana/ui/corvana_links.h"
#include "corvana/updates/corvana_updater.h"
#include "kit/notch/notch_command.h"

#include <QDesktopServices>

#include <memory>

namespace orbly::help {

namespace {

const QString extensionID = QStringLiteral("help");

// The documentation, as the Help menu's first entry opens it; false when the build has
// neither a website nor installed documentation.
bool openDocumentation() {
    const corvana::CorvanaAppIdentity& identity = corvana::CorvanaAppIdentity::shared();
    const auto links = corvana::CorvanaHelpLink::all(identity.appID(), identity.appName());
    // With no links, front() is not reached; otherwise the result is whether the desktop accepted
    // the URL.
    return !links.empty() && QDesktopServices::openUrl(links.front().url);
}

}  // namespace

void install(FeatureContext& context) {
    // std::function needs copyable captures, which a unique_ptr is not; the outer shared_ptr lets
    // all copies see the same slot.
    auto window = std::make_shared<std::unique_ptr<AboutWindow>>();
    // Read once, so the context must have its engine before install runs.
    QQmlEngine* engine = context.engine;
    context.showAbout = [window, engine] {
        if (!*window) {
            *window = std::make_unique<AboutWindow>(engine, appInfo());
        }
        (*window)->show();
    };
    context.settingsSections[QStringLiteral("updates")] = [] {
        return std::make_unique<UpdatesSettingsModel>(corvana::CorvanaUpdater::shared());
    };
    // orbly://about and orbly://help, for desktops without a tray; nothing in the palette.
    const auto showAbout = context.showAbout;
    context.controllerMade.push_back([showAbout](NotchController& notch) {
        PaletteExtensionRegistry::of(notch.actions())
            .registerExtension({extensionID, [] { return QList<PaletteItem>{}; },
                                [showAbout](const QString& id, const std::optional<QString>&) {
                                    // The result says whether the command was handled; for help it
                                    // is also false when opening fails, and other ids open
                                    // nothing.
                                    if (id == FeatureCommandID::aboutShow) {
                                        showAbout();
                                        return true;
                                    }
                                    return id == FeatureCommandID::helpShow && openDocumentation();
                                }});
    });
    // The hook keeps this pointer, so the context must outlive it.
    FeatureContext* ctx = &context;
    context.beforeNotchGoes.push_back([ctx] {
        if (NotchController* notch = ctx->notch()) {
            PaletteExtensionRegistry::of(notch->actions()).unregisterExtension(extensionID);
        }
    });
    // The window goes before the engine it was made with.
    context.afterNotchGoes.push_back([window] { window->reset(); });
}

}  // namespace orbly::help
