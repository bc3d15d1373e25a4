#include "app/settings/settings_install.h"

#include "app/settings/permission_center.h"
#include "app/settings/settings_window_presenter.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_controller.h"
#include "platform/memory/heap_trim.h"
#include "platform/platform.h"

namespace orbly::settings {

void install(FeatureContext& context) {
    platform::Platform& platform = context.platform;
    SettingsWindowPresenter::Environment settings;
    settings.engine = context.engine;
    settings.settings = &platform.settings();
    settings.loginItem = &platform.loginItem();
    settings.installedApps = &platform.installedApps();
    settings.keyboard = &platform.keyboardLayout();
    settings.screens = &platform.screens();
    settings.hotKeys = context.hotKeys;
    settings.shield = context.shield;
    settings.beep = context.beep;
    settings.permissions = context.permissions;
    // The areas installed before this one.
    settings.sections = context.settingsSections;
    settings.clipboard = [&context]() -> QObject* {
        NotchController* notch = context.notch();
        return notch ? dynamic_cast<QObject*>(notch->services().clipboard.get()) : nullptr;
    };
    // Kept for the app's run; the window's models read the notch's services, so it goes first.
    auto window = std::make_shared<std::unique_ptr<SettingsWindowPresenter>>(
        std::make_unique<SettingsWindowPresenter>(std::move(settings)));
    context.settingsWindow = [window]() -> QObject* { return window->get(); };
    context.showSettings = [window] {
        if (*window) {
            (*window)->show();
        }
    };
    context.prepareSettings = [window] {
        if (*window) {
            (*window)->prepare();
            // Compiling the views at idle frees much of what it allocated.
            platform::returnFreedHeapSoon();
        }
    };
    context.beforeNotchGoes.push_back([window] {
        window->reset();
    });
}

}  // namespace orbly::settings
