#pragma once

namespace orbly {

struct FeatureContext;

namespace palette {

// The command palette, the runner of the user's shortcuts and the palette's settings.
void install(FeatureContext& context);

}  // namespace palette
}  // namespace orbly
