#pragma once

namespace orbly {

struct FeatureContext;

namespace settings {

// The settings window with its panes.
void install(FeatureContext& context);

}  // namespace settings
}  // namespace orbly
