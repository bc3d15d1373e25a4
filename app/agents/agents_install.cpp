#include "app/agents/agents_install.h"

#include "app/agents/agent_overlay_controller.h"
#include "app/shell/feature_context.h"

namespace orbly::agents {

void install(FeatureContext& context) {
    // Without a shield no overlay panels hang under the notch.
    if (!context.shield) {
        return;
    }
    context.agentsCompanion = [&context](NotchViewModel& model) {
        return makeAgentOverlay(context.platform, model, *context.shield, context.engine);
    };
}

}  // namespace orbly::agents
