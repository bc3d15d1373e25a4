#pragma once

namespace orbly {

struct FeatureContext;

namespace home {

// The now-playing service, the camera mirror and keep-awake, the home tab's card and the panel's frame.
void install(FeatureContext& context);

}  // namespace home
}  // namespace orbly
