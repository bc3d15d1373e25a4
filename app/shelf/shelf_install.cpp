/*
 * Wires the shelf into the notch by registering callbacks on the feature context; apart from
 * setting up icons, little happens until those callbacks run. The service callback makes the store
 * and the screenshot stager, the controller callback then adds the action runner, and the panel
 * callback hands both to the surfaces. They share one ShelfRuntime, whose raw pointers are filled
 * in along the way, so the service callback has to run before the controller one, which otherwise
 * returns at once. The last callback undoes the wiring while the store still exists.
 */
#include "app/shelf/shelf_install.h"

#include "app/shelf/basket_install.h"
#include "app/shelf/screenshot_install.h"
#include "app/shelf/screenshot_peek_controller.h"
#include "app/shelf/screenshot_stager.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_app_converters.h"
#include "app/shelf/shelf_key_catcher.h"
#include "app/shelf/shelf_preview_panel.h"
#include "app/shelf/shelf_settings_model.h"
#include "app/shelf/shelf_surfaces.h"
#include "app/shelf/thumbnailer.h"
#include "app/shelf/shelf_store.h"
#include "app/shell/feature_bus.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/activities/drive_filter.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/user_name.h"
#include "platform/platform.h"

#include <QPointer>

namespace orbly::shelf {

namespace {

// The runner is the controller's child (found as its "shelfActions"), made with the
// controller and deleted before the controller and its store go.
struct ShelfRuntime {
    // Owned by the notch's services once the service callback has moved it there; null before that
    // callback and again after the teardown.
    AppShelfStore* store = nullptr;
    // Clears itself when the runner is deleted, whether by the teardown below or by its parent
    // controller, so a later use sees null rather than a dangling pointer.
    QPointer<ShelfActionRunner> runner;
    // The app's one preview window, made at its first use.
    std::unique_ptr<ShelfPreviewPanel> preview;
    // Owned by the notch's services.
    AppScreenshotStager* stager = nullptr;
};

}  // namespace

void install(FeatureContext& context) {
    // Pebbles of documents show their type's icon under any window manager.
    Thumbnailer::useInstalledIconTheme();
    // Each callback that needs this state holds its own reference, so it lives as long as the last
    // of them. The context is captured by reference instead and must outlive the callbacks.
    auto runtime = std::make_shared<ShelfRuntime>();
    context.services[ServiceSlot::shelf] = [&context, runtime](NotchServices& services) {
        AppShelfStore::Environment shelf;
        // Without an app folder the data folder stays empty, and the store then writes no
        // clippings.
        if (const auto folder = appFolder()) {
            shelf.dataFolder = folder->parent_path();
        }
        // The deleter does nothing because the context owns the clock; this pointer only fits the
        // type that the environment asks for.
        shelf.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
        shelf.volumeRoots = DriveFilter::mountRoots(currentUserName());
        shelf.clipboard = &context.platform.clipboard();
        auto store = std::make_unique<AppShelfStore>(std::move(shelf));
        // Taken before the store is moved into the services below. Moving a unique_ptr leaves the
        // object where it is, so the address stays good.
        runtime->store = store.get();
        // The peek's pebble drags with an interaction of its own over the one store and runner.
        auto stager = makeScreenshotStager(context, *store, [&context, runtime](QObject* owner) -> ShelfInteraction* {
            // The runner is made only later, with the controller, so it is looked up at each call.
            // Until then, and after the teardown, the stager gets no interaction.
            if (!runtime->store || !runtime->runner) {
                return nullptr;
            }
            ShelfInteraction::Environment environment;
            environment.store = runtime->store;
            environment.runner = runtime->runner.data();
            environment.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
            environment.clipboard = &context.platform.clipboard();
            environment.beep = context.beep ? context.beep : [] {};
            if (NotchLook* look = context.look) {
                environment.haptic = [look](platform::HapticPattern pattern) { look->performHaptic(pattern); };
            }
            return new ShelfInteraction(std::move(environment), owner);
        });
        // Must come before the move on the next line, which leaves `stager` empty.
        runtime->stager = stager.get();
        services.screenshots = std::move(stager);
        // Other features see how many items the shelf holds through the bus.
        if (FeatureBus* bus = context.bus) {
            // Captures the raw pointer, since the unique_ptr is moved away below. The connection
            // ends when either the store or the bus is destroyed, so the pointer is not used after
            // the store.
            const auto publish = [bus, raw = store.get()] { bus->setShelfItemCount(int(raw->shelf().items().size())); };
            QObject::connect(store.get(), &AppShelfStore::shelfChanged, bus, publish);
            // The signal reports later changes only, so the starting count is sent once by hand.
            publish();
        }
        services.shelf = std::move(store);
    };
    context.controllerMade.push_back([&context, runtime](NotchController& notch) {
        // Only the controller whose services hold this very store gets a runner; for another one
        // the callback does nothing.
        if (!runtime->store || notch.services().shelf.get() != runtime->store) {
            return;
        }
        ShelfActionRunner::Environment environment;
        environment.store = runtime->store;
        environment.outputFolder = runtime->store->outputFolder();
        environment.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
        environment.clipboard = &context.platform.clipboard();
        environment.converters = shelfAppConverters();
        environment.beep = context.beep ? context.beep : [] {};
        // Asks the provider at each call, so a host view that is set up or replaced later is still
        // found; null while there is no provider.
        environment.panelView = [] { return notchHostViewProvider() ? notchHostViewProvider()() : nullptr; };
        runtime->runner = new ShelfActionRunner(std::move(environment), &notch);
        runtime->runner->setObjectName(QStringLiteral("shelfActions"));
        // The same identity check as for the store: the stager is attached only if these services
        // still hold it.
        if (runtime->stager && notch.services().screenshots.get() == runtime->stager) {
            runtime->stager->attachModel(&notch.model());
            runtime->stager->peek().attach(&notch.model(), runtime->runner.data());
        }
        QPointer<NotchController> controller(&notch);
        runtime->runner->onPinChanged = [controller](bool pinned) {
            if (controller) {
                controller->model().onPinChanged(pinned);
            }
        };
        // The panel's keyboard offers each key to the shelf's focused catcher first, and
        // the preview window may take the keyboard while it pins the notch open.
        NotchActions& actions = notch.actions();
        // Works on a copy of the current collaborators and sets it back, so that the ones not
        // changed here are kept.
        NotchActions::Collaborators collaborators = actions.collaborators();
        collaborators.offerKeyPress = [](QQuickWindow& panel, const QKeyEvent& event) {
            return ShelfKeyCatcher::offerKeyPress(&panel, event);
        };
        QPointer<ShelfActionRunner> runner(runtime->runner);
        // Needs both conditions: the runner holds the "quickLook" pin, and the window asked about
        // is the preview. With the runner gone the answer is no.
        collaborators.keepsPanelOpen = [runner](QWindow& window) {
            return runner && runner->pins().contains(QStringLiteral("quickLook")) &&
                   ShelfPreviewPanel::isPreviewWindow(window);
        };
        actions.setCollaborators(std::move(collaborators));
        // Outputs put there more than a week ago go, unless a pebble still shows them; with
        // the shelf file set aside nothing tells which are parked, so none goes this start.
        // Partial outputs of an earlier run always go.
        std::optional<QSet<QString>> keep;
        if (runtime->store->knowsParkedFiles()) {
            // From here an empty set means that the shelf is known to hold nothing, which is not
            // the same as passing no set at all.
            keep.emplace();
            for (const QString& path : runtime->store->itemPaths()) {
                keep->insert(path);
            }
        }
        ShelfActionRunner::sweepOutputFolder(runtime->store->outputFolder(), keep, context.clock.now());
    });
    context.qmlTypes.push_back(registerShelfQmlTypes);
    context.panelModels[QStringLiteral("shelf")] = [&context, runtime](NotchServices&, NotchViewModel& notch) {
        // The surfaces get a function rather than a finished environment, so the store and runner
        // are read from the runtime when it is called.
        auto surfaces = std::make_unique<ShelfSurfaces>([&context, runtime] {
            ShelfInteraction::Environment environment;
            environment.store = runtime->store;
            environment.runner = runtime->runner.data();
            environment.clock = std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {});
            environment.clipboard = &context.platform.clipboard();
            // Later calls reuse the same panel, so every interaction made here shares one preview.
            if (!runtime->preview) {
                runtime->preview = std::make_unique<ShelfPreviewPanel>();
                // The open panel stays above other windows: the preview opens below it.
                runtime->preview->setAvoidedFrame([]() -> std::optional<QRect> {
                    QQuickItem* view = notchHostViewProvider() ? notchHostViewProvider()() : nullptr;
                    // Without a visible host window there is no frame for the preview to avoid.
                    if (!view || !view->window() || !view->window()->isVisible()) {
                        return std::nullopt;
                    }
                    return view->window()->geometry();
                });
            }
            environment.preview = runtime->preview.get();
            environment.beep = context.beep ? context.beep : [] {};
            if (NotchLook* look = context.look) {
                environment.haptic = [look](platform::HapticPattern pattern) { look->performHaptic(pattern); };
            }
            environment.makeKey = [](QQuickWindow* window) {
                if (auto* panel = qobject_cast<NotchPanel*>(window)) {
                    panel->makeKey();
                } else {
                    window->requestActivate();
                }
            };
            return environment;
        });
        // The tab environment may be asked for after the model has gone; it then gets null.
        QPointer<NotchViewModel> model(&notch);
        surfaces->tabEnvironment = [&context, runtime, model] {
            ShelfTabModel::Environment environment;
            environment.store = runtime->store;
            environment.runner = runtime->runner.data();
            environment.notch = model.data();
            environment.settings = &context.platform.settings();
            environment.now = [&context] { return context.clock.now(); };
            return environment;
        };
        return surfaces;
    };
    context.settingsSections[QStringLiteral("shelf")] = [&context]() -> std::unique_ptr<QObject> {
        ShelfSettingsModel::Environment environment;
        environment.settings = &context.platform.settings();
        return std::make_unique<ShelfSettingsModel>(std::move(environment));
    };
    // The order matters: first the hooks that reach into the shelf are taken off the notch, then
    // the preview is dismissed, then the runner goes, and last the shared pointers are cleared.
    context.beforeNotchGoes.push_back([&context, runtime] {
        if (NotchController* notch = context.notch()) {
            NotchActions& actions = notch->actions();
            NotchActions::Collaborators collaborators = actions.collaborators();
            collaborators.offerKeyPress = nullptr;
            collaborators.keepsPanelOpen = nullptr;
            actions.setCollaborators(std::move(collaborators));
        }
        if (runtime->preview) {
            runtime->preview->orderOut();
        }
        // Deleting a child takes it off its parent's list, so the controller does not delete it
        // again. If no runner was made this deletes null, which does nothing.
        delete runtime->runner.data();
        runtime->store = nullptr;
        runtime->stager = nullptr;
    });
    installBasket(context);
}

}  // namespace orbly::shelf
