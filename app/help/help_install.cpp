#include "app/help/help_install.h"

#include "app/help/about_window.h"
#include "app/help/updates_settings_model.h"
#include "app/shell/app_info.h"
#include "app/shell/feature_context.h"
#include "corvana/updates/corvana_updater.h"

#include <memory>

namespace orbly::help {

void install(FeatureContext& context) {
    auto window = std::make_shared<std::unique_ptr<AboutWindow>>();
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
    // The window goes before the engine it was made with.
    context.afterNotchGoes.push_back([window] { window->reset(); });
}

}  // namespace orbly::help
