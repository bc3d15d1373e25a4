#pragma once

namespace orbly {

struct FeatureContext;

namespace productivity {

// The timer service, the notes store, the focus panel, the timer alert and the timers tab.
void install(FeatureContext& context);

}  // namespace productivity
}  // namespace orbly
