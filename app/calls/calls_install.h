#pragma once

namespace orbly {

struct FeatureContext;

namespace calls {

// The calendar service and the calendar tab.
void install(FeatureContext& context);

}  // namespace calls
}  // namespace orbly
