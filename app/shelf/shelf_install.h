#pragma once

namespace orbly {

struct FeatureContext;

namespace shelf {

// The shelf store, first among the notch's services.
void install(FeatureContext& context);

}  // namespace shelf
}  // namespace orbly
