#include "app/agents/agent_hooks_installer.h"

#include "kit/agents/hook_install_manifest.h"

namespace orbly {

std::optional<std::filesystem::path> AgentHooksInstaller::supportDirectory(const PathEnvironment& env) {
    const auto folder = appFolder(env);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / std::string(AgentHookManifest::folderName);
}

}  // namespace orbly
