/*
 * Makes the shortcut runner at once and puts off the palette controller until a notch exists.
 * `install` stores three callbacks in the feature context: a factory for the settings section, one
 * that calls `attach` for a new notch, and one that calls `detach` before the notch goes. They
 * share one `AppShared`. `attach` hands the controller and runner to the notch's actions as plain
 * pointers, and `detach` takes them back before it destroys the controller.
 */
#include "app/palette/palette_install.h"

#include "app/palette/palette_controller.h"
#include "app/palette/palette_settings_model.h"
#include "app/palette/palette_view_model.h"
#include "app/palette/shortcut_runner.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_look.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/foundation/main_thread.h"
#include "platform/platform.h"

#include <QPointer>

#include <memory>

#include <unistd.h>

namespace orbly::palette {

namespace {

// What the app's install makes: the runner at once (the settings section lists with it),
// the palette once the notch is made.
struct AppShared {
    // Not owned, and used without a null check: the context has to outlive the callbacks stored in
    // it.
    FeatureContext* context = nullptr;
    std::unique_ptr<AppShortcutRunner> runner;
    // Declared after `runner` so that it is destroyed first: its environment holds a plain pointer
    // to the runner.
    std::unique_ptr<AppPaletteController> controller;
    QPointer<NotchController> notch;
};

void attach(const std::shared_ptr<AppShared>& link, NotchController& notch) {
    FeatureContext& context = *link->context;
    platform::Platform& platform = context.platform;
    link->notch = &notch;
    NotchActions& actions = notch.actions();

    AppPaletteController::Environment env;
    env.actions = &actions;
    env.runner = link->runner.get();
    env.screens = &platform.screens();
    env.panels = &platform.panels();
    env.shield = context.shield;
    env.engine = context.engine;
    env.beep = context.beep;
    env.workspace = &platform.workspace();
    env.scheduler = mainThreadTimerScheduler();
    env.ownPid = static_cast<std::int32_t>(::getpid());
    link->controller = std::make_unique<AppPaletteController>(std::move(env));

    // The whole set is read, two fields are changed and it is written back, so the other
    // collaborators stay as they were.
    NotchActions::Collaborators collaborators = actions.collaborators();
    collaborators.palette = link->controller.get();
    collaborators.shortcuts = link->runner.get();
    actions.setCollaborators(std::move(collaborators));

    PaletteViewModel* view = link->controller->viewModel();
    QObject::connect(&PaletteExtensionRegistry::of(actions), &PaletteExtensionRegistry::changed, view,
                     &PaletteViewModel::refreshContext);
}

void detach(AppShared& link) {
    if (link.notch) {
        NotchActions& actions = link.notch->actions();
        NotchActions::Collaborators collaborators = actions.collaborators();
        collaborators.palette = nullptr;
        collaborators.shortcuts = nullptr;
        actions.setCollaborators(std::move(collaborators));
    }
    // Only now, with the actions no longer pointing at it. The runner stays, for the settings
    // section and a later `attach`.
    link.controller.reset();
}

}  // namespace

void install(FeatureContext& context) {
    if (!context.bus) {
        // No app around it (tests of the logic): nothing to make.
        return;
    }
    auto link = std::make_shared<AppShared>();
    link->context = &context;
    AppShortcutRunner::Environment runner;
    runner.folder = AppShortcutRunner::defaultFolder();
    runner.clock = &context.clock;
    runner.scheduler = mainThreadTimerScheduler();
    runner.settings = &context.platform.settings();
    runner.succeeded = [look = context.look] {
        if (look) {
            look->performHaptic(platform::HapticPattern::generic);
        }
    };
    link->runner = std::make_unique<AppShortcutRunner>(std::move(runner));

    // Weak, so the settings factory does not keep the link alive; without a link it returns null.
    std::weak_ptr<AppShared> weak = link;
    context.settingsSections[QStringLiteral("palette")] = [weak]() -> std::unique_ptr<QObject> {
        const auto link = weak.lock();
        if (!link) {
            return nullptr;
        }
        FeatureContext& context = *link->context;
        return std::make_unique<PaletteSettingsModel>(context.platform.settings(), *link->runner,
                                                      context.permissionsObject);
    };
    // These two callbacks hold the strong references: once `install` returns, the link lives as
    // long as they do.
    context.controllerMade.push_back([link](NotchController& notch) { attach(link, notch); });
    context.beforeNotchGoes.push_back([link] { detach(*link); });
}

}  // namespace orbly::palette
