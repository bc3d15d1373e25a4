/*
 * Builds the app's object graph in the constructor. Permissions, theme and the optional QML engine
 * come first, then a context that the feature areas share, then the shell, which receives
 * callbacks into that context. The install functions run last and fill the context's slots; the
 * callbacks read those slots when called, so what an area sets after the shell is made still takes
 * effect.
 */
#include "app/compose/orbly_root.h"

#include "app/activities/activities_install.h"
#include "app/agents/agents_install.h"
#include "app/calls/calls_install.h"
#include "app/clipboard/clipboard_install.h"
#include "app/dictation/dictation_install.h"
#include "app/extras/extras_install.h"
#include "app/help/help_install.h"
#include "app/home/home_install.h"
#include "app/mailcodes/mailcodes_install.h"
#include "app/onboarding/onboarding_install.h"
#include "app/palette/palette_install.h"
#include "app/productivity/productivity_install.h"
#include "app/settings/permission_center.h"
#include "app/settings/settings_install.h"
#include "app/shelf/shelf_install.h"
#include "app/transcripts/transcripts_install.h"
#include "app/shell/app_delegate.h"
#include "app/shell/menu_bar_item.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_controller.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/clock.h"
#include "platform/platform.h"

#include <QQmlEngine>

#include <ranges>

namespace orbly {

std::vector<OrblyRoot::Install> OrblyRoot::features() {
    return {
        shelf::install,     activities::install, home::install,      clipboard::install, productivity::install,
        calls::install,     dictation::install,  transcripts::install, agents::install,    mailcodes::install,
        extras::install,    palette::install,    help::install,       settings::install,
        onboarding::install,
    };
}

// Every maker writes into the same object, in the order `context.services` iterates, so a later
// one can see what earlier ones set. Slots without a maker are skipped.
NotchServices OrblyRoot::makeServices(FeatureContext& context) {
    NotchServices services;
    for (const auto& [slot, make] : context.services) {
        if (make) {
            make(services);
        }
    }
    return services;
}

OrblyRoot::OrblyRoot(platform::Platform& platform, Options options, std::vector<Install> features) {
    permissions_ = std::make_unique<PermissionCenter>(platform.permissions());
    theme_ = std::make_unique<corvana::CorvanaThemeStore>(platform.settings());
    if (options.views) {
        engine_ = std::make_unique<QQmlEngine>();
        corvana::prepareEngine(*engine_);
        corvana::CorvanaThemeStore::attach(*engine_, *theme_);
    }
    const Clock& clock = options.clock ? *options.clock : *SystemClock::shared();
    context_ = std::make_unique<FeatureContext>(platform, clock);
    FeatureContext& context = *context_;
    context.engine = engine_.get();
    // Areas get a beep they can call without a check, a no-op when none was given; the shell below
    // gets the option as it came.
    context.beep = options.beep ? options.beep : [] {};
    context.permissions = permissions_.get();
    context.permissionsObject = permissions_.get();

    AppDelegate::Options app;
    app.engine = engine_.get();
    app.theme = theme_.get();
    app.clock = options.clock;
    app.beep = options.beep;
    app.quit = options.quit;
    // This and the callbacks below hold a reference to the object in `context_`, which therefore
    // has to outlive the delegate.
    app.makeServices = [&context] { return makeServices(context); };
    app.showSettings = [&context] {
        // Tested at call time because no area is installed yet when the lambda is made. If none
        // fills the slot, the request does nothing.
        if (context.showSettings) {
            context.showSettings();
        }
    };
    app.prepareSettings = [&context] {
        if (context.prepareSettings) {
            context.prepareSettings();
        }
    };
    app.fillKeepAwakeMenu = [&context](QMenu& menu) {
        if (context.fillKeepAwakeMenu) {
            context.fillKeepAwakeMenu(menu);
        }
    };
    app.showAbout = [&context] {
        if (context.showAbout) {
            context.showAbout();
        }
    };
    app.launching = [&context] {
        for (const auto& step : context.launching) {
            step();
        }
    };
    app.configure = [&context](NotchEnvironment& environment) {
        environment.makeNowPlayingCard = context.nowPlayingCard;
        environment.featureTypes = context.featureTypes;
        for (const auto& [name, make] : context.panelModels) {
            environment.makePanelModels[name] = make;
        }
    };
    app.controllerMade = [&context](NotchController& notch) {
        for (const auto& step : context.controllerMade) {
            step(notch);
        }
    };
    app.launched = [&context] {
        for (const auto& step : context.launched) {
            step();
        }
    };
    app.beforeNotchGoes = [&context] {
        // Runs backwards so that areas undo their work in the opposite order: steps added as A, B,
        // C run as C, B, A.
        for (const auto& step : std::views::reverse(context.beforeNotchGoes)) {
            step();
        }
    };
    app.afterNotchGoes = [&context] {
        for (const auto& step : std::views::reverse(context.afterNotchGoes)) {
            step();
        }
    };
    delegate_ = std::make_unique<AppDelegate>(platform, std::move(app));
    AppDelegate* delegate = delegate_.get();
    // A function, not a stored pointer, so each call asks the delegate for its present notch.
    context.notch = [delegate] { return delegate->notch(); };
    // These point into the delegate and are valid only while it lives. They are set before the
    // install loop so that areas can use them while installing.
    context.hotKeys = &delegate->hotKeys();
    context.bus = &delegate->bus();
    context.look = &delegate->look();
    if (options.overlays) {
        context.shield = &delegate->captureShield();
    }
    for (const Install install : features) {
        install(context);
    }
    // Read after the loop, since an install function may be what sets it.
    if (context.presentOnboarding) {
        delegate_->menuBarItem().setPresentOnboarding(context.presentOnboarding);
    }
    registerShellQmlTypes();
    for (const auto& registerTypes : context.qmlTypes) {
        registerTypes();
    }
}

// After this body the members go in reverse order of declaration: context, engine, theme,
// permissions.
OrblyRoot::~OrblyRoot() {
    // The delegate's teardown runs the areas' hooks, which read the context.
    delegate_.reset();
}

}  // namespace orbly
