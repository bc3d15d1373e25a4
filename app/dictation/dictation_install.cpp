#include "app/dictation/dictation_install.h"

#include "app/dictation/dictation_ducking_controller.h"
#include "app/shell/feature_context.h"
#include "platform/platform.h"

#include <memory>

namespace orbly::dictation {

void install(FeatureContext& context) {
    platform::Platform& platform = context.platform;
    // The app's one ducking controller: a volume a crash left lowered comes back at launch.
    auto ducking = std::make_shared<DictationDuckingController>(platform.audio(), context.clock);
    context.launching.push_back([ducking, &platform] { ducking->restoreLeftoverMarker(platform.settings()); });
}

}  // namespace orbly::dictation
