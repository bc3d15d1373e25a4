#pragma once

#include "kit/foundation/app_paths.h"

#include <filesystem>
#include <optional>

namespace orbly {

// Where the hook installer keeps its manifest and backups.
class AgentHooksInstaller {
public:
    AgentHooksInstaller() = delete;

    // The app folder's "Agent Hooks" (not created here); none without an app folder.
    static std::optional<std::filesystem::path> supportDirectory(const PathEnvironment& env = PathEnvironment::system());
};

}  // namespace orbly
