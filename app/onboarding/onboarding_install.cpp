/*
 * Wires the welcome window and the notch tour into the app by storing callbacks in the feature
 * context. The window's owner is created on first use and shared by the callbacks through one
 * holder, while the tour's controller belongs to the notch services and is only watched from here.
 * At launch the window is offered first, then the tour is started. On the way down the palette
 * extension is removed while the notch still exists, and the window's owner is destroyed after the
 * notch has gone.
 */
#include "app/onboarding/onboarding_install.h"

#include "app/onboarding/app_onboarding.h"
#include "app/onboarding/coach_card_model.h"
#include "app/onboarding/coach_controller.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_overlay.h"
#include "app/shell/palette_extension_registry.h"
#include "kit/notch/notch_command.h"
#include "corvana/ui/onboarding/onboarding_presenter.h"
#include "platform/platform.h"

#include <QPointer>
#include <QQuickWindow>

#include <memory>

namespace orbly::onboarding {

namespace {
// The delay after launch, so the notch settles first.
constexpr double launchDelay = 0.6;
const QString welcomeExtensionID = QStringLiteral("onboarding");
}  // namespace

// Only registers callbacks; none of the objects is built during this call. The callbacks keep a
// raw pointer to the context, so the context must outlive them.
void install(FeatureContext& context) {
    auto holder = std::make_shared<std::unique_ptr<AppOnboarding>>();
    FeatureContext* ctx = &context;
    const auto made = [holder, ctx]() -> AppOnboarding& {
        // The first caller pays for the construction and later ones get the same object. The
        // engine is therefore read from the context at first use, not at install time, and must be
        // set by then.
        if (!*holder) {
            AppOnboarding::Options options;
            options.engine = ctx->engine;
            *holder = std::make_unique<AppOnboarding>(ctx->platform, std::move(options));
        }
        return **holder;
    };
    // The notch owns the tour (its `coach` slot); it starts once the notch is up.
    auto coach = std::make_shared<QPointer<CoachController>>();
    // Runs when the notch's services are put together. The watched pointer is taken before
    // ownership moves to the services, because the move leaves the local pointer empty. It clears
    // itself when the controller is destroyed, which the other callbacks rely on.
    context.services[ServiceSlot::coach] = [ctx, made, coach](NotchServices& services) {
        CoachController::Environment environment;
        environment.settings = &ctx->platform.settings();
        environment.bus = ctx->bus;
        environment.hasBeenShown = [made] { return made().presenter().hasBeenShown(); };
        environment.isOnboardingVisible = [made] {
            // A window that does not exist counts as not visible, so the tour is not held back by
            // it.
            const QQuickWindow* window = made().presenter().window();
            return window && window->isVisible();
        };
        environment.showMessage = [ctx](const NotchMessage& message) {
            // The notch is looked up on each call instead of being captured, so a message that
            // arrives while there is no notch is dropped.
            if (NotchController* notch = ctx->notch()) {
                notch->actions().showMessage(message);
            }
        };
        environment.pulse = [ctx] {
            if (NotchController* notch = ctx->notch()) {
                notch->actions().overlay().requestPulse();
            }
        };
        auto controller = std::make_unique<CoachController>(std::move(environment));
        *coach = controller.get();
        services.coach = std::move(controller);
    };
    // Gives no model when the controller does not exist or is already gone, since the card model
    // is built on a reference to it.
    context.panelModels[QStringLiteral("coach")] = [coach](NotchServices&,
                                                           NotchViewModel&) -> std::unique_ptr<QObject> {
        if (!*coach) {
            return nullptr;
        }
        return std::make_unique<CoachCardModel>(**coach);
    };
    context.presentOnboarding = [made] { made().presenter().present(); };
    // orbly://welcome, for desktops without a tray; nothing in the palette.
    context.controllerMade.push_back([made](NotchController& notch) {
        // The extension offers an empty item list, so it adds nothing to the palette, yet it still
        // answers its command. Returning false for any other id reports that the command was not
        // handled here.
        PaletteExtensionRegistry::of(notch.actions())
            .registerExtension({welcomeExtensionID, [] { return QList<PaletteItem>{}; },
                                [made](const QString& id, const std::optional<QString>&) {
                                    if (id != FeatureCommandID::welcomeShow) {
                                        return false;
                                    }
                                    made().presenter().present();
                                    return true;
                                }});
    });
    context.beforeNotchGoes.push_back([ctx] {
        if (NotchController* notch = ctx->notch()) {
            PaletteExtensionRegistry::of(notch->actions()).unregisterExtension(welcomeExtensionID);
        }
    });
    // Needs both a notch and a living controller; if either is missing the tour is skipped, while
    // the welcome window is still offered.
    context.launched.push_back([made, ctx, coach] {
        made().presenter().presentIfNeeded(launchDelay);
        if (NotchController* notch = ctx->notch(); notch && *coach) {
            (*coach)->start(notch->model());
        }
    });
    // The window goes with the app, before the platform and the engine.
    context.afterNotchGoes.push_back([holder] { holder->reset(); });
}

}  // namespace orbly::onboarding
