#pragma once

#include "app/shell/feature_context.h"

#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;

namespace corvana {
class CorvanaThemeStore;
}

namespace orbly {

class AppDelegate;
class Clock;
class PermissionCenter;
struct NotchServices;
namespace platform {
class Platform;
}

// The composition root: on the platform it makes the app's shared services, the shell and
// every feature area, in that order, and wires the areas into the shell. Everything it makes
// is its own, so two roots can run side by side. Main thread only.
class OrblyRoot {
public:
    using Install = void (*)(FeatureContext&);

    struct Options {
        // Makes the app's QML engine (after the permission centre); without, panels get no
        // views (tests of the logic).
        bool views = false;
        const Clock* clock = nullptr;
        std::function<void()> beep;
        std::function<void()> quit;
        // Makes the shield the overlays hang under the notch with; without, no overlay.
        bool overlays = true;
    };

    // The app's feature areas in install order. Leaving one out leaves its slots empty.
    static std::vector<Install> features();

    OrblyRoot(platform::Platform& platform, Options options, std::vector<Install> features = OrblyRoot::features());
    ~OrblyRoot();
    OrblyRoot(const OrblyRoot&) = delete;
    OrblyRoot& operator=(const OrblyRoot&) = delete;

    AppDelegate& delegate() { return *delegate_; }
    FeatureContext& context() { return *context_; }
    PermissionCenter& permissions() { return *permissions_; }
    // The app's theme, over the platform's settings; its engine's views read this one.
    corvana::CorvanaThemeStore& theme() { return *theme_; }
    QQmlEngine* engine() const { return engine_.get(); }

    // The services the areas provide, each made in its slot's order.
    static NotchServices makeServices(FeatureContext& context);

private:
    std::unique_ptr<PermissionCenter> permissions_;
    // Outlives the engine, whose views hold it as their singleton.
    std::unique_ptr<corvana::CorvanaThemeStore> theme_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<FeatureContext> context_;
    std::unique_ptr<AppDelegate> delegate_;
};

}  // namespace orbly
