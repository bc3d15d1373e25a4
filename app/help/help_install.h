#pragma once

namespace orbly {

struct FeatureContext;

namespace help {

// The About window, from the tray's About entry.
void install(FeatureContext& context);

}  // namespace help
}  // namespace orbly
