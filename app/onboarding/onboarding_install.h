#pragma once

namespace orbly {

struct FeatureContext;

namespace onboarding {

// The welcome window: shown once after launch, again from the tray's Help menu.
void install(FeatureContext& context);

}  // namespace onboarding
}  // namespace orbly
