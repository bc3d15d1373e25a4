#pragma once

namespace orbly {

struct FeatureContext;

namespace activities {

// The live-activity centre with its monitors, the activity gate and the battery monitor,
// and the ears' and peeks' views.
void install(FeatureContext& context);

}  // namespace activities
}  // namespace orbly
