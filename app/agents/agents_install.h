#pragma once

namespace orbly {

struct FeatureContext;

namespace agents {

// The agents' overlay under the notch, beside the live-activity centre.
void install(FeatureContext& context);

}  // namespace agents
}  // namespace orbly
