/*
 * Wraps the shelf's service maker so that building the shelf services also fills the basket slot.
 * The basket's controller takes its screens, panels, shield, engine and haptics from the context,
 * plus a function that makes the card's surface when the panel is first built. These functions run
 * after the install has returned and hold the context by reference, so the context must outlive
 * them.
 */
#include "app/shelf/basket_install.h"

#include "app/shelf/basket_controller.h"
#include "app/shelf/shelf_surfaces.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_services.h"
#include "platform/platform.h"

namespace orbly::shelf {

namespace {

// A shelf surface made as the panel's Shelf tab makes its own, but apart from the panel's
// shelf focus: the basket is not the tab.
ShelfTabModel* makeBasketSurface(FeatureContext& context, QObject* owner) {
    NotchController* notch = context.notch();
    const auto maker = context.panelModels.find(QStringLiteral("shelf"));
    if (!notch || maker == context.panelModels.end()) {
        return nullptr;
    }
    std::unique_ptr<QObject> made = maker->second(notch->services(), notch->model());
    auto* surfaces = qobject_cast<ShelfSurfaces*>(made.get());
    // Nothing has been released yet, so an object of another type is deleted with `made`.
    if (!surfaces) {
        return nullptr;
    }
    // Ownership passes from the unique_ptr to the QObject parent, so the surfaces live as long as
    // the basket's controller.
    made.release();
    surfaces->setParent(owner);
    if (auto tabEnvironment = surfaces->tabEnvironment) {
        NotchLook* look = context.look;
        // The wrapper calls a copy of the function it replaces; going through the member would
        // make it call itself. It is set before makeTab() so that the tab can be made from the
        // changed environment. A haptic already present is kept.
        surfaces->tabEnvironment = [tabEnvironment, look] {
            ShelfTabModel::Environment environment = tabEnvironment();
            environment.notch = nullptr;
            if (look && !environment.haptic) {
                environment.haptic = [look](platform::HapticPattern pattern) { look->performHaptic(pattern); };
            }
            return environment;
        };
    }
    return qobject_cast<ShelfTabModel*>(surfaces->makeTab(owner));
}

}  // namespace

void installBasket(FeatureContext& context) {
    // Copied before the slot is overwritten, so that the new maker can run the old one first. An
    // empty one is skipped, and the basket is still made.
    auto shelfMaker = context.services[ServiceSlot::shelf];
    context.services[ServiceSlot::shelf] = [&context, shelfMaker](NotchServices& services) {
        if (shelfMaker) {
            shelfMaker(services);
        }
        AppBasketController::Environment environment;
        environment.screens = &context.platform.screens();
        environment.panels = &context.platform.panels();
        environment.shield = context.shield;
        environment.engine = context.engine;
        environment.scheduler = mainThreadTimerScheduler();
        if (NotchLook* look = context.look) {
            environment.haptic = [look](platform::HapticPattern pattern) { look->performHaptic(pattern); };
        }
        environment.makeSurface = [&context](QObject* owner) { return makeBasketSurface(context, owner); };
        services.basket = std::make_unique<AppBasketController>(std::move(environment));
    };
}

}  // namespace orbly::shelf
