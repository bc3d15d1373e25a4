/*
 * Puts two factories into the feature context, one for the settings section's model and one for
 * the notch overlay; both run later and hold the context by reference, so it must outlive them.
 */
#include "app/agents/agents_install.h"

#include "app/agents/agent_overlay_controller.h"
#include "app/agents/agents_settings_model.h"
#include "app/shell/feature_context.h"
#include "platform/platform.h"

namespace orbly::agents {

void install(FeatureContext& context) {
    context.settingsSections[QStringLiteral("agents")] = [&context]() -> std::unique_ptr<QObject> {
        AgentsSettingsModel::Environment agents;
        agents.settings = &context.platform.settings();
        agents.installer.settings = &context.platform.settings();
        agents.installedApps = &context.platform.installedApps();
        return std::make_unique<AgentsSettingsModel>(std::move(agents));
    };
    // Without a shield no overlay panels hang under the notch.
    if (!context.shield) {
        // The settings section is registered by now, so it stays available without a shield.
        return;
    }
    context.agentsCompanion = [&context](NotchViewModel& model) {
        return makeAgentOverlay(context.platform, model, *context.shield, context.engine);
    };
}

}  // namespace orbly::agents
