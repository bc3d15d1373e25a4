#include "app/settings/settings_install.h"

#include "app/settings/permission_center.h"
#include "app/settings/settings_window_presenter.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_controller.h"
#include "platform/memory/heap_trim.h"
#include "platform/platform.h"

#include <QtGlobal>

#include <chrono>

namespace orbly::settings {

namespace {

// For the settings benchmark, which times the real app: ORBLY_SETTINGS_RELEASE_AFTER_MS
// stands in for the release delay (a run need not wait a minute) and
// ORBLY_SETTINGS_PREPARE=0 leaves out the idle preparation (a first show with nothing ahead).
std::chrono::milliseconds releaseAfter(std::chrono::milliseconds usual) {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ORBLY_SETTINGS_RELEASE_AFTER_MS", &ok);
    return ok && ms >= 0 ? std::chrono::milliseconds(ms) : usual;
}

bool preparesAhead() {
    return qgetenv("ORBLY_SETTINGS_PREPARE") != "0";
}

}  // namespace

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
    settings.releaseAfter = releaseAfter(settings.releaseAfter);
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
        if (*window && preparesAhead()) {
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
