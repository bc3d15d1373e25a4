#include "app/onboarding/onboarding_install.h"

#include "app/onboarding/app_onboarding.h"
#include "app/shell/feature_context.h"
#include "corvana/ui/onboarding/onboarding_presenter.h"

#include <memory>

namespace orbly::onboarding {

namespace {
// The delay after launch, so the notch settles first.
constexpr double launchDelay = 0.6;
}  // namespace

void install(FeatureContext& context) {
    auto holder = std::make_shared<std::unique_ptr<AppOnboarding>>();
    FeatureContext* ctx = &context;
    const auto made = [holder, ctx]() -> AppOnboarding& {
        if (!*holder) {
            AppOnboarding::Options options;
            options.engine = ctx->engine;
            *holder = std::make_unique<AppOnboarding>(ctx->platform, std::move(options));
        }
        return **holder;
    };
    context.presentOnboarding = [made] { made().presenter().present(); };
    context.launched.push_back([made] { made().presenter().presentIfNeeded(launchDelay); });
    // The window goes with the app, before the platform and the engine.
    context.afterNotchGoes.push_back([holder] { holder->reset(); });
}

}  // namespace orbly::onboarding
